// Helpers shared by the engine tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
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
