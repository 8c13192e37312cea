// A fresh cafe folder for one test: the nine table files (with the demo
// menu and waiters, codes 111, 222, 333) and the report templates, made the
// way `dunor init --demo` makes them, in a new folder under the system's
// temporary folder. It is the working folder while the object lives; the
// folder and everything in it are removed afterwards.
//
//   CafeFolder cafe;                 // cwd is now the cafe
//   TDunorTable zal("tZal");
//   OpenTable(zal, "zal.d");
//
// Qt-free: GoogleTest and QtTest tests both use it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "DunorFileFault.h"
#include "DunorTbl.h"
#include "other_process.h"
#include "schema.h"

class CafeFolder {
 public:
  explicit CafeFolder(bool demo = true) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "garc-cafe-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
    const std::string error = schema::CreateDataFolder(path_.string(), demo);
    if (!error.empty()) throw std::runtime_error(error);
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  ~CafeFolder() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    // A file a test made unwritable may be a folder by now.
    std::filesystem::remove_all(path_, ec);
  }
  CafeFolder(const CafeFolder&) = delete;
  CafeFolder& operator=(const CafeFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Empties a table file of the working folder (the demo journal, say).
inline void EmptyTableFile(const std::string& file) {
  TDunorTable t;
  t.SetTableName(file);
  t.Open();
  t.EmptyTable();
  t.SaveToFile(file);
}

// Opens `table` on a table file of the working folder.
inline void OpenTable(TDunorTable& table, const std::string& file) {
  table.SetTableName(file);
  table.Open();
}

inline std::string FileBytes(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the saves of `file` fail as a full disk would ("No space left on
// device"), through the engine's file layer, until Restore() or the end of
// the scope. The file itself stays as it is.
class UnwritableFile {
 public:
  explicit UnwritableFile(const std::string& file) : fault_(file, dunor::FileStep::kWrite, ENOSPC) {}
  void Restore() { fault_.Remove(); }

 private:
  dunor::ScopedFileFault fault_;
};

// Makes the saves of several files fail as a full disk would, each file
// after the number of saves it is given that still succeed:
//   DiskFillsUp full({{"smena.d", 1}, {"zal.d", 0}});  // smena.d once more, zal.d never
class DiskFillsUp {
 public:
  explicit DiskFillsUp(std::map<std::string, int> savesLeft)
      : fault_([left = std::move(savesLeft), started = std::map<std::string, int>()](dunor::FileStep step,
                                                                                     const std::string& name) mutable {
          const std::string file = std::filesystem::path(name).filename().string();
          const auto it = left.find(file);
          if (it == left.end()) return 0;
          if (step == dunor::FileStep::kCreate) ++started[file];
          return step == dunor::FileStep::kWrite && started[file] > it->second ? ENOSPC : 0;
        }) {}

 private:
  dunor::ScopedFileFaultHook fault_;
};
