// Saves that fail: a full disk and a read-only folder (injected through the
// file layer's seam, and for real on a small tmpfs when the test may mount
// one), and a file another process replaced since the table read it. In
// every case the message names the file and the reason, the file and its
// backup stay whole and as they were, no temporary file is left, and the
// table in memory keeps its records and their states, so that a later save
// writes everything.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "DunorConst.h"
#include "DunorTbl.h"
#include "other_process.h"
#include "table/atomic_file.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

std::string FileText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Every record of the in-memory table, deleted ones included: state, name, price.
std::vector<std::string> States(TDunorTable& t) {
  std::vector<std::string> out;
  TDunorCursor& c = *t.Cursor();
  for (int i = 0; i < c.RecordCount(); ++i) {
    const TDunorRecord* r = c.Records(i);
    out.push_back(std::to_string(r->State) + " " + (r->Values ? c.ValueToText(*c.Fields(0), r) : "-"));
  }
  return out;
}

std::vector<std::string> Names(const std::string& file) {
  TDunorTable t;
  t.SetTableName(file);
  t.Open();
  std::vector<std::string> out;
  for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("name")->AsString());
  return out;
}

// A menu of three dishes saved twice, so that it has a backup too.
void MakeMenu(const std::string& file) {
  TDunorTable t("tMenu");
  t.FieldDefs.Add("name", ftString, 40);
  t.FieldDefs.Add("price", ftFloat);
  t.Open();
  t.SaveOptions = savAutoBackup;
  t.SaveToFile(file);
  for (const char* name : {"tea", "apple", "Banana"}) {
    t.Append();
    t.FieldByName("name")->SetAsString(name);
    t.FieldByName("price")->SetAsFloat(2);
    t.Post();
  }
  t.SaveToFile(file);
}

// Opens the menu and changes it in every way a record can change: one
// deleted, one modified, one inserted.
void Change(TDunorTable& t, const std::string& file, int inserted = 1) {
  t.SetTableName(file);
  // Saves sort the records by name (upper case first), in memory too.
  t.SaveOptions = savAutoBackup | savSortOnIndex;
  t.Open();
  t.Delete();  // tea
  t.Edit();
  t.FieldByName("name")->SetAsString("apples");
  t.Post();
  for (int i = 0; i < inserted; ++i) {
    t.Append();
    t.FieldByName("name")->SetAsString(i == 0 ? "cake" : "cake " + std::to_string(i));
    t.Post();
  }
  t.SetIndexFieldNames("name");
}

const std::vector<std::string> kChanged = {"Banana", "apples", "cake"};

// What another program does to the menu: a line added, and saved.
void SaveAsAnotherProgram(const std::string& file) {
  TDunorTable other("tOther");
  other.SetTableName(file);
  other.Open();
  other.Append();
  other.FieldByName("name")->SetAsString("from the other program");
  other.Post();
  other.SaveToFile(file);
}

// What must hold after a save that failed: the file and its backup as they
// were, nothing else in the folder, and the table in memory unchanged.
struct Before {
  std::string file, backup;
  std::set<std::string> entries;
  std::vector<std::string> states;
  int pending;

  Before(const fs::path& file, TDunorTable& t)
      : file(FileText(file)),
        backup(FileText(fs::path(file).replace_extension(".~d"))),
        entries(Entries(file.parent_path())),
        states(States(t)),
        pending(t.PendingChanges()) {}

  void ExpectKept(const fs::path& path, TDunorTable& t, const std::string& backupNow) const {
    EXPECT_EQ(FileText(path), file);
    EXPECT_EQ(FileText(fs::path(path).replace_extension(".~d")), backupNow);
    EXPECT_EQ(Entries(path.parent_path()), entries);
    EXPECT_EQ(States(t), states);
    EXPECT_EQ(t.PendingChanges(), pending);
  }
};

class SaveFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = ScratchDir("savefault");
    file = (dir / "menu.d").string();
  }
  void TearDown() override { fs::remove_all(dir); }

  // The menu made anew in an empty folder, opened and changed.
  void FreshMenu(TDunorTable& t) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    MakeMenu(file);
    Change(t, file);
  }

  fs::path dir;
  std::string file;
};

}  // namespace

TEST_F(SaveFaultTest, InjectedFaultsNameTheFileAndTheReasonAndChangeNothing) {
  struct Case {
    const char* name;
    dunor::FileStep step;
    int err;
    const char* message;  // after "tMenu: " and before the reason
    const char* named;    // the file the message names
  };
  const Case cases[] = {
      {"read-only folder", dunor::FileStep::kCreate, EROFS, "Cannot create file", "menu.d"},
      {"no permission to create", dunor::FileStep::kCreate, EACCES, "Cannot create file", "menu.d"},
      {"full disk", dunor::FileStep::kWrite, ENOSPC, "Cannot write file", "menu.d"},
      {"quota exceeded", dunor::FileStep::kWrite, EDQUOT, "Cannot write file", "menu.d"},
      {"disk error while flushing", dunor::FileStep::kSync, EIO, "Cannot write file", "menu.d"},
      {"the name cannot be given", dunor::FileStep::kLink, EMLINK, "Cannot write file", "menu.d"},
      {"the backup cannot be made", dunor::FileStep::kBackup, EIO, "Cannot write file", "menu.~d"},
      {"the rename is refused", dunor::FileStep::kRename, EPERM, "Cannot write file", "menu.d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDunorTable t("tMenu");
    FreshMenu(t);
    const Before before(file, t);
    {
      dunor::ScopedFileFault fault(file, c.step, c.err);
      EXPECT_EQ(ErrorText([&] { t.SaveToFile(file); }),
                "tMenu: " + std::string(c.message) + " \"" + (dir / c.named).string() + "\": " + std::strerror(c.err));
    }
    // The backup is made just before the link and the rename: only those
    // failing at that very step find it already holding the file as it
    // still is.
    const bool backupMade = c.step == dunor::FileStep::kLink || c.step == dunor::FileStep::kRename;
    before.ExpectKept(file, t, backupMade ? before.file : before.backup);
    // Space freed: the same table saves, and the file holds every change.
    t.SaveToFile(file);
    EXPECT_EQ(Names(file), kChanged);
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"menu.d", "menu.~d"}));
  }
}

// A real full disk and a real read-only folder: a tmpfs of 256 KiB that the
// test mounts (as root; elsewhere the injected faults above stand in).
TEST_F(SaveFaultTest, AFullTmpfsAndAReadOnlyMount) {
  const fs::path mount = dir / "mnt";
  fs::create_directories(mount);
  if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=256k,mode=0755") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "): the injected faults stand in";
  struct Unmount {
    fs::path path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{mount};
  const std::string menu = (mount / "menu.d").string();
  MakeMenu(menu);

  // Full: a filler takes every free block.
  const fs::path filler = mount / "filler";
  {
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    while (::write(fd, block.data(), block.size()) > 0) {}
    ::close(fd);
  }
  TDunorTable t("tMenu");
  Change(t, menu, 300);
  const Before full(menu, t);
  EXPECT_EQ(ErrorText([&] { t.SaveToFile(menu); }),
            "tMenu: Cannot write file \"" + menu + "\": No space left on device");
  full.ExpectKept(menu, t, full.backup);
  fs::remove(filler);
  t.SaveToFile(menu);
  EXPECT_EQ(Names(menu).size(), 302u);
  EXPECT_EQ(Entries(mount), (std::set<std::string>{"menu.d", "menu.~d"}));

  // Read-only: nothing can be created, not even the backup.
  t.Append();
  t.FieldByName("name")->SetAsString("tart");
  t.Post();
  ASSERT_EQ(::mount(nullptr, mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
  const Before readOnly(menu, t);
  EXPECT_EQ(ErrorText([&] { t.SaveToFile(menu); }),
            "tMenu: Cannot create file \"" + menu + "\": Read-only file system");
  readOnly.ExpectKept(menu, t, readOnly.backup);
  ASSERT_EQ(::mount(nullptr, mount.c_str(), nullptr, MS_REMOUNT, nullptr), 0) << std::strerror(errno);
  t.SaveToFile(menu);
  EXPECT_EQ(Names(menu).size(), 303u);
}

TEST_F(SaveFaultTest, AFileAnotherProcessReplacedIsNotOverwritten) {
  struct Case {
    const char* name;
    std::function<void(const std::string& file)> other;
  };
  const Case cases[] = {
      {"the other process saved the table anew", SaveAsAnotherProgram},
      {"the other process rewrote it in place, same size",
       [](const std::string& file) {
         const std::string bytes = FileText(file);
         const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
         if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
           throw std::runtime_error("cannot rewrite " + file);
         const struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 5, 0}};
         ::futimens(fd, later);
         ::close(fd);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDunorTable t("tMenu");
    FreshMenu(t);
    ASSERT_TRUE(InAnotherProcess([&] { c.other(file); }));
    const Before before(file, t);
    try {
      t.SaveToFile(file);
      ADD_FAILURE() << "saved over the other program's file";
    } catch (const dunor::EFileReplaced& e) {
      EXPECT_EQ(std::string(e.what()), "tMenu: " + DunorConst::FileReplaced(file));
    }
    // Refused before the backup step: nothing was touched.
    before.ExpectKept(file, t, before.backup);
    // Read again, the file is this program's to save.
    TDunorTable again("tMenu");
    again.SetTableName(file);
    again.Open();
    again.Last();
    again.Delete();
    again.SaveToFile(file);
  }
}

// The other program saves while this one is writing its file, after the
// first look: the look again under the folder's lock, as the name is taken,
// refuses the save all the same.
TEST_F(SaveFaultTest, AFileReplacedWhileTheSaveIsWrittenIsNotOverwrittenEither) {
  TDunorTable t("tMenu");
  FreshMenu(t);
  const Before before(file, t);
  bool replaced = false;
  dunor::ScopedFileFaultHook fault([&](dunor::FileStep step, const std::string&) {
    if (step == dunor::FileStep::kSync && !replaced) {
      replaced = true;
      EXPECT_TRUE(InAnotherProcess([&] { SaveAsAnotherProgram(file); }));
    }
    return 0;
  });
  EXPECT_EQ(ErrorText([&] { t.SaveToFile(file); }), "tMenu: " + DunorConst::FileReplaced(file));
  fault.Remove();
  ASSERT_TRUE(replaced);
  EXPECT_EQ(Names(file), (std::vector<std::string>{"tea", "apple", "Banana", "from the other program"}));
  EXPECT_EQ(FileText(dir / "menu.~d"), before.backup);
  EXPECT_EQ(Entries(dir), before.entries);
  EXPECT_EQ(States(t), before.states);
  EXPECT_EQ(t.PendingChanges(), before.pending);
}

// A file system without unnamed files: the bytes go to the fixed temporary
// name, under the folder's lock, and a failure removes it all the same.
TEST_F(SaveFaultTest, WithoutUnnamedFilesTheTemporaryNameIsWrittenAndNeverLeft) {
  TDunorTable t("tMenu");
  FreshMenu(t);
  const Before before(file, t);
  dunor::ScopedFileFaultHook fault([&](dunor::FileStep step, const std::string&) {
    if (step == dunor::FileStep::kUnnamed) return EOPNOTSUPP;
    if (step != dunor::FileStep::kWrite) return 0;
    EXPECT_TRUE(fs::exists(dir / ".menu.d.tmp"));
    return ENOSPC;
  });
  EXPECT_EQ(ErrorText([&] { t.SaveToFile(file); }),
            "tMenu: Cannot write file \"" + file + "\": No space left on device");
  before.ExpectKept(file, t, before.backup);
  dunor::ScopedFileFaultHook noUnnamedFiles(
      [](dunor::FileStep step, const std::string&) { return step == dunor::FileStep::kUnnamed ? EOPNOTSUPP : 0; });
  t.SaveToFile(file);
  noUnnamedFiles.Remove();
  EXPECT_EQ(Names(file), kChanged);
  EXPECT_EQ(FileText(dir / "menu.~d"), before.file);
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"menu.d", "menu.~d"}));
}

// What a killed save may leave, the fixed temporary names of the table and
// of its backup, the next save replaces.
TEST_F(SaveFaultTest, TemporaryFilesAKilledSaveLeftAreReplacedByTheNextSave) {
  TDunorTable t("tMenu");
  FreshMenu(t);
  for (const char* name : {".menu.d.tmp", ".menu.~d.tmp"}) std::ofstream(dir / name) << "left by a killed save";
  t.SaveToFile(file);
  EXPECT_EQ(Names(file), kChanged);
  EXPECT_EQ(Entries(dir), (std::set<std::string>{"menu.d", "menu.~d"}));
}

TEST_F(SaveFaultTest, OwnSavesAndAVanishedFileAreNotTakenForAnotherProgram) {
  MakeMenu(file);
  TDunorTable t("tMenu");
  Change(t, file);
  t.SaveToFile(file);
  t.Edit();
  t.FieldByName("name")->SetAsString("pears");
  t.Post();
  t.SaveToFile(file);  // its own last save is what it knows now
  ASSERT_TRUE(InAnotherProcess([&] { fs::remove(file); }));
  t.SaveToFile(file);  // nothing of another program's to lose
  EXPECT_EQ(Names(file), (std::vector<std::string>{"Banana", "apples", "pears"}));
}

// A save writes the file while it builds it: a record refused, or a write
// that fails, after the first megabytes went out leaves the file as it was
// and no temporary file, with unnamed files and without.
TEST_F(SaveFaultTest, AFailureAfterTheFirstPiecesLeavesTheFileAsItWas) {
  MakeMenu(file);
  const std::set<std::string> entries = Entries(dir);
  const std::string kept = FileText(file);
  TDunorCursor t;
  t.DefineFields({Field("name", dtString, 100), Field("note", dtMemo)});
  dunor::RecordBuffer buf = t.AllocRecordBuffer();
  std::string err;
  constexpr int kRecords = 4000;  // about four megabytes
  for (int i = 0; i < kRecords; ++i) {
    t.SetString(buf.Data(), *t.Fields(0), "dish " + std::to_string(i));
    t.SetBlob(buf.Data(), *t.Fields(1), std::string(1000, static_cast<char>('a' + i % 26)));
    ASSERT_TRUE(t.PostRecord(buf.Data(), nullptr, err)) << err;
  }
  TDunorRecord* last = t.Records(kRecords - 1);
  struct Case {
    const char* name;
    bool tooLong;     // the last record's name is longer than the reader reads
    int failedWrite;  // the write that finds the disk full (0: none)
    std::string message;
  };
  const Case cases[] = {
      {"a text too long in the last record", true, 0, DunorConst::StringTooLong(file, "name", kRecords, 9000)},
      {"the disk full at the third piece", false, 3, DunorConst::CannotWriteFile(file, std::strerror(ENOSPC))},
  };
  for (const Case& c : cases) {
    for (bool unnamed : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (unnamed ? ", unnamed file" : ", temporary name"));
      t.SetString(last->Values, *t.Fields(0), c.tooLong ? std::string(9000, 'x') : "the last dish");
      int writes = 0;
      dunor::ScopedFileFaultHook fault([&](dunor::FileStep step, const std::string&) {
        if (step == dunor::FileStep::kUnnamed && !unnamed) return EOPNOTSUPP;
        if (step == dunor::FileStep::kWrite && ++writes == c.failedWrite) return ENOSPC;
        return 0;
      });
      EXPECT_FALSE(t.SaveToFile(file, 0, false, "", err));
      fault.Remove();
      EXPECT_EQ(err, c.message);
      EXPECT_GE(writes, c.tooLong ? 3 : c.failedWrite);  // pieces went out before
      EXPECT_EQ(FileText(file), kept);
      EXPECT_EQ(Entries(dir), entries);
    }
  }
  // Nothing wrong: the whole table, as a whole image would have been.
  t.SetString(last->Values, *t.Fields(0), "the last dish");
  ASSERT_TRUE(t.SaveToFile(file, 0, false, "", err)) << err;
  // The protected form too: enciphered piece by piece, the same bytes.
  for (const char* password : {"", "secret"}) {
    SCOPED_TRACE(*password ? "protected" : "plain");
    t.Password = password;
    t.FixedGuid = "{01234567-89AB-CDEF-0123-456789ABCDEF}";
    ASSERT_TRUE(t.SaveToFile(file, 0, false, "", err)) << err;
    rtl::TMemoryStream image;
    ASSERT_GT(t.WriteTable(image, err), 0);
    EXPECT_EQ(FileText(file), std::string(reinterpret_cast<const char*>(image.Memory()), image.Size()));
  }
}
