// Table image: the bytes of a table file, also carried in memory streams.
//
//   offset  width  content
//   0       4      total image length (written last; ignored by the reader)
//   4       1      kind: 'S' plain, 'P' protected, 'E' error image
//   5       40     protected only: GUID text enciphered with the password,
//                  then CRC-16/MODBUS of the plain GUID, low byte first
//   +0      4      record count (written last)
//   +4      4      declared field count
//   +8      4      length L of the field section (below 100 000)
//   +12     L      descriptors "qualifier.name T[size][~default~extra]", each
//                  ended by byte 18; byte 20 after the last
//   then    3+N    optional notes: '*', int16 N, N characters
//   then           records: one length code per declared field, then the
//                  non-empty values in field order (String and BLOB kinds:
//                  int32 length and the bytes)
//
// All integers little-endian. In the protected form everything after the
// field section is enciphered with the plain GUID text as key.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "DunorConst.h"
#include "slot_access.h"
#include "DunorCursor.h"
#include "rtl/guid.h"
#include "sapphire.h"

namespace {

constexpr uint8_t kDescEnd = 18;
constexpr uint8_t kSectionEnd = 20;
// The reader refuses a field section of this length or more.
constexpr int32_t kMaxSectionLength = 100000;
constexpr int32_t kMaxStringLength = 8191;
// 2^30 - 1 bytes, the limit that both the writer and the reader apply to BLOB-kind values.
constexpr int64_t kMaxBlobLength = (int64_t{1} << 30) - 1;


// Half to even, as the progress figures are rounded.
int RoundPercent(int64_t done, int64_t total) {
  // Callers pass total > 0. Example: 3 of 8 gives 300 / 8 = 37 remainder 4; the remainder is
  // exactly half and 37 is odd, so the result is 38. For 1 of 8, 12 remainder 4 stays 12.
  int64_t num = done * 100, q = num / total, r = num % total;
  if (2 * r > total || (2 * r == total && (q & 1))) ++q;
  return static_cast<int>(q);
}

bool HasSeparatorByte(std::string_view s) {
  // The explicit length keeps all three bytes in the view. '~' parts default from extra, and 0x12
  // and 0x14 are the descriptor and section end bytes, so any of them in a name or text would
  // break the parsed section.
  return s.find_first_of(std::string_view("~\x12\x14", 3)) != std::string_view::npos;
}

std::string TableLabel(std::string_view name) { return name.empty() ? std::string("(memory)") : std::string(name); }

}  // namespace

char TypeLetter(uint8_t type, uint16_t size) {
  // Indexed by type code; SmallStr's letter is its size.
  static const char kLetters[kDunorTypeCount + 1] = "sliebfcdvta?somrg";
  // Sizes 0 to 9 give '0' to '9', and larger ones count on from 'A'. Size 12 gives 'C', which the
  // parser turns back as 67 - 55 = 12.
  if (type == dtSmallStr) return static_cast<char>(size <= 9 ? '0' + size : 'A' + size - 10);
  return type < kDunorTypeCount ? kLetters[type] : 's';
}

// --- writer -------------------------------------------------------------

void TDunorCursor::BuildFieldSection() {
  // Example: a String field Name of size 40, qualified CUST, with default x, becomes CUST.Name
  // s40~x~ followed by byte 18. The whole section ends with byte 20.
  std::string s;
  for (const auto& fp : fields_) {
    const TDunorField& f = *fp;
    s += f.Qualifier;
    s += '.';
    std::string name = f.FieldName;
    // The parser splits the descriptor at its first blank, so a blank left in the name would cut
    // it short.
    std::replace(name.begin(), name.end(), ' ', '_');
    s += name;
    s += ' ';
    char letter = TypeLetter(f.FieldType, f.Size);
    s += letter;
    // Only the 's' letter carries digits. An unknown type is written as a String of 100, the size
    // the parser also takes for a bare 's'.
    if (letter == 's') s += std::to_string(f.FieldType == dtUnknown ? 100 : f.Size);
    if (!f.DefaultValue.empty() || !f.Extra.empty()) {
      s += '~';
      s += f.DefaultValue;
      s += '~';
      s += f.Extra;
    }
    s += static_cast<char>(kDescEnd);
  }
  s += static_cast<char>(kSectionEnd);
  FieldSection = std::move(s);
}

bool TDunorCursor::CheckStructure(std::string_view tableName, std::string& error) const {
  error.clear();
  const std::string table = TableLabel(tableName);
  // The notes length is stored as an int16, so 32767 is the most it can carry.
  if (Notes.size() > 32767) {
    error = FormatMessage(DunorConst::SNotesTooLong, static_cast<int>(Notes.size()));
    return false;
  }
  for (const auto& f : fields_) {
    if (HasSeparatorByte(f->FieldName) || HasSeparatorByte(f->Qualifier) || HasSeparatorByte(f->DefaultValue) ||
        HasSeparatorByte(f->Extra)) {
      error = FormatMessage(DunorConst::SBadFieldText, table.c_str(), f->FieldName.c_str());
      return false;
    }
    // The parser splits qualifier from name at the first dot, so a dot in the qualifier would move
    // part of it into the name.
    if (f->Qualifier.find('.') != std::string::npos) {
      error = FormatMessage(DunorConst::SBadQualifier, table.c_str(), f->FieldName.c_str());
      return false;
    }
  }
  return true;
}

bool TDunorCursor::CheckWritable(std::string_view tableName, std::string& error) const {
  if (!CheckStructure(tableName, error)) return false;
  const std::string table = TableLabel(tableName);
  // Only the fields the header will declare are checked, matching the clamp in WriteImage.
  const int n = std::min(DeclaredFieldCount, FieldCount());
  int number = 0;
  for (const TDunorRecord* e : records_) {
    if (e->State == rsDeleted || e->State == rsRemoved) continue;
    // number counts live records only, so messages give the same 1-based position as WriteImage's
    // written count.
    ++number;
    if (n <= 0) {
      error = FormatMessage(DunorConst::SRecordsWithoutFields, table.c_str());
      return false;
    }
    for (int i = 0; i < n; ++i) {
      const TDunorField& f = *fields_[i];
      if (f.FieldType == dtString) {
        size_t len = GetString(e->Values, f).size();
        if (len > kMaxStringLength) {
          error = FormatMessage(DunorConst::SStringTooLong, table.c_str(), f.FieldName.c_str(), number,
                                static_cast<int>(len));
          return false;
        }
      } else if (IsBlobType(f.FieldType)) {
        // A BLOB-kind slot holds the heap handle at Offset and the length in the four bytes after
        // it, as ReadRecord stores them.
        int32_t len = Load<int32_t>(e->Values + f.Offset + 4);
        if (!IsNullRef(e->Values, f) && len > kMaxBlobLength) {
          error = FormatMessage(DunorConst::SBlobTooLong, table.c_str(), f.FieldName.c_str(), number,
                                static_cast<long long>(len));
          return false;
        }
      }
    }
  }
  return true;
}

int64_t TDunorCursor::WriteTable(rtl::TMemoryStream& stream, std::string& error) {
  return WriteImage(stream, {}, error);
}

int64_t TDunorCursor::WriteImage(rtl::TMemoryStream& stream, std::string_view tableName, std::string& error) {
  if (!CheckStructure(tableName, error)) return -1;
  // The image may start anywhere in the stream. start is where its length is patched and where a
  // refusal truncates back to.
  const int64_t start = stream.Position();
  const int64_t estimate = EstimateImageSize();
  stream.Reserve(start + estimate + 64);
  // Protection follows the password at each write, so an empty password writes a plain image.
  Protected = !Password.empty();
  stream.WriteValue<int32_t>(0);
  stream.WriteValue<uint8_t>(Protected ? 'P' : 'S');
  std::string guid;
  if (Protected) {
    // A FixedGuid of 38 characters is reused; any other value is replaced by fresh GUID text.
    guid = FixedGuid.size() == 38 ? FixedGuid : rtl::NewGuidText();
    if (!GuidBlock) GuidBlock.reset(new uint8_t[kGuidBlockSize]);
    std::memcpy(GuidBlock.get(), guid.data(), 38);
    // GuidBlock keeps the plain GUID and its CRC. Only the first 38 bytes of the copy are
    // enciphered with the password, so the two CRC bytes are written as they stand.
    uint16_t crc = Crc16Modbus(GuidBlock.get(), 38);
    GuidBlock[38] = static_cast<uint8_t>(crc & 0xFF);
    GuidBlock[39] = static_cast<uint8_t>(crc >> 8);
    uint8_t copy[kGuidBlockSize];
    std::memcpy(copy, GuidBlock.get(), kGuidBlockSize);
    TSapphire& cipher = SessionCipher();
    // The session cipher is shared, so its key is set before each use.
    cipher.SetKey(Password);
    cipher.EncryptBuffer(copy, 38);
    stream.Write(copy, kGuidBlockSize);
  }
  // A header that declared more fields than its section described is
  // written with the fields we know: the reader refuses the other way round.
  DeclaredFieldCount = std::min(DeclaredFieldCount, FieldCount());
  // countPos marks the record count slot, which is patched with written once the loop has run.
  const int64_t countPos = stream.Position();
  stream.WriteValue<int32_t>(0);
  stream.WriteValue<int32_t>(DeclaredFieldCount);
  BuildFieldSection();
  stream.WriteValue<int32_t>(static_cast<int32_t>(FieldSection.size()));
  stream.Write(FieldSection.data(), static_cast<int64_t>(FieldSection.size()));
  // Everything from dataStart on, notes included, is enciphered at the end; the header and field
  // section stay readable.
  const int64_t dataStart = stream.Position();
  if (!Notes.empty()) {
    stream.WriteValue<uint8_t>('*');
    stream.WriteValue<int16_t>(static_cast<int16_t>(Notes.size()));
    stream.Write(Notes.data(), static_cast<int64_t>(Notes.size()));
  }

  // Records are assembled straight into the buffer: the map is patched once
  // the values are known. `ensure` grows it when an estimate was short.
  size_t pos = static_cast<size_t>(stream.Position());
  size_t cap = pos;
  uint8_t* base = nullptr;
  // ensure grows the buffer to at least half again plus 4096 bytes, so a run of small puts does
  // not resize each time. It refetches base because the buffer may move, which is why the map is
  // kept as the offset mapPos rather than a pointer.
  auto ensure = [&](size_t n) {
    if (pos + n <= cap) return;
    stream.SetSizeUninitialized(static_cast<int64_t>(std::max(pos + n, cap + cap / 2 + 4096)));
    base = stream.Memory();
    cap = static_cast<size_t>(stream.Size());
  };
  auto put = [&](const void* src, size_t n) {
    ensure(n);
    std::memcpy(base + pos, src, n);
    pos += n;
  };
  // One step for the whole image when the stored sizes are current.
  ensure(static_cast<size_t>(std::max<int64_t>(estimate - (static_cast<int64_t>(pos) - start), 0)));
  // What the reader would refuse is refused here, in the same pass: the
  // image is only in memory, so nothing has been touched yet.
  auto refuse = [&](std::string message) {
    error = std::move(message);
    // Truncating to start drops the partial image and anything that followed it in the stream.
    stream.SetSizeUninitialized(start);
    stream.SetPosition(start);
    return int64_t{-1};
  };
  const std::string table = TableLabel(tableName);
  const int declared = DeclaredFieldCount;
  // After the clamp above, declared never exceeds FieldCount(), so every map position has a field
  // in fields_.
  const int known = declared;
  int32_t written = 0;
  int lastPercent = 0;
  const int64_t total = RecordCount();
  for (int64_t i = 0; i < total; ++i) {
    const TDunorRecord* e = records_[static_cast<size_t>(i)];
    if (e->State != rsDeleted && e->State != rsRemoved) {
      ++written;
      if (declared <= 0) return refuse(FormatMessage(DunorConst::SRecordsWithoutFields, table.c_str()));
      // StoredSize, which ReadRecord sets to the map plus the values, sizes the record in one
      // step. put still grows the buffer if the values have become larger.
      ensure(static_cast<size_t>(declared) + static_cast<size_t>(std::max(e->StoredSize, 0)));
      const size_t mapPos = pos;
      // The map starts all zero, so a field with an empty value keeps code 0 and adds no bytes.
      // Each code is patched in after its value is written.
      std::memset(base + pos, 0, static_cast<size_t>(declared));
      pos += static_cast<size_t>(declared);
      for (int k = 0; k < known; ++k) {
        const TDunorField& f = *fields_[k];
        const uint8_t* slot = e->Values + f.Offset;
        uint8_t code = 0;
        switch (f.FieldType) {
          // A zero value is not written at all: code 0 makes the reader skip the slot.
          case dtSmallInt: case dtBoolean:
            if (Load<int16_t>(slot)) { code = 2; put(slot, 2); }
            break;
          case dtInteger: case dtDate: case dtTime: case dtAutoInc:
            if (Load<int32_t>(slot)) { code = 4; put(slot, 4); }
            break;
          case dtInt64:
            if (Load<int64_t>(slot)) { code = 8; put(slot, 8); }
            break;
          case dtDouble: case dtCurrency: case dtDateTime:
            if (Load<double>(slot) != 0.0) { code = 8; put(slot, 8); }
            break;
          case dtSmallStr: {
            auto v = GetString(e->Values, f);
            // For SmallStr the code is the text length itself, which the reader checks against the
            // field Size.
            if (!v.empty()) { code = static_cast<uint8_t>(v.size()); put(v.data(), v.size()); }
            break;
          }
          case dtString: case dtBLOB: case dtMemo: case dtFmtMemo: case dtGraphic: {
            auto v = f.FieldType == dtString ? StringValue(slot) : GetBlob(e->Values, f);
            if (f.FieldType == dtString && v.size() > static_cast<size_t>(kMaxStringLength))
              return refuse(FormatMessage(DunorConst::SStringTooLong, table.c_str(), f.FieldName.c_str(), written,
                                          static_cast<int>(v.size())));
            if (f.FieldType != dtString && static_cast<int64_t>(v.size()) > kMaxBlobLength)
              return refuse(FormatMessage(DunorConst::SBlobTooLong, table.c_str(), f.FieldName.c_str(), written,
                                          static_cast<long long>(v.size())));
            // Code 4 here means an int32 length follows, then that many bytes; an empty value gets
            // code 0 and nothing else.
            if (!v.empty()) {
              code = 4;
              int32_t n = static_cast<int32_t>(v.size());
              put(&n, 4);
              put(v.data(), v.size());
            }
            break;
          }
          default:
            break;
        }
        base[mapPos + static_cast<size_t>(k)] = code;
      }
    }
    if (OnProgress) {
      // Progress runs over all records, deleted ones included, and is reported only when the
      // rounded percent changes. With 3 records it goes 33, 67, 100.
      int p = RoundPercent(i + 1, total);
      if (p != lastPercent) { lastPercent = p; OnProgress(p); }
    }
  }
  // Trims the growth margin so the stream ends at the last record.
  stream.SetSizeUninitialized(static_cast<int64_t>(pos));
  stream.SetPosition(static_cast<int64_t>(pos));
  const int64_t end = stream.Position();
  Store<int32_t>(stream.Memory() + countPos, written);
  Store<int32_t>(stream.Memory() + start, static_cast<int32_t>(end - start));
  if (Protected) {
    TSapphire& cipher = SessionCipher();
    cipher.SetKey(guid);
    // The key is the plain GUID text, the same text whose password-enciphered form sits in the
    // header block.
    cipher.EncryptBuffer(stream.Memory() + dataStart, static_cast<size_t>(end - dataStart));
  }
  stream.SetPosition(end);
  return end - start;
}

namespace {

std::string BackupName(const std::string& fileName) {
  std::filesystem::path p(fileName);
  // Example: data/items.tbl is backed up as data/items.~d.
  p.replace_extension(".~d");
  return p.string();
}

// Writes the whole image beside the target, flushes it, then renames it over
// the target: a crash or a full disk never leaves a torn table file.
bool WriteFileAtomically(const std::string& fileName, const uint8_t* data, size_t size, std::string& error) {
  namespace fs = std::filesystem;
  fs::path target(fileName);
  // The temporary file sits in the target's directory under a hidden name, so the rename stays on
  // one file system. mkstemp replaces the six X characters.
  std::string tmpl = (target.has_parent_path() ? target.parent_path() / ("." + target.filename().string())
                                               : fs::path("." + target.filename().string()))
                         .string() +
                     ".XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    error = FormatMessage(DunorConst::SCannotCreateFile, fileName.c_str(), std::strerror(errno));
    return false;
  }
  struct stat old {};
  mode_t mode = 0;
  // A replaced file keeps its permission bits. A new one gets 0666 less the umask, as a plain
  // create would, since mkstemp opens with owner-only access.
  if (::stat(fileName.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    // umask can only be read by setting it, so it is set to 0 and put straight back.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  size_t done = 0;
  int err = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    // An interrupted write is retried, and a write of zero bytes counts as an I/O error so the
    // loop ends.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) { err = n < 0 ? errno : EIO; break; }
    done += static_cast<size_t>(n);
  }
  // The data is flushed before the rename, so the target name only ever points at a complete
  // image.
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(tmpl.c_str(), fileName.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(tmpl.c_str());
    error = FormatMessage(DunorConst::SCannotWriteFile, fileName.c_str(), std::strerror(err));
    return false;
  }
  // Make the rename itself durable.
  std::string dir = target.has_parent_path() ? target.parent_path().string() : std::string(".");
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace

bool TDunorCursor::SaveToFile(const std::string& fileName, TDunorSaveOptions options, bool caseInsensitive,
                              const std::string& indexFieldNames, std::string& error) {
  error.clear();
  // Refuse before anything is touched, naming the file; the records are
  // checked as the image is built, which is still before the file is.
  if (!CheckStructure(fileName, error)) return false;
  if (options & savAutoBackup) {
    std::error_code ec;
    // Errors land in ec and are not checked, so a missing original or a failed copy does not stop
    // the save.
    std::filesystem::copy_file(fileName, BackupName(fileName), std::filesystem::copy_options::overwrite_existing, ec);
  }
  // SortRecords runs before the image is built, so the image takes the order it leaves.
  if (options & savSortOnIndex) SortRecords(indexFieldNames, caseInsensitive);
  rtl::TMemoryStream image;
  if (WriteImage(image, fileName, error) < 0) return false;
  return WriteFileAtomically(fileName, image.Memory(), static_cast<size_t>(image.Size()), error);
}

// --- reader -------------------------------------------------------------

bool TDunorCursor::ParseFieldSection(std::string& error) {
  error.clear();
  // Parsing starts from an empty field list and no auto-increment field. Each descriptor is handed
  // to ApplyParsedField in section order.
  fields_.clear();
  recordSize_ = 0;
  AutoIncFieldName.clear();
  AutoIncField = nullptr;
  const std::string_view section = FieldSection;
  size_t pos = 0;
  // At most DeclaredFieldCount descriptors are read, and the closing byte 20 is never consumed. In
  // a section ended by byte 20, a count above the descriptors reaches that byte, finds no further
  // byte 18 and fails.
  for (int32_t round = 0; round < DeclaredFieldCount; ++round) {
    if (pos >= section.size()) break;
    size_t end = section.find(static_cast<char>(kDescEnd), pos);
    if (end == std::string_view::npos || end == pos) {
      error = DunorConst::SFieldSectionError;
      return false;
    }
    std::string_view d = section.substr(pos, end - pos);
    pos = end + 1;

    TDunorField f;
    size_t blank = d.find(' ');
    std::string_view head;
    char letter;
    size_t letterPos;
    // Without a blank the descriptor is just the type letter, leaving the name empty and the
    // qualifier XXX.
    if (blank == std::string_view::npos) {
      letterPos = 0;
    } else {
      if (blank + 1 >= d.size()) { error = DunorConst::SBufferCorruption; return false; }
      head = d.substr(0, blank);
      letterPos = blank + 1;
    }
    letter = d[letterPos];
    // The first dot splits qualifier from name; further dots stay in the name.
    if (size_t dot = head.find('.'); dot != std::string_view::npos) {
      f.Qualifier = std::string(head.substr(0, dot));
      f.FieldName = std::string(head.substr(dot + 1));
    } else {
      f.Qualifier = "XXX";
      f.FieldName = std::string(head);
    }
    // The first tilde ends the size digits. A second one splits default from extra; with only one,
    // the rest is taken as extra.
    size_t tilde = d.find('~');
    if (tilde != std::string_view::npos) {
      std::string_view r = d.substr(tilde + 1);
      if (size_t t2 = r.find('~'); t2 != std::string_view::npos) {
        f.DefaultValue = std::string(r.substr(0, t2));
        f.Extra = std::string(r.substr(t2 + 1));
      } else {
        f.Extra = std::string(r);
      }
    }
    static const struct { char letter; uint8_t type; } kLetters[] = {
        {'l', dtSmallInt}, {'i', dtInteger}, {'e', dtInt64}, {'b', dtBoolean}, {'f', dtDouble},
        {'c', dtCurrency}, {'d', dtDate},    {'v', dtTime},  {'t', dtDateTime}, {'a', dtAutoInc},
        {'s', dtString},   {'o', dtBLOB},    {'m', dtMemo},  {'r', dtFmtMemo},  {'g', dtGraphic},
    };
    const auto* known = std::find_if(std::begin(kLetters), std::end(kLetters), [&](auto& k) { return k.letter == letter; });
    if (known != std::end(kLetters)) {
      f.FieldType = known->type;
      if (f.FieldType == dtString) {
        // A bare 's' means size 100, the size the writer gives an unknown type.
        if (letterPos + 1 == d.size()) {
          f.Size = 100;
        } else {
          std::string_view digits = d.substr(letterPos + 1, (tilde == std::string_view::npos ? d.size() : tilde) - letterPos - 1);
          int64_t value = 0;
          // At most six digits keeps value well within int64 before the 65535 check. s40 gives 40,
          // but s with a tilde right after it has no digits and is refused.
          bool ok = !digits.empty() && digits.size() <= 6;
          for (char c : digits) {
            if (c < '0' || c > '9') { ok = false; break; }
            value = value * 10 + (c - '0');
          }
          if (!ok || value > 65535) { error = DunorConst::SBufferCorruption; return false; }
          f.Size = static_cast<uint16_t>(value);
        }
      }
      f.DataSize = SlotWidth(f.FieldType, f.Size);
      // Letters a, c, e, f, i and l (AutoInc, Currency, Int64, Double, Integer, SmallInt) get
      // alignment 1; every other type gets 0.
      f.Alignment = std::string_view("acefil").find(letter) != std::string_view::npos ? 1 : 0;
    } else {
      auto c = static_cast<unsigned char>(letter);
      // Any other letter is a SmallStr size, and bytes below '0' are refused.
      if (c < 48) { error = DunorConst::SBufferCorruption; return false; }
      f.FieldType = dtSmallStr;
      // Sizes above 35 come only from foreign writers; the slot still fits.
      f.Size = static_cast<uint16_t>(c <= '9' ? c - 48 : c - 55);
      // '0' to '9' give 0 to 9 and letters count from 'A' = 10, so 'C' (67) gives 12. The slot
      // holds one byte more than the size.
      f.DataSize = static_cast<uint16_t>(f.Size + 1);
      f.Alignment = 0;
    }
    ApplyParsedField(std::move(f));
  }
  return true;
}

bool TDunorCursor::ReadHeader(rtl::TMemoryStream& s, std::string& error, int32_t& recordCount) {
  error.clear();
  Protected = false;
  recordCount = 0;
  try {
    s.ReadValue<int32_t>();
    uint8_t kind = s.ReadValue<uint8_t>();
    if (kind == 'E') {
      // An error image carries its message as the rest of the bytes, cut at the first zero. The
      // stream is left at its end.
      std::string text(reinterpret_cast<const char*>(s.Memory() + s.Position()), static_cast<size_t>(s.Remaining()));
      error = text.substr(0, text.find('\0'));
      s.SetPosition(s.Size());
      return false;
    }
    if (kind == 'P') {
      Protected = true;
    } else if (kind != 'S') {
      error = DunorConst::SBufferCorruption;
      return false;
    }
    if (Protected) {
      if (!GuidBlock) GuidBlock.reset(new uint8_t[kGuidBlockSize]);
      s.ReadBuffer(GuidBlock.get(), kGuidBlockSize);
      if (!CheckPassword(GuidBlock.get(), Password)) {
        error = DunorConst::SInvalidPassword;
        return false;
      }
    }
    recordCount = s.ReadValue<int32_t>();
    DeclaredFieldCount = s.ReadValue<int32_t>();
    int32_t length = s.ReadValue<int32_t>();
    // Negative counts and an oversized section are refused before the section is allocated.
    if (length < 0 || length >= kMaxSectionLength || recordCount < 0 || DeclaredFieldCount < 0) {
      error = DunorConst::SBufferCorruption;
      return false;
    }
    FieldSection.resize(static_cast<size_t>(length));
    s.ReadBuffer(FieldSection.data(), length);
  } catch (const rtl::EReadError&) {
    // A partial open goes on with what was read (the stream is exhausted).
    error = DunorConst::SBufferCorruption;
    return PartialOpen;
  }
  // A failed parse still lets a partial open go on, but only for SBufferCorruption; a field
  // section error is not accepted even then.
  if (ParseFieldSection(error)) return true;
  return PartialOpen && error == DunorConst::SBufferCorruption;
}

bool TDunorCursor::ReadRecord(rtl::TMemoryStream& s, std::string& error) {
  // The record is parsed with plain pointers over the stream's bytes; the
  // stream moves once, at the end. Every length is checked against `end`.
  const int declared = DeclaredFieldCount;
  const uint8_t* p = s.Memory() + s.Position();
  const uint8_t* const end = s.Memory() + s.Size();
  // A record needs at least its map, one code byte per declared field.
  if (s.Remaining() < declared) {
    error = DunorConst::SUnexpectedEnd;
    return false;
  }
  const uint8_t* map = p;
  p += declared;
  TDunorRecord* e = NewEntry();
  // stored counts the bytes this record takes in the image, map included, and becomes StoredSize
  // for the next write.
  int64_t stored = declared;
  const int known = std::min(declared, FieldCount());
  auto fail = [&](std::string message) {
    error = std::move(message);
    ReleaseEntry(e);
    return false;
  };
  for (int k = 0; k < known; ++k) {
    const uint8_t c = map[k];
    if (c == 0) continue;
    const TDunorField& f = *fields_[k];
    const bool referenced = IsReferencedType(f.FieldType);
    // Referenced kinds must have code 4. Others may not exceed the slot width, and SmallStr may
    // not exceed its Size, so a SmallStr of Size 5 accepts codes up to 5. The record number in the
    // message is RecordCount() + 1, since the record is appended only at the end.
    if (referenced ? c != 4 : c > f.DataSize || (f.FieldType == dtSmallStr && c > f.Size))
      return fail(FormatMessage(DunorConst::SWrongFieldLength, f.FieldName.c_str(), c, RecordCount() + 1));
    if (end - p < c) return fail(DunorConst::SUnexpectedEnd);
    uint8_t* slot = e->Values + f.Offset;
    if (!referenced) {
      std::memcpy(slot, p, c);
      p += c;
      stored += c;
      continue;
    }
    const int32_t n = Load<int32_t>(p);
    p += 4;
    if (f.FieldType == dtString ? (n < 0 || n > kMaxStringLength) : (n < 0 || n > kMaxBlobLength))
      return fail(FormatMessage(f.FieldType == dtString ? DunorConst::SWrongStringLength : DunorConst::SWrongBlobLength,
                                f.FieldName.c_str(), n, RecordCount() + 1));
    if (end - p < n) return fail(DunorConst::SUnexpectedEnd);
    const uint8_t* src = p;
    p += n;
    TValueHeap::Handle h;
    if (f.FieldType == dtString) {
      // A zero byte inside the text ends it, as it would in memory.
      const void* nul = std::memchr(src, 0, static_cast<size_t>(n));
      // The stream still moves by all n bytes and stored counts them, whatever length the text
      // keeps.
      size_t len = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - src) : static_cast<size_t>(n);
      // An empty String gets a zeroed block of kStringHeader + 1 bytes rather than going through
      // NewString.
      h = n == 0 ? heap_.Alloc(kStringHeader + 1) : NewString({reinterpret_cast<const char*>(src), len});
      if (n == 0) std::memset(heap_.Ptr(h), 0, kStringHeader + 1);
    } else {
      h = heap_.Alloc(static_cast<size_t>(n));
      if (n > 0) std::memcpy(heap_.Ptr(h), src, static_cast<size_t>(n));
      // The length goes in the four bytes after the handle, where CheckWritable reads it.
      Store<int32_t>(slot + 4, n);
    }
    Store<uint32_t>(slot, h);
    stored += 4 + n;
  }
  // Codes beyond the known descriptors are ignored; their values are not
  // there, since the writer never writes values for fields it does not know.
  s.SetPosition(p - s.Memory());
  error.clear();
  e->StoredSize = static_cast<int32_t>(std::min<int64_t>(stored, INT32_MAX));
  records_.push_back(e);
  return true;
}

bool TDunorCursor::ReadTable(rtl::TMemoryStream& s, std::string& error) {
  int32_t n = 0;
  if (!ReadHeader(s, error, n)) {
    // Any false from ReadHeader clears the table, partial open or not.
    Clear(true);
    return false;
  }
  // A partial open keeps the first error it met, not the last.
  std::string firstError = error;
  try {
    if (Protected && GuidBlock) {
      TSapphire& cipher = SessionCipher();
      // The records are deciphered in place, from the current position to the end, keyed with the
      // first 38 bytes of GuidBlock as the writer keyed with the GUID text.
      cipher.SetKey(std::string_view(reinterpret_cast<const char*>(GuidBlock.get()), 38));
      cipher.DecryptBuffer(s.Memory() + s.Position(), static_cast<size_t>(s.Remaining()));
    }
    // The notes probe needs 3 bytes when no records are claimed ('*' and the int16 length),
    // otherwise one record map. With 5 records of 4 fields, 4 bytes must remain.
    const int64_t k = n == 0 ? 3 : DeclaredFieldCount;
    if (s.Remaining() >= k && s.Remaining() > 0) {
      if (s.ReadValue<uint8_t>() == '*') {
        int16_t len = s.ReadValue<int16_t>();
        if (len < 0) throw rtl::EReadError(DunorConst::SStreamReadError);
        std::string notes(static_cast<size_t>(len), '\0');
        s.ReadBuffer(notes.data(), len);
        Notes = notes.substr(0, notes.find('\0'));
      } else {
        // No notes here: the byte read belongs to the first record map, so the position steps
        // back.
        s.SetPosition(s.Position() - 1);
      }
    }
    // Every record takes at least its map, so the count cannot claim more
    // than the bytes allow; and a table without fields has no records.
    if (DeclaredFieldCount > 0)
      records_.reserve(static_cast<size_t>(std::min<int64_t>(n, s.Remaining() / DeclaredFieldCount)));
    else if (n > 0 && firstError.empty())
      firstError = DunorConst::SBufferCorruption;
    std::string recordError;
    int lastPercent = 0;
    int32_t read = 0;
    // Reading stops at the first failing record; the records read before it stay in records_.
    while (DeclaredFieldCount > 0 && s.Remaining() >= DeclaredFieldCount && read < n) {
      if (!ReadRecord(s, recordError)) break;
      ++read;
      if (OnProgress) {
        int p = RoundPercent(read, n);
        if (p != lastPercent) { lastPercent = p; OnProgress(p); }
      }
    }
    if (firstError.empty()) firstError = recordError;
    // Fewer records than the header claimed, with no other error, is reported as a count mismatch.
    if (firstError.empty() && read != n) firstError = FormatMessage(DunorConst::SRecordCountMismatch, read, n);
  } catch (const rtl::EReadError&) {
    if (firstError.empty()) firstError = DunorConst::SStreamReadError;
  }
  error = firstError;
  bool ok = error.empty();
  if (ok) RecomputeAutoInc(0);
  // A partial open always succeeds, keeping whatever was read and the first error in error.
  // Otherwise a failure clears the table.
  if (PartialOpen) return true;
  if (!ok) Clear(true);
  return ok;
}
