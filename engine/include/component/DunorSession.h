// The engine-wide session: every database in existence, the table passwords
// known in this run, and the search that opens a protected table file.
//
//   DefaultSession().OnPassword = [](std::string& text) { return AskUser(text); };
//   DefaultSession().OnShowMessage = [](const std::string& text) { ShowBox(text); };
//   DefaultSession().AddPassword("secret");   // what TDunorTable::SetPassword does
//
// A protected file is opened by the first of: the table's own password, each
// known password in list order, up to PasswordRetries answers of OnPassword.
// Without OnPassword (the command-line tool, tests) the search ends after the
// known passwords. Texts are UTF-8 here; the list holds them in code page 1251.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDunorDatabase;
class TSapphire;

class TDunorSession {
 public:
  ~TDunorSession();
  TDunorSession(const TDunorSession&) = delete;
  TDunorSession& operator=(const TDunorSession&) = delete;

  // --- databases: each registers itself while it lives; not owned.
  const std::vector<TDunorDatabase*>& Databases() const { return databases_; }
  void AddDatabase(TDunorDatabase* database);
  void RemoveDatabase(TDunorDatabase* database);

  // --- known passwords, ascending and free of duplicates, both judged
  // without regard to letter case. Never stored anywhere.
  std::vector<std::string> Passwords() const;
  // Ignores an empty text and one equal, letter case ignored, to a listed one.
  void AddPassword(const std::string& utf8);
  // Removes the entry equal to the text, letter case ignored, if any.
  void RemovePassword(const std::string& utf8);

  // The prompt: called with the text to show (all of it selected); true with
  // the entered text on confirmation, false on cancel. Unset: no prompt.
  std::function<bool(std::string& password)> OnPassword;
  // Called after every wrong entry at the prompt with that entry; `retry`
  // tells whether another prompt follows, and clearing it ends the search.
  // When set, SPasswordTryAgain is not shown.
  std::function<void(const std::string& password, bool& retry)> OnBadPassword;
  // The information box for SPasswordTryAgain (the programs' message box).
  std::function<void(const std::string& text)> OnShowMessage;
  // Prompts per protected file; below 1 counts as 3.
  int32_t PasswordRetries = 3;

  // The cipher of every protected read and write; burnt with the session.
  TSapphire& Cipher();

  // Shows the prompt through OnPassword; false when cancelled or unset, and
  // then `utf8` is unchanged.
  [[nodiscard]] bool AskPassword(std::string& utf8);
  // The reader's search. `block` is a 40-byte protection block and `password`
  // the table's password in code page 1251. True when a password opens the
  // block: the block is then plain and `password` the one that opened it; a
  // password entered at the prompt joins the known list. False leaves both
  // as they were.
  [[nodiscard]] bool CheckPassword(uint8_t* block, std::string& password);

 private:
  friend TDunorSession& DefaultSession();
  TDunorSession();

  std::vector<TDunorDatabase*> databases_;
  std::vector<std::string> passwords_;  // code page 1251
};

// The single session, made on first use and destroyed at exit. It installs
// itself as the reader's password search (SetPasswordSearch) while it lives.
TDunorSession& DefaultSession();
