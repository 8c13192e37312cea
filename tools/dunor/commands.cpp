/*
 * Runs the dunor command-line tool in-process. RunDunor picks a command by its first word, and
 * Parse splits the rest into positional arguments and options. dump, check and copy load a table
 * file, and dump and check can instead load, given DIR/hall.conf and a table name, that table from
 * the hall's MariaDB server. Typed text goes into the tables' code page through ToAnsi, and stored
 * text comes out through AnsiToUtf8. Usage mistakes are thrown as UsageError and caught once in
 * RunDunor, giving exit code 2 and the usage text; read and write failures are written to err and
 * return 1.
 */
#include "commands.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "DunorConst.h"
#include "DunorMariaDb.h"
#include "DunorTbl.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "rtl/numconv.h"
#include "sales_export.h"
#include "sales_report.h"
#include "schema.h"

namespace {

// Printed after every usage error, to err when no arguments were given, and to out for --help, -h
// or help.
const char* const kUsage =
    "usage:\n"
    "  dunor dump FILE [--password P] [--filter TEXT] [--sort FIELD[;FIELD...] [--desc]] [--nocase]\n"
    "  dunor check FILE [--password P]\n"
    "  dunor dump|check DIR/hall.conf TABLE   the same, of a table of the hall on its server\n"
    "  dunor copy IN OUT [--password P] [--new-password Q]\n"
    "  dunor create OUT NAME:TYPE[:SIZE] ...\n"
    "  dunor init DIR [--demo]                the nine table files and the report templates\n"
    "  dunor hall-init DIR                    DIR's tables and templates onto the server DIR/hall.conf names\n"
    "  dunor report DIR --by item|category|waiter|hour|day|shift\n"
    "               [--from YYYY-MM-DD[THH:MM:SS]] [--to YYYY-MM-DD[THH:MM:SS]] [--csv]\n"
    "                                         sales of the folder's journal, bounds included\n"
    "types: SmallInt Integer Int64 Boolean Double Currency Date Time DateTime AutoInc\n"
    "       SmallStr:SIZE (0-35) String[:SIZE] (default 100) BLOB Memo FmtMemo Graphic\n";

// Thrown by any check below and caught only in RunDunor, which prints "dunor: " plus the message,
// then kUsage, and returns 2.
struct UsageError {
  std::string message;
};

// Splits positional arguments from --options that take a value.
struct Args {
  // Every argument not starting with "--", in order; a single-dash argument such as -x lands here
  // too.
  std::vector<std::string> positional;
  // Option name to value; a flag is stored with an empty value, and an option given twice keeps
  // its last value.
  std::map<std::string, std::string> options;
};

// Reads args from index `from`. "--name=value" splits at the first '=', while "--name value" takes
// the next argument. Names in `flags` must come without a value, and names in neither list are
// refused. A bare "--" becomes the name "--" and is refused as unknown.
Args Parse(const std::vector<std::string>& args, size_t from, std::initializer_list<const char*> allowed,
           std::initializer_list<const char*> flags = {}) {
  Args a;
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& s = args[i];
    if (s.rfind("--", 0) != 0) {
      a.positional.push_back(s);
      continue;
    }
    std::string name = s, value;
    size_t eq = s.find('=');
    if (eq != std::string::npos) {
      name = s.substr(0, eq);
      value = s.substr(eq + 1);
    }
    bool flag = false;
    // Flags are checked before `allowed`, so a name in both lists is treated as a flag.
    for (const char* k : flags) flag |= name == k;
    if (flag) {
      if (eq != std::string::npos) throw UsageError{"option " + name + " takes no value"};
      a.options[name] = "";
      continue;
    }
    bool known = false;
    for (const char* k : allowed) known |= name == k;
    if (!known) throw UsageError{"unknown option " + name};
    if (eq == std::string::npos) {
      // "--sort" as the last argument has nothing to take, so it is an error rather than an empty
      // value.
      if (i + 1 >= args.size()) throw UsageError{"option " + name + " needs a value"};
      value = args[++i];
    }
    a.options[name] = value;
  }
  return a;
}

// A text typed by the user, in the tables' code page; refused when it holds
// characters the code page cannot.
std::string ToAnsi(const std::string& utf8, const char* what) {
  // The conversion reports loss instead of failing, so any character the code page lacks is
  // refused here before it can reach a table.
  bool lossy = false;
  std::string ansi = rtl::Utf8ToAnsi(utf8, &lossy);
  if (lossy) throw UsageError{std::string(what) + " \"" + utf8 + "\" holds characters the tables cannot store"};
  return ansi;
}

// FILE, or DIR/hall.conf TABLE: a table of the hall on its server.
bool IsHallConf(const std::string& path) { return dunor::TableFileNamePart(path) == "hall.conf"; }

// "menu.d" becomes "menu", and a name without the suffix is returned unchanged. The size > 2 test
// keeps a bare ".d" as it is.
std::string HallTableName(std::string name) {
  if (name.size() > 2 && name.compare(name.size() - 2, 2, ".d") == 0) name.resize(name.size() - 2);
  return name;
}

// ReadFile's message is passed on with the tool's "dunor: " prefix, and false tells the caller to
// return 1.
bool ReadHallConf(const std::string& path, dunor::HallConfig& config, std::ostream& err) {
  std::string error;
  if (dunor::HallConfig::ReadFile(path, config, error)) return true;
  err << "dunor: " << error << "\n";
  return false;
}

// Only reached when CheckSource has allowed two positionals (hall.conf and the table), so
// positional[1] exists. The table name may be given with or without ".d".
bool LoadFromHall(TDunorCursor& t, const Args& a, std::ostream& err) {
  if (a.options.count("--password"))
    throw UsageError{"--password is for table files; the hall's account is in hall.conf"};
  dunor::HallConfig config;
  if (!ReadHallConf(a.positional[0], config, err)) return false;
  std::string error;
  if (!dunor::ReadHallTable(*dunor::MakeMariaDbHallStore(config), HallTableName(a.positional[1]), t, error)) {
    err << "dunor: " << error << "\n";
    return false;
  }
  return true;
}

bool Load(TDunorCursor& t, const std::string& file, const Args& a, std::ostream& err) {
  // A hall.conf path takes the server route, which refuses --password.
  if (IsHallConf(file)) return LoadFromHall(t, a, err);
  // The password is converted to the code page and set on the cursor before the file is read.
  if (auto it = a.options.find("--password"); it != a.options.end()) t.Password = ToAnsi(it->second, "password");
  std::string error;
  int ioError = 0;
  // An I/O error number is reported through strerror with the file name. Any other failure has its
  // message from ReadTableFile printed as it stands, without the "dunor: " prefix.
  if (!t.ReadTableFile(file, error, ioError)) {
    if (ioError) {
      err << "dunor: cannot read " << file << ": " << std::strerror(ioError) << "\n";
      return false;
    }
    err << error << "\n";
    return false;
  }
  return true;
}

std::string Json(std::string_view utf8) {
  std::string o = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\t': o += "\\t"; break;
      default:
        if (c < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", c);
          o += b;
        } else {
          o += static_cast<char>(c);
        }
    }
  }
  return o + "\"";
}

// Standard padded base64. Each full 3-byte group becomes 4 characters, and a tail of 1 or 2 bytes
// becomes 4 characters ending in "==" or "=". For example, 5 bytes give one full group plus a
// 2-byte tail: 8 characters, the last being '='.
std::string Base64(std::string_view bytes) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string o;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                 static_cast<uint8_t>(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) o += kAlphabet[(v >> k) & 63];
  }
  if (size_t rest = bytes.size() - i; rest > 0) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | (rest == 2 ? static_cast<uint8_t>(bytes[i + 1]) << 8 : 0);
    o += kAlphabet[(v >> 18) & 63];
    o += kAlphabet[(v >> 12) & 63];
    o += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    o += '=';
  }
  return o;
}

template <typename T>
T Slot(const uint8_t* values, const TDunorField& f) {
  T v;
  std::memcpy(&v, values + f.Offset, sizeof v);
  return v;
}

// JSON has no NaN or infinity, so those are written as null.
std::string NumberOrNull(double v) { return std::isfinite(v) ? rtl::ShortestDouble(v) : std::string("null"); }

// Turns one field of one record into JSON. Booleans are stored as int16, and any non-zero value is
// true. A zero date, time or datetime is written as null. Strings are converted from the code page
// to UTF-8. Blobs are base64 unless the field holds a null reference, and unknown types give null.
std::string ValueJson(const TDunorCursor& t, const uint8_t* values, const TDunorField& f) {
  switch (f.FieldType) {
    case dtSmallInt: return std::to_string(Slot<int16_t>(values, f));
    case dtInteger:
    case dtAutoInc: return std::to_string(Slot<int32_t>(values, f));
    case dtInt64: return std::to_string(Slot<int64_t>(values, f));
    case dtBoolean: return Slot<int16_t>(values, f) ? "true" : "false";
    case dtDouble:
    case dtCurrency: return NumberOrNull(Slot<double>(values, f));
    case dtDate: {
      auto d = Slot<int32_t>(values, f);
      return d ? Json(rtl::DateToIso(d)) : "null";
    }
    case dtTime: {
      auto ms = Slot<int32_t>(values, f);
      return ms ? Json(rtl::TimeToIso(ms)) : "null";
    }
    case dtDateTime: {
      auto dt = Slot<double>(values, f);
      return dt != 0.0 ? Json(rtl::DateTimeToIso(dt)) : "null";
    }
    case dtSmallStr:
    case dtString: return Json(rtl::AnsiToUtf8(t.GetString(values, f)));
    case dtBLOB:
    case dtMemo:
    case dtFmtMemo:
    case dtGraphic: return t.IsNullRef(values, f) ? "null" : Json(Base64(t.GetBlob(values, f)));
    default: return "null";
  }
}

// The key list for --sort; a name that is not a sortable field is an error,
// not a silently shorter key.
TKeyFieldList SortKeys(const TDunorCursor& t, const std::string& utf8Names) {
  // Every name is checked before the list is built, so one wrong name refuses the whole --sort.
  // BuildFieldList then gets the code-page string with all the names.
  const std::string names = ToAnsi(utf8Names, "field list");
  const auto split = dunor::SplitFieldNames(names);
  if (split.empty()) throw UsageError{"--sort needs at least one field"};
  for (const std::string& name : split) {
    const TDunorField* f = t.FieldByName(name);
    if (!f) throw UsageError{"no field \"" + rtl::AnsiToUtf8(name) + "\" to sort by"};
    if (dunor::IsBlobType(f->FieldType))
      throw UsageError{"field \"" + rtl::AnsiToUtf8(name) + "\" is a " + dunor::DunorTypeNames[f->FieldType] +
                       " field and cannot be sorted by"};
  }
  TKeyFieldList list;
  BuildFieldList(t, list, names);
  return list;
}

// The head line, then one line per record of `order`.
int WriteDump(const TDunorCursor& t, const std::vector<TDunorRecord*>& order, std::ostream& out) {
  // The head line is one JSON object: each field's name, type name, size, qualifier, default and
  // extra, then the table notes and the count of records that follow.
  std::string head = "{\"fields\":[";
  for (int i = 0; i < t.FieldCount(); ++i) {
    const TDunorField& f = *t.Fields(i);
    if (i) head += ',';
    head +=
        "{\"name\":" + Json(rtl::AnsiToUtf8(f.FieldName)) + ",\"type\":" + Json(dunor::DunorTypeNames[f.FieldType]) +
        ",\"size\":" + std::to_string(f.Size) + ",\"qualifier\":" + Json(rtl::AnsiToUtf8(f.Qualifier)) +
        ",\"default\":" + Json(rtl::AnsiToUtf8(f.DefaultValue)) + ",\"extra\":" + Json(rtl::AnsiToUtf8(f.Extra)) + "}";
  }
  head += "],\"notes\":" + Json(rtl::AnsiToUtf8(t.Notes)) + ",\"records\":" + std::to_string(order.size()) + "}\n";
  out << head;
  std::string line;
  // Each record becomes a JSON array with one value per field in field order. `line` is reused
  // across records to keep its buffer.
  for (const TDunorRecord* e : order) {
    line = "[";
    for (int i = 0; i < t.FieldCount(); ++i) {
      if (i) line += ',';
      line += ValueJson(t, e->Values, *t.Fields(i));
    }
    line += "]\n";
    out << line;
  }
  // The return is 0 only if the stream is still good after every write, so a failed write gives
  // exit code 1.
  return out ? 0 : 1;
}

// --filter goes through the table component, so the records shown are the
// ones its view keeps, in its IndexFieldNames order.
int DumpFiltered(const Args& a, std::ostream& out, std::ostream& err) {
  const bool nocase = a.options.count("--nocase") > 0;
  const std::string& filter = a.options.at("--filter");
  // Called only for its check. SetFilter below is given the filter text as typed.
  ToAnsi(filter, "filter");
  TDunorTable t;
  TDunorDatabase hall;
  if (IsHallConf(a.positional[0])) {
    dunor::HallConfig config;
    if (!ReadHallConf(a.positional[0], config, err)) return 1;
    // For a hall, the table component is pointed at a MySQL-driver database built from hall.conf's
    // parameters. The table name gets its ".d" back, so "menu" and "menu.d" both open menu.d.
    dunor::UseMariaDbHalls();
    hall.SetDriverName(vdnMySQL);
    hall.Params() = config.Params();
    t.SetDatabase(&hall);
    t.SetTableName(HallTableName(a.positional[1]) + ".d");
  } else {
    t.SetTableName(a.positional[0]);
  }
  if (auto it = a.options.find("--password"); it != a.options.end()) {
    ToAnsi(it->second, "password");
    t.SetPassword(it->second);
  }
  try {
    // Failing to open gives 1. A filter that does not compile gives 2 below, which matches the
    // exit codes in commands.h.
    t.Open();
  } catch (const EDatabaseError& e) {
    err << e.what() << "\n";
    return 1;
  }
  if (auto it = a.options.find("--sort"); it != a.options.end()) {
    // The result is discarded. The call only refuses bad or blob field names with a UsageError
    // before the names reach SetIndexFieldNames.
    SortKeys(*t.Cursor(), it->second);
    t.SetSortOptions((nocase ? vsoCaseInsensitive : 0) | (a.options.count("--desc") ? vsoDescendSort : 0));
    t.SetIndexFieldNames(it->second);
  }
  try {
    t.FilterOptions = nocase ? foCaseInsensitive : 0;
    t.SetFilter(filter);
    t.SetFiltered(true);
  } catch (const EDatabaseError& e) {
    err << "dunor: " << e.what() << "\n";
    return 2;
  }
  std::vector<TDunorRecord*> view;
  // The records kept by the view, in its order, are dumped with the same writer as an unfiltered
  // dump.
  for (int i = 0; i < t.ViewCount(); ++i) view.push_back(t.ViewRecord(i));
  return WriteDump(*t.Cursor(), view, out);
}

// One file, or a hall.conf and a table name.
void CheckSource(const Args& a, const char* command) {
  // A hall source needs exactly two positionals; anything else needs exactly one. An empty list
  // falls to the second test and is refused.
  if (!a.positional.empty() && IsHallConf(a.positional[0])) {
    if (a.positional.size() != 2) throw UsageError{std::string(command) + " takes hall.conf and a table name"};
  } else if (a.positional.size() != 1) {
    throw UsageError{std::string(command) + " takes one file"};
  }
}

// --desc needs --sort, and --nocase needs --sort or --filter. Both are checked before anything is
// read. --filter then takes the table-component route, and the rest sorts in memory.
int Dump(const Args& a, std::ostream& out, std::ostream& err) {
  const bool filter = a.options.count("--filter") > 0, sort = a.options.count("--sort") > 0;
  if (a.options.count("--desc") && !sort) throw UsageError{"--desc goes with --sort"};
  if (a.options.count("--nocase") && !sort && !filter) throw UsageError{"--nocase goes with --sort or --filter"};
  CheckSource(a, "dump");
  if (filter) return DumpFiltered(a, out, err);
  TDunorCursor t;
  if (!Load(t, a.positional[0], a, err)) return 1;
  // Sorting reorders this vector of record pointers, not the cursor's own record list.
  std::vector<TDunorRecord*> order(t.RecordList());
  if (auto it = a.options.find("--sort"); it != a.options.end())
    dunor::SortEntries(t, order, SortKeys(t, it->second), a.options.count("--nocase") > 0,
                       a.options.count("--desc") > 0);
  return WriteDump(t, order, out);
}

// Prints the record and field counts once the table loads, whether from a file or from the hall.
int Check(const Args& a, std::ostream& out, std::ostream& err) {
  CheckSource(a, "check");
  TDunorCursor t;
  if (!Load(t, a.positional[0], a, err)) return 1;
  out << "ok: " << t.RecordCount() << " records, " << t.FieldCount() << " fields\n";
  return 0;
}

// Reads with --password, then saves under --new-password if given. Otherwise the cursor keeps the
// password it was read with, so the copy is saved under the same one.
int Copy(const Args& a, std::ostream& out, std::ostream& err) {
  if (a.positional.size() != 2) throw UsageError{"copy takes an input and an output file"};
  if (IsHallConf(a.positional[0])) throw UsageError{"copy takes table files; a hall's table is read with dump"};
  TDunorCursor t;
  if (!Load(t, a.positional[0], a, err)) return 1;
  if (auto it = a.options.find("--new-password"); it != a.options.end()) t.Password = ToAnsi(it->second, "password");
  std::string error;
  if (!t.SaveToFile(a.positional[1], 0, false, "", error)) {
    err << error << "\n";
    return 1;
  }
  return 0;
}

// Matches the type names from index 1 up, ignoring case, and returns the index as the type code.
// Index 0 is never matched.
std::optional<uint8_t> TypeByName(const std::string& name) {
  for (int i = 1; i < dunor::kDunorTypeCount; ++i)
    if (rtl::AnsiSameText(name, dunor::DunorTypeNames[i])) return static_cast<uint8_t>(i);
  return std::nullopt;
}

// Each argument after the output file is NAME:TYPE[:SIZE]. For "name:String:50", c1 = 4 and c2 =
// 11, so typeName = substr(5, 6) = "String" and the size is 50. A structure CheckStructure rejects
// is a usage error (exit 2), and only a failed save returns 1.
int Create(const Args& a, std::ostream& out, std::ostream& err) {
  if (a.positional.size() < 2) throw UsageError{"create takes an output file and at least one NAME:TYPE"};
  std::vector<TDunorField> fields;
  for (size_t i = 1; i < a.positional.size(); ++i) {
    const std::string& spec = a.positional[i];
    size_t c1 = spec.find(':');
    if (c1 == std::string::npos || c1 == 0) throw UsageError{"field \"" + spec + "\" is not NAME:TYPE[:SIZE]"};
    size_t c2 = spec.find(':', c1 + 1);
    std::string typeName = spec.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    auto type = TypeByName(typeName);
    if (!type) throw UsageError{"unknown type \"" + typeName + "\" in \"" + spec + "\""};
    TDunorField f;
    f.FieldName = ToAnsi(spec.substr(0, c1), "field name");
    f.FieldType = *type;
    if (c2 != std::string::npos) {
      int32_t size = 0;
      if (!rtl::TextToInt32(spec.substr(c2 + 1), size) || size < 0)
        throw UsageError{"size of \"" + spec + "\" is not a number"};
      // SmallStr allows 0-35 and String up to 8191. Any other type given a size is refused, so
      // "n:Integer:4" fails.
      if (*type == dtSmallStr ? size > 35 : *type == dtString ? size > 8191 : true)
        throw UsageError{"size of \"" + spec + "\" is out of range for its type"};
      f.Size = static_cast<uint16_t>(size);
    } else if (*type == dtSmallStr) {
      throw UsageError{"SmallStr field \"" + spec + "\" needs a size (0-35)"};
    } else if (*type == dtString) {
      f.Size = 100;
    }
    fields.push_back(std::move(f));
  }
  TDunorCursor t;
  t.DefineFields(std::move(fields));
  std::string error;
  if (!t.CheckStructure(a.positional[0], error)) throw UsageError{error};
  if (!t.SaveToFile(a.positional[0], 0, false, "", error)) {
    err << error << "\n";
    return 1;
  }
  return 0;
}

int Init(const Args& a, std::ostream& out, std::ostream& err) {
  if (a.positional.size() != 1) throw UsageError{"init takes one folder"};
  // An empty string means success; any other text is the error message.
  const std::string error = schema::CreateDataFolder(a.positional[0], a.options.count("--demo") > 0);
  if (!error.empty()) {
    err << "dunor: " << error << "\n";
    return 1;
  }
  out << "created " << schema::Tables().size() << " tables and " << schema::TemplateFiles().size() << " templates in "
      << a.positional[0] << "\n";
  return 0;
}

// Every table file and template of a cafe folder onto a new hall.
int HallInit(const Args& a, std::ostream& out, std::ostream& err) {
  if (a.positional.size() != 1) throw UsageError{"hall-init takes one folder"};
  const std::string dir = a.positional[0];
  // Adds a '/' unless the folder already ends in one. An empty folder gives an empty prefix, so
  // paths are relative to the working directory.
  const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  dunor::HallConfig config;
  if (!ReadHallConf(prefix + "hall.conf", config, err)) return 1;
  if (config.database.empty()) {
    err << "dunor: " << prefix << "hall.conf names no database (DatabaseName=)\n";
    return 1;
  }
  // Each table gets its own cursor, kept alive in `tables`, because `content` holds only raw
  // pointers to them until CreateHall has run.
  std::vector<std::unique_ptr<TDunorCursor>> tables;
  dunor::HallContent content;
  size_t records = 0;
  for (const schema::TableSpec& spec : schema::Tables()) {
    tables.push_back(std::make_unique<TDunorCursor>());
    // An empty Args carries no --password, so the table files are read without one. The first file
    // that fails stops the command before the server is touched.
    if (!Load(*tables.back(), prefix + spec.file, Args{}, err)) return 1;
    content.tables.push_back({HallTableName(spec.file), tables.back().get()});
    records += static_cast<size_t>(tables.back()->RecordCount());
  }
  for (const std::string& name : schema::TemplateFiles()) {
    rtl::TMemoryStream s;
    // Templates are read as raw bytes and stored under their file names.
    if (!s.LoadFromFile(prefix + name)) {
      err << "dunor: cannot read " << prefix << name << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    content.templates.emplace_back(
        name, std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size())));
  }
  std::string error;
  // All tables and templates go to the server in one CreateHall call. The test shows a second run
  // on the same database is refused with nothing changed.
  if (!dunor::MakeMariaDbHallStore(config)->CreateHall(content, error)) {
    err << "dunor: " << error << "\n";
    return 1;
  }
  out << "created hall \"" << config.database << "\": " << content.tables.size() << " tables, " << records
      << " records, " << content.templates.size() << " templates\n";
  return 0;
}

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS"; a date alone starts at 0:00:00
// (`end` false) or ends at 23:59:59.
void ReadBound(const std::string& option, const std::string& text, bool end, int32_t& day, int32_t& ms) {
  // The time defaults to 23:59:59 for an `end` bound and to 0:00:00 otherwise, so a date-only --to
  // includes its whole day.
  int year = 0, month = 0, dayOfMonth = 0, h = end ? 23 : 0, m = end ? 59 : 0, sec = end ? 59 : 0;
  char tail = 0;
  // Only lengths 10 and 19 are parsed; any other length gives n = 0 and is refused. A full match
  // gives n = 3 for a date and n = 6 for a date and time, and the trailing %c cannot match because
  // the length is fixed.
  const int n = text.size() == 10   ? std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &dayOfMonth, &tail)
                : text.size() == 19 ? std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &year, &month, &dayOfMonth,
                                                  &h, &m, &sec, &tail)
                                    : 0;
  // Letters, spaces and signs other than '-' are refused outright. The date and time must also
  // encode, so a month of 13 or an hour of 24 fails.
  const bool digits = text.find_first_not_of("0123456789-T:") == std::string::npos;
  if (!digits || n != (text.size() == 10 ? 3 : 6) || !rtl::TryEncodeDate(year, month, dayOfMonth, day) ||
      !rtl::TryEncodeTime(h, m, sec, 0, ms))
    throw UsageError{option + " \"" + text + "\" is not YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS"};
}

int Report(const Args& a, std::ostream& out, std::ostream& err) {
  if (a.positional.size() != 1) throw UsageError{"report takes one folder"};
  const auto by = a.options.find("--by");
  if (by == a.options.end()) throw UsageError{"report needs --by item|category|waiter|hour|day|shift"};
  sales::Grouping grouping{};
  if (!sales::GroupingOfKeyword(by->second, grouping))
    throw UsageError{"--by \"" + by->second + "\" is none of item, category, waiter, hour, day, shift"};
  // Starts from the whole journal, and each given bound replaces one end.
  office::Period period = sales::WholeJournal();
  if (auto it = a.options.find("--from"); it != a.options.end())
    ReadBound("--from", it->second, false, period.fromDay, period.fromMs);
  if (auto it = a.options.find("--to"); it != a.options.end())
    ReadBound("--to", it->second, true, period.toDay, period.toMs);
  if (period.fromDay > period.toDay || (period.fromDay == period.toDay && period.fromMs > period.toMs))
    throw UsageError{"--from " + a.options.at("--from") + " is after --to " + a.options.at("--to")};

  TDunorCursor journal;
  // The sales journal is the folder's oper file, and hall.conf is not accepted here.
  if (!Load(journal, (std::filesystem::path(a.positional[0]) / schema::file::kOper).string(), a, err)) return 1;
  try {
    const sales::Report report = sales::BuildReport(journal, grouping, period);
    // --csv writes the CSV form. Otherwise a text table is written, headed by the period.
    out << (a.options.count("--csv") ? sales::ProgramCsv(report) : sales::TextTable(report, sales::PeriodText(period)));
  } catch (const sales::JournalError& e) {
    err << "dunor: " << a.positional[0] << "/" << schema::file::kOper << ": " << e.what() << "\n";
    return 1;
  }
  return out ? 0 : 1;
}

}  // namespace

// No arguments print the usage to err and return 2, while a help word prints it to out and returns
// 0. Each command is parsed with its own options and flags, so an option of another command is
// refused as unknown.
int RunDunor(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
      (args.empty() ? err : out) << kUsage;
      return args.empty() ? 2 : 0;
    }
    const std::string& cmd = args[0];
    if (cmd == "dump")
      return Dump(Parse(args, 1, {"--password", "--sort", "--filter"}, {"--nocase", "--desc"}), out, err);
    if (cmd == "check") return Check(Parse(args, 1, {"--password"}), out, err);
    if (cmd == "copy") return Copy(Parse(args, 1, {"--password", "--new-password"}), out, err);
    if (cmd == "create") return Create(Parse(args, 1, {}), out, err);
    if (cmd == "init") return Init(Parse(args, 1, {}, {"--demo"}), out, err);
    if (cmd == "hall-init") return HallInit(Parse(args, 1, {}), out, err);
    if (cmd == "report") return Report(Parse(args, 1, {"--by", "--from", "--to"}, {"--csv"}), out, err);
    throw UsageError{"unknown command \"" + cmd + "\""};
  } catch (const UsageError& e) {
    err << "dunor: " << e.message << "\n" << kUsage;
    return 2;
  } catch (const std::bad_alloc&) {
    err << "dunor: out of memory\n";
    return 1;
  }
}
