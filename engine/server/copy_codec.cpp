/*
 * Turns change sets and local table copies into byte strings and reads them back. ByteWriter
 * appends each field to one growing string, and ByteReader walks a string_view with a cursor.
 * Every read fails, and leaves the cursor in place, when too few bytes remain, so a decoder stops
 * at the first short or malformed field. Each decoder resets its output, checks the magic prefix,
 * and checks every count against the bytes left before resizing. A corrupt count therefore cannot
 * allocate more entries than the input could hold.
 */
#include "server/copy_codec.h"

#include <cstring>

namespace dunor {

namespace {

constexpr std::string_view kSetMagic = "DNSET1";
constexpr std::string_view kCopyMagic = "DNCOPY1";

// Reads exactly as many bytes as the magic and compares them. It is false on short input or on a
// mismatch, and callers give up on either.
bool Magic(ByteReader& in, std::string_view magic) {
  std::string seen(magic.size(), '\0');
  return in.Raw(seen.data(), seen.size()) && seen == magic;
}

}  // namespace

void ByteWriter::Values(const std::vector<StoredValue>& values) {
  U32(static_cast<uint32_t>(values.size()));
  for (const StoredValue& v : values) {
    // The signed value travels as its unsigned 64-bit pattern, and Values on the reader casts it
    // back, so negative numbers round-trip. The double goes as its 8 raw bytes.
    U64(static_cast<uint64_t>(v.i));
    Raw(&v.d, 8);
    Text(v.bytes);
  }
}

bool ByteReader::Raw(void* p, size_t n) {
  // The length is checked before copying, so a failed read copies nothing and does not move the
  // cursor.
  if (Left() < n) return false;
  std::memcpy(p, in_.data() + at_, n);
  at_ += n;
  return true;
}

bool ByteReader::Text(std::string& t) {
  uint32_t n = 0;
  // The stated length must fit in what is left, so a corrupt length fails here instead of reading
  // past the end.
  if (!U32(n) || Left() < n) return false;
  t.assign(in_.data() + at_, n);
  at_ += n;
  return true;
}

bool ByteReader::Values(std::vector<StoredValue>& values) {
  uint32_t n = 0;
  // Each value takes at least 20 bytes: a count beyond what is left is a lie.
  if (!U32(n) || n > Left() / 20) return false;
  values.resize(n);
  for (StoredValue& v : values) {
    uint64_t i = 0;
    if (!U64(i) || !Raw(&v.d, 8) || !Text(v.bytes)) return false;
    v.i = static_cast<int64_t>(i);
  }
  return true;
}

std::string EncodeChangeSet(const ChangeSet& set) {
  ByteWriter out;
  out.Raw(kSetMagic.data(), kSetMagic.size());
  out.Id(set.id);
  out.Text(set.lock);
  out.U32(static_cast<uint32_t>(set.tables.size()));
  for (const TableChanges& t : set.tables) {
    out.Text(t.table);
    out.U32(static_cast<uint32_t>(t.rows.size()));
    for (const RowChange& c : t.rows) {
      out.U8(c.kind);
      out.Id(c.id);
      out.U64(c.version);
      out.Values(c.values);
    }
  }
  // Moves the buffer out of the writer instead of copying it; the writer is not used afterwards.
  return std::move(out.Bytes());
}

bool DecodeChangeSet(std::string_view bytes, ChangeSet& set, size_t& used) {
  ByteReader in(bytes);
  set = ChangeSet();
  uint32_t tables = 0;
  // A table takes at least 8 bytes, a text length plus a row count. With 40 bytes left, at most 5
  // tables are accepted.
  if (!Magic(in, kSetMagic) || !in.Id(set.id) || !in.Text(set.lock) || !in.U32(tables) || tables > in.Left() / 8)
    return false;
  set.tables.resize(tables);
  for (TableChanges& t : set.tables) {
    uint32_t rows = 0;
    // A row takes at least 29 bytes: kind 1, a 16-byte id, version 8, and a value count 4.
    if (!in.Text(t.table) || !in.U32(rows) || rows > in.Left() / 29) return false;
    t.rows.resize(rows);
    for (RowChange& c : t.rows) {
      uint8_t kind = 0;
      // A kind byte above kDelete is refused before the cast below.
      if (!in.U8(kind) || kind > RowChange::kDelete || !in.Id(c.id) || !in.U64(c.version) || !in.Values(c.values))
        return false;
      c.kind = static_cast<RowChange::Kind>(kind);
    }
  }
  // Bytes after the set are allowed. used tells the caller where the next record starts.
  used = in.Used();
  return true;
}

std::string EncodeTableCopy(const TableCopy& copy) {
  ByteWriter out;
  out.Raw(kCopyMagic.data(), kCopyMagic.size());
  out.U64(copy.revision);
  out.Text(copy.head);
  out.U32(static_cast<uint32_t>(copy.rows.size()));
  for (const StoredRow& row : copy.rows) {
    out.Id(row.id);
    out.U64(row.version);
    out.Values(row.values);
  }
  return std::move(out.Bytes());
}

bool DecodeTableCopy(std::string_view bytes, TableCopy& copy) {
  ByteReader in(bytes);
  copy = TableCopy();
  uint32_t rows = 0;
  // A row takes at least 28 bytes: a 16-byte id, version 8, and a value count 4.
  if (!Magic(in, kCopyMagic) || !in.U64(copy.revision) || !in.Text(copy.head) || !in.U32(rows) || rows > in.Left() / 28)
    return false;
  copy.rows.resize(rows);
  for (StoredRow& row : copy.rows)
    if (!in.Id(row.id) || !in.U64(row.version) || !in.Values(row.values)) return false;
  // Unlike a change set, a table copy must use up the input exactly. Trailing bytes make it
  // invalid.
  return in.Left() == 0;
}

}  // namespace dunor
