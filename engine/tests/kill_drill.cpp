// The kill drill: a child process saves tables of changing sizes, one
// generation after another, into one file with a backup copy, while this
// process kills it with SIGKILL at random moments, mostly in the middle of a
// save. After every kill the file must read as exactly the table of the
// generation before the interrupted save or of that save's own generation,
// the backup as exactly one generation before, and the folder must hold no
// other file than those two and the fixed temporary name a save killed
// between its link and its rename leaves (the next save replaces it).
//
//   kill_drill [KILLS [MAX_LINES [DIR]]]     defaults: 1000 kills, 300000 lines,
//                                            a fresh folder under the temp folder
//
//   kill_drill --append [KILLS [MAX_LINES [DIR]]]
//                                            the same for a journal that only
//                                            grows: a child appends batches of
//                                            lines in place (AppendInWriterForm)
//
// After every kill of an append the journal must read as exactly the
// batches appended before it or those and the interrupted one, never
// anything else; its bytes are the writer's bytes for that table, and only
// an append cut short may have left bytes behind its last record, which the
// next append replaces.
//
// Prints its figures; exits 1 at the first broken promise, naming it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "DunorFile.h"
#include "rtl/memory_stream.h"
#include "table/DunorCursor.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kTable = "t.d";
constexpr const char* kBackup = "t.~d";

// The lines of a generation: most small, some up to `maxLines`.
int LinesOf(uint32_t generation, int maxLines) {
  std::mt19937 rng(generation);
  const int cap = rng() % 4 == 0 ? maxLines : std::max(1, maxLines / 20);
  return static_cast<int>(rng() % static_cast<uint32_t>(cap + 1));
}

// The table of one generation; its notes name the generation.
[[noreturn]] void Broken(const std::string& what);

// The fields, by name and type; texts of 40 characters.
void DefineFields(TDunorCursor& t, std::initializer_list<std::pair<const char*, uint8_t>> fields) {
  std::vector<TDunorField> defs;
  for (const auto& [name, type] : fields) {
    TDunorField f;
    f.FieldName = name;
    f.FieldType = type;
    f.Size = type == dtString ? 40 : 0;
    defs.push_back(f);
  }
  t.DefineFields(std::move(defs));
}

void MakeTable(TDunorCursor& t, uint32_t generation, int maxLines) {
  DefineFields(t, {{"id", dtInteger}, {"name", dtString}, {"price", dtDouble}, {"note", dtMemo}});
  t.Notes = "generation " + std::to_string(generation);
  const int lines = LinesOf(generation, maxLines);
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  std::string error;
  for (int i = 0; i < lines; ++i) {
    const int32_t id = i + 1;
    const double price = generation + i / 100.0;
    std::memcpy(buf.Data() + t.Fields(0)->Offset, &id, 4);
    t.SetString(buf.Data(), *t.Fields(1), "line " + std::to_string(i) + " of " + std::to_string(generation));
    std::memcpy(buf.Data() + t.Fields(2)->Offset, &price, 8);
    t.SetBlob(buf.Data(), *t.Fields(3), i % 7 == 0 ? std::string(static_cast<size_t>(i % 300), 'm') : "");
    if (!t.PostRecord(buf.Data(), nullptr, error))
      Broken("a line of generation " + std::to_string(generation) + " is refused: " + error);
  }
}

// The image of a generation; the last few are kept, since the file and the
// backup hold the same generations from one kill to the next.
const std::vector<uint8_t>& ImageOf(uint32_t generation, int maxLines) {
  static std::map<uint32_t, std::vector<uint8_t>> cache;
  if (auto it = cache.find(generation); it != cache.end()) return it->second;
  if (cache.size() >= 4) cache.erase(cache.begin());
  TDunorCursor t;
  MakeTable(t, generation, maxLines);
  rtl::TMemoryStream s;
  std::string error;
  if (t.WriteTable(s, error) < 0) Broken("generation " + std::to_string(generation) + " cannot be written: " + error);
  return cache[generation] = s.ToVector();
}

// The child: saves generation after generation until it is killed. Says
// "B g" before each save and "E g" after it on standard output.
int Child(const fs::path& dir, uint32_t first, int maxLines) {
  for (uint32_t g = first;; ++g) {
    TDunorCursor t;
    MakeTable(t, g, maxLines);
    std::string line = "B " + std::to_string(g) + "\n";
    if (::write(1, line.data(), line.size()) < 0) return 3;
    std::string error;
    if (!t.SaveToFile((dir / kTable).string(), savAutoBackup, false, "", error)) {
      std::fprintf(stderr, "save of generation %u failed: %s\n", g, error.c_str());
      return 2;
    }
    line = "E " + std::to_string(g) + "\n";
    if (::write(1, line.data(), line.size()) < 0) return 3;
  }
}

struct Figures {
  int kills = 0;
  int inSave = 0;
  int oldTable = 0;
  int newTable = 0;
  int backups = 0;
  int temporaryLeft = 0;
  int largest = 0;
  int saves = 0;
};

[[noreturn]] void Broken(const std::string& what) {
  std::fprintf(stderr, "kill drill: %s\n", what.c_str());
  std::exit(1);
}

std::vector<uint8_t> Bytes(const fs::path& p) {
  rtl::TMemoryStream s;
  if (!s.LoadFromFile(p.string())) return {};
  return s.ToVector();
}

// Which file a name stands for: its inode, when it got its last name and
// what it holds (a freed inode is soon given to the next new file, so the
// inode alone would take a new leftover for the old one).
std::string Stamp(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return {};
  const std::vector<uint8_t> bytes = Bytes(p);
  return std::to_string(st.st_ino) + "@" + std::to_string(st.st_ctim.tv_sec) + "." +
         std::to_string(st.st_ctim.tv_nsec) + "#" +
         std::to_string(std::hash<std::string_view>()({reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
}

// The generation a whole table file holds, after checking that it reads and
// is byte for byte that generation's table; 0 when the file is missing.
uint32_t Generation(const fs::path& file, int maxLines, const char* what) {
  if (!fs::exists(file)) return 0;
  const std::vector<uint8_t> bytes = Bytes(file);
  TDunorCursor t;
  rtl::TMemoryStream s(bytes);
  std::string error;
  if (!t.ReadTable(s, error)) Broken(std::string(what) + " does not read: " + error);
  if (t.Notes.rfind("generation ", 0) != 0) Broken(std::string(what) + " names no generation");
  const uint32_t g = static_cast<uint32_t>(std::stoul(t.Notes.substr(11)));
  if (bytes != ImageOf(g, maxLines)) Broken(std::string(what) + " is not the whole table of generation " + t.Notes);
  return g;
}

}  // namespace

// This program again as a child in `mode`, from generation or batch
// `first` on; what it says comes through the stream returned.
FILE* StartChild(const char* mode, const fs::path& dir, uint32_t first, int maxLines, pid_t& pid) {
  static const std::string self = fs::read_symlink("/proc/self/exe").string();
  int out[2];
  if (::pipe(out) != 0) Broken("no pipe");
  pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    const std::string from = std::to_string(first), lines = std::to_string(maxLines);
    ::execl(self.c_str(), self.c_str(), mode, dir.c_str(), from.c_str(), lines.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(out[1]);
  return ::fdopen(out[0], "r");
}

// --- the journal that only grows ------------------------------------------

// A batch's lines, for the child to append and the parent to expect.
void MakeBatch(TDunorCursor& t, uint32_t batch, int maxLines) {
  DefineFields(t, {{"batch", dtInteger}, {"line", dtInteger}, {"name", dtString}});
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  std::string error;
  const int lines = LinesOf(batch, maxLines);
  for (int i = 0; i < lines; ++i) {
    const auto b = static_cast<int32_t>(batch);
    const int32_t line = i + 1;
    std::memcpy(buf.Data() + t.Fields(0)->Offset, &b, 4);
    std::memcpy(buf.Data() + t.Fields(1)->Offset, &line, 4);
    t.SetString(buf.Data(), *t.Fields(2), "line " + std::to_string(line) + " of batch " + std::to_string(batch));
    if (!t.PostRecord(buf.Data(), nullptr, error)) Broken("a line of batch " + std::to_string(batch) + " is refused");
  }
}

// The child: appends batch after batch behind the records the journal has.
int AppendChild(const fs::path& dir, uint32_t first, int maxLines) {
  const std::string file = (dir / kTable).string();
  for (uint32_t b = first;; ++b) {
    dunor::TableFileScan scan;
    if (!dunor::ScanTableFile(file, 0, scan)) return 2;
    TDunorCursor t;
    MakeBatch(t, b, maxLines);
    std::string line = "B " + std::to_string(b) + "\n";
    if (::write(1, line.data(), line.size()) < 0) return 3;
    rtl::FileIdentity written;
    std::string error;
    const auto t0 = std::chrono::steady_clock::now();
    if (dunor::AppendInWriterForm(file, scan.RecordCount, t, {}, written, error) != dunor::AppendResult::kAppended) {
      std::fprintf(stderr, "append of batch %u failed: %s\n", b, error.c_str());
      return 2;
    }
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0);
    line = "E " + std::to_string(b) + " " + std::to_string(us.count()) + "\n";
    if (::write(1, line.data(), line.size()) < 0) return 3;
  }
}

// How many batches the journal holds, after checking that it reads as
// exactly those batches and that its bytes are the writer's for them (plus,
// where `tailAllowed`, bytes behind the last record).
uint32_t Batches(const fs::path& file, int maxLines, bool tailAllowed, bool& tail) {
  const std::vector<uint8_t> bytes = Bytes(file);
  TDunorCursor t;
  rtl::TMemoryStream s(bytes);
  std::string error;
  if (!t.ReadTable(s, error)) Broken("the journal does not read: " + error);
  uint32_t batch = 0;
  int line = 0, lines = LinesOf(0, maxLines);
  for (int i = 0; i < t.RecordCount(); ++i) {
    int32_t b, l;
    std::memcpy(&b, t.Records(i)->Values + t.Fields(0)->Offset, 4);
    std::memcpy(&l, t.Records(i)->Values + t.Fields(1)->Offset, 4);
    // On to the next batch (past those that have no lines).
    while (line == lines && static_cast<uint32_t>(b) > batch) {
      lines = LinesOf(++batch, maxLines);
      line = 0;
    }
    if (static_cast<uint32_t>(b) != batch || l != ++line) Broken("the journal holds lines of no batch in order");
  }
  if (line != lines) Broken("the journal ends inside batch " + std::to_string(batch));
  rtl::TMemoryStream image;
  if (t.WriteTable(image, error) < 0) Broken("the journal cannot be written: " + error);
  const auto size = static_cast<size_t>(image.Size());
  if (bytes.size() < size || std::memcmp(bytes.data(), image.Memory(), size) != 0)
    Broken("the journal's bytes are not the writer's");
  tail = bytes.size() > size;
  if (tail && !tailAllowed) Broken("a finished append left bytes behind the last record");
  return batch;
}

int AppendDrill(int kills, int maxLines, const fs::path& dir) {
  {
    // Batch 0, saved as any table is.
    TDunorCursor first;
    MakeBatch(first, 0, maxLines);
    std::string error;
    if (!first.SaveToFile((dir / kTable).string(), 0, false, "", error)) Broken("no journal: " + error);
  }
  std::mt19937 rng(20261213);
  int inAppend = 0, before = 0, after = 0, tails = 0;
  uint32_t done = 0;
  // Microseconds an append takes per line, as the child reports them.
  double usPerLine = 1;
  for (int k = 0; k < kills; ++k) {
    pid_t pid = 0;
    FILE* in = StartChild("--append-child", dir, done + 1, maxLines, pid);
    char line[64];
    uint32_t begun = 0;
    bool appending = false;
    auto take = [&](const char* l) {
      char* rest = nullptr;
      const auto b = static_cast<uint32_t>(std::strtoul(l + 2, &rest, 10));
      appending = l[0] == 'B';
      if (appending) {
        begun = b;
        return;
      }
      done = b;
      const double us = std::strtod(rest, nullptr);
      usPerLine = 0.8 * usPerLine + 0.2 * us / (LinesOf(b, maxLines) + 2000);
    };
    while (std::fgets(line, sizeof line, in)) {
      take(line);
      if (appending) break;
    }
    // Anywhere in that append, or just after it.
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(
        std::uniform_real_distribution<double>(0, 1.3 * usPerLine * (LinesOf(begun, maxLines) + 2000))(rng))));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    while (std::fgets(line, sizeof line, in)) take(line);
    std::fclose(in);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) Broken("the child ended by itself: an append failed");
    // Cut short: it takes at least that long.
    if (appending) usPerLine *= 1.05;
    bool tail = false;
    const uint32_t held = Batches(dir / kTable, maxLines, appending, tail);
    tails += tail;
    if (appending) {
      ++inAppend;
      if (held != done && held != begun) Broken("the journal is neither the old nor the new one");
      held == begun ? ++after : ++before;
    } else if (held != done) {
      Broken("a finished append is not what the journal holds");
    }
    done = held;
    for (const auto& e : fs::directory_iterator(dir))
      if (e.path().filename() != kTable) Broken("a file was left in the folder: " + e.path().filename().string());
  }
  std::printf(
      "append drill: %d kills survived, %d of them during an append: the journal held the lines from before that "
      "append %d times and the append's lines too %d times, never anything else; bytes behind the last record were "
      "left %d times, each replaced by the next append; %u batches of up to %d lines appended\n",
      kills, inAppend, before, after, tails, done, maxLines);
  fs::remove_all(dir);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--child")
    return Child(argv[2], static_cast<uint32_t>(std::stoul(argv[3])), std::stoi(argv[4]));
  if (argc == 5 && std::string(argv[1]) == "--append-child")
    return AppendChild(argv[2], static_cast<uint32_t>(std::stoul(argv[3])), std::stoi(argv[4]));
  const bool append = argc > 1 && std::string(argv[1]) == "--append";
  if (append) {
    --argc;
    ++argv;
  }
  const int kills = argc > 1 ? std::stoi(argv[1]) : 1000;
  const int maxLines = argc > 2 ? std::stoi(argv[2]) : 300000;
  fs::path dir =
      argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / ("kill_drill_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  if (append) return AppendDrill(kills, maxLines, dir);

  std::mt19937 rng(20261212);
  Figures f;
  // What the folder holds, as checked after the last kill and brought up to
  // date by every save the child reports finished since.
  uint32_t fileGen = 0, backupGen = 0;
  std::map<std::string, std::string> leftovers;  // temporary name: Stamp seen after the last kill
  // Microseconds a save takes per line (plus a fixed part), learnt from the
  // kills themselves: up after a kill inside a save, down after one that
  // came too late, so that the kills spread over the whole of a save.
  double usPerLine = 1;
  while (f.kills < kills) {
    pid_t pid = 0;
    FILE* in = StartChild("--child", dir, fileGen + 1, maxLines, pid);
    uint32_t begun = 0;
    bool saving = false;
    char line[64];
    bool saved = false;
    auto take = [&](const char* l) {
      const uint32_t g = static_cast<uint32_t>(std::strtoul(l + 2, nullptr, 10));
      saving = l[0] == 'B';
      if (saving) {
        begun = g;
        return;
      }
      backupGen = fileGen;
      fileGen = g;
      saved = true;
    };
    // Four kills in five land in a save, at a random point of it; the rest
    // anywhere, the building of a table included.
    const bool aim = rng() % 5 != 0;
    if (aim) {
      while (std::fgets(line, sizeof line, in)) {
        take(line);
        if (saving) break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(
          std::uniform_real_distribution<double>(0, 1.5 * usPerLine * (LinesOf(begun, maxLines) + 2000))(rng))));
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 200000));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    while (std::fgets(line, sizeof line, in)) take(line);
    std::fclose(in);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) Broken("the child ended by itself: a save failed");
    ++f.kills;

    const uint32_t file = Generation(dir / kTable, maxLines, "the table file");
    const uint32_t backup = Generation(dir / kBackup, maxLines, "the backup");
    const std::string held = " (file " + std::to_string(file) + ", backup " + std::to_string(backup) + ")";
    if (aim) usPerLine *= saving ? 1.05 : 0.95;
    if (saving) {
      // The interrupted save of `begun`: its backup step came first.
      ++f.inSave;
      if (file != fileGen && file != begun) Broken("the file is neither the old nor the new table" + held);
      if (backup != backupGen && backup != fileGen) Broken("the backup is not a table it may be" + held);
      if (file == begun && fileGen > 0 && backup != fileGen) Broken("the new table without its backup" + held);
      file == begun ? ++f.newTable : ++f.oldTable;
    } else if (file != fileGen || backup != backupGen) {
      Broken("a finished save is not what the folder holds" + held);
    }
    f.backups += backup > 0;
    for (auto& [name, stamp] : leftovers)
      if (!fs::exists(dir / name)) stamp.clear();
    for (const auto& e : fs::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name == kTable || name == kBackup) continue;
      if (name == ".t.d.tmp" || name == ".t.~d.tmp") {
        // The one a save left must be gone once a later save has run.
        const std::string stamp = Stamp(e.path());
        if (saved && leftovers[name] == stamp) Broken("a save did not replace the temporary file " + name);
        if (leftovers[name] != stamp) ++f.temporaryLeft;
        leftovers[name] = stamp;
        continue;
      }
      Broken("a file was left in the folder: " + name);
    }
    if (f.kills % 100 == 0) std::fprintf(stderr, "kill drill: %d kills so far\n", f.kills);
    f.largest = std::max(f.largest, LinesOf(file, maxLines));
    f.saves = static_cast<int>(file);
    fileGen = file;
    backupGen = backup;
  }
  std::printf(
      "kill drill: %d kills survived, %d of them during a save: the file held the table from before that save %d "
      "times and the save's new table %d times, never anything else; the backup was a whole table %d times; the "
      "fixed temporary name was left %d times, each replaced by the next save; tables of 0 to %d lines (the largest "
      "one read back had %d); %d generations saved\n",
      f.kills, f.inSave, f.oldTable, f.newTable, f.backups, f.temporaryLeft, maxLines, f.largest, f.saves);
  fs::remove_all(dir);
  return 0;
}
