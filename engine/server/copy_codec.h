// Bytes of our own for what a station keeps of a hall between runs: change
// sets waiting to be sent, and the local copy of a server table (its head,
// then each row with identity and version). Little-endian throughout; the
// reader trusts no length it reads.
//
//   set:   "DNSET1" id[16] lock:text tables:u32 { table:text rows:u32
//            { kind:u8 id[16] version:u64 values } }
//   copy:  "DNCOPY1" revision:u64 head:text rows:u32 { id[16] version:u64 values }
//   values: count:u32 { i:i64 d:f64 bytes:text }     text: length:u32 bytes
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "server/hall_store.h"

namespace dunor {

class ByteWriter {
 public:
  void U8(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void U64(uint64_t v) { Raw(&v, 8); }
  void Text(std::string_view t) {
    U32(static_cast<uint32_t>(t.size()));
    out_.append(t);
  }
  void Id(const RecordId& id) { Raw(id.Data(), RecordId::kSize); }
  void Values(const std::vector<StoredValue>& values);
  void Raw(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
  std::string& Bytes() { return out_; }

 private:
  std::string out_;
};

class ByteReader {
 public:
  explicit ByteReader(std::string_view in) : in_(in) {}
  bool U8(uint8_t& v) { return Raw(&v, 1); }
  bool U32(uint32_t& v) { return Raw(&v, 4); }
  bool U64(uint64_t& v) { return Raw(&v, 8); }
  bool Text(std::string& t);
  bool Id(RecordId& id) { return Raw(id.Data(), RecordId::kSize); }
  bool Values(std::vector<StoredValue>& values);
  bool Raw(void* p, size_t n);
  size_t Used() const { return at_; }
  size_t Left() const { return in_.size() - at_; }

 private:
  std::string_view in_;
  size_t at_ = 0;
};

// The local copy of a table: what StoreTable::WriteCopy writes.
struct TableCopy {
  uint64_t revision = 0;
  std::string head;
  std::vector<StoredRow> rows;
};
std::string EncodeTableCopy(const TableCopy& copy);
bool DecodeTableCopy(std::string_view bytes, TableCopy& copy);

}  // namespace dunor
