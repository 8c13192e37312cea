// Helpers shared by the engine tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/DataSet.h"
#include "table/DunorCursor.h"

inline std::string ToHex(const uint8_t* p, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += kHex[p[i] >> 4];
    s += kHex[p[i] & 15];
  }
  return s;
}
inline std::string ToHex(const std::vector<uint8_t>& v) { return ToHex(v.data(), v.size()); }

inline std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> out;
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  return out;
}

inline std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

inline TDunorField Field(std::string name, uint8_t type, uint16_t size = 0) {
  TDunorField f;
  f.FieldName = std::move(name);
  f.FieldType = type;
  f.Size = size;
  return f;
}

// The same structure and records, value for value: fixed slots byte for
// byte, texts and BLOBs by their bytes and whether they are null.
inline bool SameContent(const TDunorCursor& a, const TDunorCursor& b) {
  if (a.FieldCount() != b.FieldCount() || a.DeclaredFieldCount != b.DeclaredFieldCount ||
      a.FieldSection != b.FieldSection || a.Notes != b.Notes || a.Protected != b.Protected ||
      a.RecordCount() != b.RecordCount())
    return false;
  for (int i = 0; i < a.RecordCount(); ++i) {
    const TDunorRecord& x = *a.Records(i);
    const TDunorRecord& y = *b.Records(i);
    if (x.StoredSize != y.StoredSize || x.State != y.State) return false;
    for (int k = 0; k < a.FieldCount(); ++k) {
      const TDunorField& f = *a.Fields(k);
      const bool same =
          !dunor::IsReferencedType(f.FieldType) ? std::memcmp(x.Values + f.Offset, y.Values + f.Offset, f.DataSize) == 0
          : dunor::IsBlobType(f.FieldType)
              ? a.GetBlob(x.Values, f) == b.GetBlob(y.Values, f) && a.IsNullRef(x.Values, f) == b.IsNullRef(y.Values, f)
              : a.GetString(x.Values, f) == b.GetString(y.Values, f) &&
                    a.IsNullRef(x.Values, f) == b.IsNullRef(y.Values, f);
      if (!same) return false;
    }
  }
  return true;
}

// An empty folder of the running test's own, under the system's temp folder.
inline std::filesystem::path ScratchDir(const char* prefix) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / (std::string(prefix) + "_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A scratch folder (ScratchDir) that is removed with everything in it when
// the object goes, for tests without a fixture to clean up.
class ScratchFolder {
 public:
  explicit ScratchFolder(const char* prefix) : path_(ScratchDir(prefix)) {}
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// The text of the database error `body` raises, or "(no error)".
inline std::string ErrorText(const std::function<void()>& body) {
  try {
    body();
  } catch (const EDatabaseError& e) {
    return e.what();
  }
  return "(no error)";
}
