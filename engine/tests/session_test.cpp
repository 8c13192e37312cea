/*
 * Checks the default session's password search and known-password list, and how databases
 * register, fill their parameters, build table paths and close their tables. The session is shared
 * by every test, so ResetSession runs in SetUp, in TearDown, inside MakeTable and around the
 * table-driven cases, clearing passwords and handlers. MakeTable writes a two-record file that is
 * protected when it is given a password. Prompter scripts the OnPassword answers and records each
 * prompt's text and every message box. Most tests loop over a case table under SCOPED_TRACE and
 * build a fresh table or database for each case.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "DunorTbl.h"
#include "rtl/cp1251.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// The session outlives every test: each starts from a clean one.
void ResetSession() {
  // Every known password is removed and all three handlers are cleared, so no lambda left by an
  // earlier test is called; such a lambda may capture locals that are gone. Retries go back to 3,
  // the count that zero and negative values also stand for.
  TDunorSession& s = DefaultSession();
  for (const std::string& p : s.Passwords()) s.RemovePassword(p);
  s.OnPassword = nullptr;
  s.OnBadPassword = nullptr;
  s.OnShowMessage = nullptr;
  s.PasswordRetries = 3;
}

// The kind byte of a table file: 'P' protected, 'S' plain.
char Kind(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // Zero-filled, so a file shorter than five bytes yields '\0' rather than an unread byte; the
  // kind is the fifth byte, at index 4.
  char bytes[5] = {};
  in.read(bytes, 5);
  return bytes[4];
}

// Answers the prompt from a script (nullopt cancels) and records what each
// prompt showed and every message box.
struct Prompter {
  // Entry i answers the i-th prompt; an entry of nullopt cancels at that prompt.
  std::vector<std::optional<std::string>> answers;
  std::vector<std::string> shown;
  std::vector<std::string> messages;

  void Install() {
    // The handler captures this, so the Prompter must outlive the handler; ResetSession clears it
    // before each local Prompter is destroyed.
    DefaultSession().OnPassword = [this](std::string& text) {
      // i counts the earlier prompts, so the third prompt reads answers[2]. Running past the
      // script or meeting nullopt returns false, which the search takes as a cancel, and the text
      // is left as it was shown.
      const size_t i = shown.size();
      shown.push_back(text);
      if (i >= answers.size() || !answers[i]) return false;
      text = *answers[i];
      return true;
    };
    DefaultSession().OnShowMessage = [this](const std::string& text) { messages.push_back(text); };
  }
};

class SessionTest : public ::testing::Test {
 protected:
  // The reset comes first, so nothing an earlier test left in the shared session is seen here.
  void SetUp() override {
    ResetSession();
    dir = ScratchDir("session");
  }
  void TearDown() override {
    ResetSession();
    fs::remove_all(dir);
  }

  // A two-record table file in the scratch folder, protected when `password`
  // (UTF-8) is not empty. Leaves the known list empty.
  std::string MakeTable(const std::string& name, const std::string& password) {
    const std::string file = (dir / name).string();
    TDunorTable maker;
    maker.FieldDefs.Add("id", ftInteger);
    maker.FieldDefs.Add("name", ftString, 20);
    maker.Open();
    for (int i = 1; i <= 2; ++i) maker.AppendRecord({TFieldValue::OfInt(i), TFieldValue::OfText("row")});
    if (!password.empty()) maker.SetPassword(password);
    maker.SaveToFile(file);
    maker.Close();
    // SetPassword puts the password on the session's known list, so this reset lets each test
    // choose what is known.
    ResetSession();
    return file;
  }

  fs::path dir;
};

}  // namespace

// --- the password search ------------------------------------------------------

TEST_F(SessionTest, SearchTriesOwnThenKnownThenPrompts) {
  // The prefix "tMenu" comes from the name the table under test is constructed with.
  const std::string kFailed = "tMenu: Error opening table: Invalid password. Table cannot be open";
  const std::string kTryAgain = DunorConst::SPasswordTryAgain;
  using Answers = std::vector<std::optional<std::string>>;
  struct Case {
    const char* what;
    std::string own;  // the table's Password
    std::vector<std::string> known;
    bool prompt;  // OnPassword installed
    Answers answers;
    int retries;
    std::string error;  // empty: opens
    std::vector<std::string> shown;
    int messages;
  };
  // Each row gives the name, own password, known list, whether a prompt is installed, answers,
  // retries, expected error, prompt texts and try-again count. For "three wrong entries", the
  // prompts show "", then "a", then "b", because each later prompt shows the previous entry. After
  // the third wrong entry the search stops with kFailed, so "Secret" is never read and only two
  // try-again messages appear. Zero retries behave the same way. With -5, which also counts as
  // three, "Secret" as the third answer opens the table.
  const Case cases[] = {
      {"own password right", "Secret", {}, true, {}, 3, "", {}, 0},
      {"password already known", "", {"abc", "Secret"}, true, {}, 3, "", {}, 0},
      {"own wrong, known right", "bad", {"Secret"}, true, {}, 3, "", {}, 0},
      {"right at the second prompt", "", {}, true, {"wrong", "Secret"}, 3, "", {"", "wrong"}, 1},
      {"first prompt shows the own password", "bad", {}, true, {"Secret"}, 3, "", {"bad"}, 0},
      {"three wrong entries", "", {}, true, {"a", "b", "c", "Secret"}, 3, kFailed, {"", "a", "b"}, 2},
      {"cancel at the first prompt", "", {}, true, {std::nullopt}, 3, kFailed, {""}, 0},
      {"cancel at the second prompt", "", {}, true, {"a", std::nullopt}, 3, kFailed, {"", "a"}, 1},
      {"letter case matters for deciphering",
       "",
       {"secret", "SECRET"},
       true,
       {"sECRET", "Secret"},
       3,
       "",
       {"", "sECRET"},
       1},
      {"empty entry does not open", "", {}, true, {"", "Secret"}, 3, "", {"", ""}, 1},
      {"no prompt installed", "", {"x"}, false, {}, 3, kFailed, {}, 0},
      {"one try", "", {}, true, {"a", "Secret"}, 1, kFailed, {""}, 0},
      {"zero tries count as three", "", {}, true, {"a", "b", "c", "Secret"}, 0, kFailed, {"", "a", "b"}, 2},
      {"negative tries count as three", "", {}, true, {"a", "b", "Secret"}, -5, "", {"", "a", "b"}, 2},
      {"five tries", "", {}, true, {"a", "b", "c", "d", "Secret"}, 5, "", {"", "a", "b", "c", "d"}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh file, and MakeTable resets the session, so no password known in the
    // previous case carries over.
    const std::string file = MakeTable("menu.d", "Secret");
    for (const std::string& k : c.known) DefaultSession().AddPassword(k);
    DefaultSession().PasswordRetries = c.retries;
    Prompter prompter;
    prompter.answers = c.answers;
    // Without a prompt, messages are still recorded, so the case can check that none is shown.
    if (c.prompt)
      prompter.Install();
    else
      DefaultSession().OnShowMessage = [&](const std::string& text) { prompter.messages.push_back(text); };

    TDunorTable t("tMenu");
    t.SetTableName(file);
    // SetPassword also adds the own password to the known list, so in "own wrong, known right" the
    // list holds both "bad" and "Secret".
    if (!c.own.empty()) t.SetPassword(c.own);
    if (c.error.empty()) {
      EXPECT_EQ(ErrorText([&] { t.Open(); }), "(no error)");
      EXPECT_EQ(t.RecordCount(), 2);
      // After a successful open, Password holds the password that deciphered the file, whichever
      // source supplied it.
      EXPECT_EQ(t.Password(), "Secret");
      const auto known = DefaultSession().Passwords();
      // The check ignores case because "Secret" is not added when a case variant such as "secret"
      // is already known.
      EXPECT_TRUE(std::any_of(known.begin(), known.end(),
                              [](const std::string& p) { return rtl::AnsiSameText(rtl::Utf8ToAnsi(p), "Secret"); }));
    } else {
      EXPECT_EQ(ErrorText([&] { t.Open(); }), c.error);
      EXPECT_FALSE(t.Active());
    }
    EXPECT_EQ(prompter.shown, c.shown);
    // There is one try-again message per wrong entry that leads to another prompt, never after the
    // last allowed try.
    EXPECT_EQ(prompter.messages, std::vector<std::string>(static_cast<size_t>(c.messages), kTryAgain));
    t.Close();
    // Clears the handlers that point at prompter before it is destroyed at the end of the
    // iteration.
    ResetSession();
  }
}

TEST_F(SessionTest, BadPasswordHandlerReplacesTheMessageAndCanStop) {
  const std::string file = MakeTable("menu.d", "Secret");
  struct Case {
    const char* what;
    int stopAfter;  // clears retry at this call; 0 never
    std::vector<std::pair<std::string, bool>> calls;
    size_t prompts;
  };
  const Case cases[] = {
      {"called after every wrong entry", 0, {{"a", true}, {"b", true}, {"c", false}}, 3},
      {"clearing retry ends the search", 1, {{"a", true}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prompter prompter;
    // With the default three retries, "Secret" is never reached in either case.
    prompter.answers = {"a", "b", "c", "Secret"};
    prompter.Install();
    std::vector<std::pair<std::string, bool>> calls;
    // The handler gets each wrong entry and whether another prompt will follow. "c" arrives with
    // retry false because it is the third of three tries. Setting retry to false ends the search
    // at once.
    DefaultSession().OnBadPassword = [&](const std::string& password, bool& retry) {
      calls.emplace_back(password, retry);
      if (static_cast<int>(calls.size()) == c.stopAfter) retry = false;
    };
    TDunorTable t;
    t.SetTableName(file);
    EXPECT_EQ(ErrorText([&] { t.Open(); }), "Error opening table: Invalid password. Table cannot be open");
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(prompter.shown.size(), c.prompts);
    // With OnBadPassword installed, the try-again message is not shown at all.
    EXPECT_TRUE(prompter.messages.empty());
    ResetSession();
  }
}

TEST_F(SessionTest, PasswordsDifferingInCaseOpenExactlyButAreKnownOnce) {
  const std::string upper = MakeTable("upper.d", "Secret");
  const std::string lower = MakeTable("lower.d", "secret");
  int prompts = 0;
  std::string answer;
  // One handler serves every step; only the answer it gives changes per step.
  DefaultSession().OnPassword = [&](std::string& text) {
    ++prompts;
    text = answer;
    return true;
  };
  struct Step {
    const std::string* file;
    const char* answer;
    int prompts;
  };
  // Deciphering is exact, so the known "Secret" cannot open lower.d and a prompt is needed. The
  // known list ignores case, so "secret" is never added beside "Secret", and lower.d prompts again
  // the second time. upper.d then opens from the list with no prompt.
  const Step steps[] = {
      {&upper, "Secret", 1},  // unknown yet
      {&lower, "secret", 1},  // "Secret" is known but does not open it
      {&lower, "secret", 1},  // "secret" was not added beside "Secret"
      {&upper, "Secret", 0},
  };
  int row = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(row++);
    prompts = 0;
    answer = s.answer;
    TDunorTable t;
    t.SetTableName(*s.file);
    // Open is called directly, so a failed open throws and fails the test.
    t.Open();
    EXPECT_EQ(t.Password(), s.answer);
    EXPECT_EQ(prompts, s.prompts);
    EXPECT_EQ(DefaultSession().Passwords(), std::vector<std::string>{"Secret"});
  }
}

TEST_F(SessionTest, KnownListIsSortedWithoutCaseDuplicates) {
  struct Case {
    const char* what;
    std::vector<std::string> add;
    std::vector<std::string> remove;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"empty text adds nothing", {"", "a"}, {}, {"a"}},
      {"sorted ignoring case", {"b", "C", "a"}, {}, {"a", "b", "C"}},
      {"case duplicate keeps the first", {"Secret", "SECRET", "secret"}, {}, {"Secret"}},
      {"cyrillic folds too", {"Пароль", "ПАРОЛЬ", "ёж", "Ель"}, {}, {"Ель", "ёж", "Пароль"}},
      {"remove ignores case", {"Secret", "other"}, {"SECRET"}, {"other"}},
      {"remove of a missing one", {"a"}, {"b", ""}, {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The known list is shared, so each case starts from an empty one.
    ResetSession();
    for (const std::string& p : c.add) DefaultSession().AddPassword(p);
    for (const std::string& p : c.remove) DefaultSession().RemovePassword(p);
    EXPECT_EQ(DefaultSession().Passwords(), c.expected);
  }
}

TEST_F(SessionTest, AskPasswordWithoutPromptIsACancel) {
  std::string text = "kept";
  // With no handler installed, AskPassword reports a cancel and leaves the text untouched.
  EXPECT_FALSE(DefaultSession().AskPassword(text));
  EXPECT_EQ(text, "kept");
  DefaultSession().OnPassword = [](std::string& t) {
    t = "typed";
    return false;
  };
  // A handler that returns false cancels, and the caller's text stays "kept" even though the
  // handler wrote "typed" to the text it was given.
  EXPECT_FALSE(DefaultSession().AskPassword(text));
  EXPECT_EQ(text, "kept");
}

TEST_F(SessionTest, TablePasswordJoinsAndLeavesTheKnownList) {
  TDunorTable t;
  t.SetPassword("one");
  // Giving the table a new password leaves the old one known: both "one" and "two" stay listed.
  t.SetPassword("two");
  EXPECT_EQ(DefaultSession().Passwords(), (std::vector<std::string>{"one", "two"}));
  // Clearing removes only the table's current password from the known list.
  t.SetPassword("");
  EXPECT_EQ(DefaultSession().Passwords(), std::vector<std::string>{"one"});
  EXPECT_EQ(t.Password(), "");
}

TEST_F(SessionTest, KnownPasswordProtectsTheNextSaveAndClearingUnprotects) {
  const std::string first = MakeTable("first.d", "pw");
  const std::string second = MakeTable("second.d", "");
  DefaultSession().AddPassword("pw");

  TDunorTable t;
  t.SetTableName(first);
  t.Open();  // no prompt installed: the known list opens it
  EXPECT_EQ(t.Password(), "pw");
  // The table still holds "pw", so the copy is written with the protected kind 'P'.
  t.SaveToFile(second);
  EXPECT_EQ(Kind(second), 'P');

  t.SetPassword("");
  // Clearing the password counts as one pending change and takes "pw" off the known list.
  EXPECT_EQ(t.PendingChanges(), 1);
  EXPECT_TRUE(DefaultSession().Passwords().empty());
  t.SaveToFile(first);
  EXPECT_EQ(Kind(first), 'S');

  TDunorTable other("tOther");
  other.SetTableName(second);
  // second.d is protected by "pw", which is no longer known, and no prompt is installed, so the
  // open fails.
  EXPECT_EQ(ErrorText([&] { other.Open(); }), "tOther: Error opening table: Invalid password. Table cannot be open");
  other.SetTableName(first);
  other.Open();
  EXPECT_EQ(other.RecordCount(), 2);
}

// --- database ---------------------------------------------------------------

class DatabaseTest : public SessionTest {};

TEST_F(DatabaseTest, FreshDatabaseDefaultsAndRegistration) {
  // Other databases may already be registered, so the test counts relative to this number.
  const size_t before = DefaultSession().Databases().size();
  {
    TDunorDatabase db("dbCafe");
    EXPECT_EQ(db.DateFormat, "mm/dd/yyyy");
    EXPECT_EQ(db.DriverName(), vdnDunor);
    EXPECT_TRUE(db.Params().empty());
    EXPECT_FALSE(db.KeepLog);
    EXPECT_EQ(db.LogFile, "");
    EXPECT_EQ(db.ConnectStr, "");
    EXPECT_EQ(db.DatabasePath(), "");
    EXPECT_TRUE(db.OpenDatasets().empty());
    ASSERT_EQ(DefaultSession().Databases().size(), before + 1);
    // A new database is appended at the end of the session's list.
    EXPECT_EQ(DefaultSession().Databases().back(), &db);
    db.LogFile = (dir / "log.txt").string();
    // Logging is switched on with a file inside the scratch folder; the check below shows that
    // destroying an idle database writes no log file.
    db.KeepLog = true;
  }
  // Destruction takes the database off the session's list.
  EXPECT_EQ(DefaultSession().Databases().size(), before);
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(DatabaseTest, DriverTemplates) {
  const std::vector<std::string> kServer = {"Server=", "DatabaseName=", "UserName=", "Password="};
  struct Case {
    TDunorDriverName driver;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {vdnMSSQL, kServer},
      {vdnDAO, {"DatabaseName="}},
      {vdnMySQL, kServer},
      {vdnRemote, kServer},
      {vdnCustom, {"Library=", "Server=", "DatabaseName=", "UserName=", "Password="}},
      {vdnDunor, {}},
  };
  TDunorDatabase db;
  // Each case's driver differs from the one before it, and the first differs from the default
  // vdnDunor. So every SetDriverName call is a real change: it replaces Params with the driver's
  // template and drops "Hand=made".
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.driver));
    db.Params().push_back("Hand=made");
    db.SetDriverName(c.driver);
    EXPECT_EQ(db.DriverName(), c.driver);
    EXPECT_EQ(db.Params(), c.lines);
    // The same driver again keeps hand-made lines.
    db.Params().push_back("Kept=1");
    db.SetDriverName(c.driver);
    EXPECT_EQ(db.Params().back(), "Kept=1");
  }
  // SetParams replaces the whole list.
  db.SetParams({"A=1", "B=2"});
  EXPECT_EQ(db.Params(), (std::vector<std::string>{"A=1", "B=2"}));
}

TEST_F(DatabaseTest, PathRule) {
  struct Case {
    TDunorDriverName driver;
    const char* path;
    const char* stored;
    const char* full;  // FullTableName of menu.d
  };
  const Case cases[] = {
      {vdnDunor, "C:\\Data", "C:\\Data\\", "C:\\Data\\menu.d"},
      {vdnDunor, "C:\\Data\\", "C:\\Data\\", "C:\\Data\\menu.d"},
      {vdnDunor, "", "", "menu.d"},
      {vdnDunor, "/srv/cafe", "/srv/cafe/", "/srv/cafe/menu.d"},
      {vdnDunor, "/srv/cafe/", "/srv/cafe/", "/srv/cafe/menu.d"},
      {vdnDunor, "data", "data/", "data/menu.d"},
      {vdnDunor, "/srv/a\\b", "/srv/a\\b/", "/srv/a\\b/menu.d"},
      {vdnDunor, "/srv/a/", "/srv/a/", "/srv/a/menu.d"},
      {vdnMSSQL, "C:\\Data", "C:\\Data", "C:\\Datamenu.d"},
      {vdnCustom, "/srv/cafe", "/srv/cafe", "/srv/cafemenu.d"},
  };
  // For vdnDunor a separator is appended unless the path is empty or already ends in one.
  // "C:\\Data" becomes "C:\\Data\\", while "data" and "/srv/a\\b" get "/". Other drivers store the
  // path as given, and FullTableName simply joins path and name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TDunorDatabase db;
    db.SetDriverName(c.driver);
    db.SetDatabasePath(c.path);
    EXPECT_EQ(db.DatabasePath(), c.stored);
    TDunorTable t;
    t.SetTableName("menu.d");
    t.SetDatabase(&db);
    EXPECT_EQ(t.FullTableName(), c.full);
  }
  // The rule applies only when the path is written.
  TDunorDatabase db;
  db.SetDriverName(vdnMSSQL);
  db.SetDatabasePath("C:\\Data");
  db.SetDriverName(vdnDunor);
  // Switching to vdnDunor later does not rewrite a path that is already stored.
  EXPECT_EQ(db.DatabasePath(), "C:\\Data");
}

TEST_F(DatabaseTest, TableNameCutAndFullTableName) {
  struct Case {
    const char* name;
    const char* path;  // nullptr: no database
    const char* nameAfter;
    const char* full;
  };
  const Case cases[] = {
      {"menu.d", nullptr, "menu.d", "menu.d"},
      {"D:\\x\\menu.d", nullptr, "D:\\x\\menu.d", "D:\\x\\menu.d"},
      {"menu.d", "C:\\data\\", "menu.d", "C:\\data\\menu.d"},
      {"D:\\x\\menu.d", "C:\\Data\\", "menu.d", "C:\\Data\\menu.d"},
      {"D:\\x\\menu.d", "", "D:\\x\\menu.d", "D:\\x\\menu.d"},
      {"/x/menu.d", "/srv/", "menu.d", "/srv/menu.d"},
      {"/x/menu.d", "", "/x/menu.d", "/x/menu.d"},
      {"a:menu.d", "/srv/", "menu.d", "/srv/menu.d"},
  };
  // When the table has a database with a non-empty path, the directory part of the name is cut.
  // "D:\\x\\menu.d" becomes "menu.d", and "a:menu.d" loses "a:" too. With no database or an empty
  // path, the name is kept whole.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + std::string(" in ") + (c.path ? c.path : "(none)"));
    TDunorDatabase db;
    db.SetDatabasePath(c.path ? c.path : "");
    TDunorTable t;
    t.SetTableName(c.name);
    if (c.path) t.SetDatabase(&db);
    EXPECT_EQ(t.TableName(), c.nameAfter);
    EXPECT_EQ(t.LoadMode(), lmFile);
    EXPECT_EQ(t.FullTableName(), c.full);
  }
  // A name with a directory given after the database is used unchanged.
  TDunorDatabase db;
  db.SetDatabasePath("/srv");
  TDunorTable t;
  t.SetDatabase(&db);
  // The name is set after the database, so no cut happens, and FullTableName ignores "/srv".
  t.SetTableName("/x/menu.d");
  EXPECT_EQ(t.FullTableName(), "/x/menu.d");
}

TEST_F(DatabaseTest, TableOpensItsFileInTheDatabaseFolderAndRegisters) {
  MakeTable("menu.d", "");
  TDunorDatabase db;
  db.SetDatabasePath(dir.string());
  TDunorTable t("tMenu");
  // "elsewhere/" is cut when the database is set, so the file is opened in the scratch folder.
  t.SetTableName("elsewhere/menu.d");
  t.SetDatabase(&db);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 2);
  EXPECT_EQ(db.OpenDatasets(), std::vector<TDunorDataset*>{&t});
  t.Close();
  EXPECT_TRUE(db.OpenDatasets().empty());
  // A failed open registers nothing.
  t.SetTableName("missing.d");
  // The error names the full path built from the database folder and the cut name.
  EXPECT_EQ(ErrorText([&] { t.Open(); }), "tMenu: Error opening file " + (dir / "missing.d").string());
  EXPECT_TRUE(db.OpenDatasets().empty());
}

TEST_F(DatabaseTest, ChangingTheDatabaseClosesTheTable) {
  MakeTable("menu.d", "");
  TDunorDatabase a, b;
  a.SetDatabasePath(dir.string());
  b.SetDatabasePath(dir.string());
  TDunorTable t;
  t.SetTableName("menu.d");
  t.SetDatabase(&a);
  t.Open();
  // Setting the same database again leaves the table open.
  t.SetDatabase(&a);
  EXPECT_TRUE(t.Active());
  // A different database closes the table and takes it off the old database's open list.
  t.SetDatabase(&b);
  EXPECT_FALSE(t.Active());
  EXPECT_TRUE(a.OpenDatasets().empty());
  t.Open();
  EXPECT_EQ(b.OpenDatasets(), std::vector<TDunorDataset*>{&t});
  t.SetDatabase(nullptr);
  EXPECT_FALSE(t.Active());
  EXPECT_TRUE(b.OpenDatasets().empty());
}

TEST_F(DatabaseTest, DriverChangeOrDestructionClosesThreeTables) {
  for (const char* name : {"menu.d", "group.d", "cat.d"}) MakeTable(name, "");
  enum Action { kSameDriver, kNewDriver, kDestroy };
  struct Case {
    const char* what;
    Action action;
    bool closed;
  };
  const Case cases[] = {
      {"same driver", kSameDriver, false},
      {"new driver", kNewDriver, true},
      {"destroyed", kDestroy, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto db = std::make_unique<TDunorDatabase>();
    db->SetDatabasePath(dir.string());
    TDunorTable menu, group, cat, idle;
    // idle is attached but never opened, to show that destruction clears its database as well.
    std::vector<TDunorTable*> tables = {&menu, &group, &cat};
    const char* names[] = {"menu.d", "group.d", "cat.d"};
    for (size_t i = 0; i < tables.size(); ++i) {
      tables[i]->SetTableName(names[i]);
      tables[i]->SetDatabase(db.get());
      tables[i]->Open();
    }
    idle.SetTableName("menu.d");
    idle.SetDatabase(db.get());
    ASSERT_EQ(db->OpenDatasets().size(), 3u);
    // The last opened closes first.
    std::vector<std::string> closeOrder;
    // Records each closing table's name to check the order of closing.
    for (TDunorTable* t : tables) t->AfterClose = [&closeOrder, t](TDataSet&) { closeOrder.push_back(t->TableName()); };

    switch (c.action) {
      case kSameDriver: db->SetDriverName(vdnDunor); break;
      case kNewDriver: db->SetDriverName(vdnMySQL); break;
      case kDestroy: db.reset(); break;
    }
    for (TDunorTable* t : tables) EXPECT_EQ(t->Active(), !c.closed);
    if (c.closed) {
      // Tables close in the reverse of their opening order.
      EXPECT_EQ(closeOrder, (std::vector<std::string>{"cat.d", "group.d", "menu.d"}));
    }
    if (db) {
      EXPECT_EQ(db->OpenDatasets().size(), c.closed ? 0u : 3u);
    } else {
      // A destroyed database clears Database on every attached table, whether open or not.
      for (TDunorTable* t : tables) EXPECT_EQ(t->Database(), nullptr);
      EXPECT_EQ(idle.Database(), nullptr);
    }
    // The handlers capture closeOrder, which is declared after the tables and so destroyed before
    // them; they are removed while closeOrder still exists.
    for (TDunorTable* t : tables) t->AfterClose = nullptr;
  }
}

TEST_F(DatabaseTest, TableDestroyedBeforeItsDatabaseLeavesNoTrace) {
  MakeTable("menu.d", "");
  TDunorDatabase db;
  db.SetDatabasePath(dir.string());
  {
    TDunorTable open, closed;
    open.SetTableName("menu.d");
    open.SetDatabase(&db);
    open.Open();
    closed.SetDatabase(&db);
  }
  // The destroyed tables took themselves off the open list.
  EXPECT_TRUE(db.OpenDatasets().empty());
  db.SetDriverName(vdnDAO);  // would reach the dead tables otherwise
  // The DAO template shows that the driver change went through.
  EXPECT_EQ(db.Params(), std::vector<std::string>{"DatabaseName="});
}
