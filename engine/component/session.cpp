// TDunorSession: the databases, the known passwords and the password search.
#include <algorithm>

#include "DunorConst.h"
#include "component/DunorDatabase.h"
#include "component/DunorSession.h"
#include "rtl/cp1251.h"
#include "table/sapphire.h"

namespace {

// Lower bound of `ansi` in the case-insensitive order of the list.
std::vector<std::string>::iterator FindPassword(std::vector<std::string>& list, const std::string& ansi) {
  return std::lower_bound(list.begin(), list.end(), ansi,
                          [](const std::string& a, const std::string& b) { return rtl::AnsiCompareText(a, b) < 0; });
}

}  // namespace

TSapphire& TDunorSession::Cipher() { return dunor::SessionCipher(); }

TDunorSession::TDunorSession() {
  // Touching the cipher first makes it outlive this session at exit.
  Cipher();
  dunor::SetPasswordSearch([this](uint8_t* block, std::string& password) { return CheckPassword(block, password); });
}

TDunorSession::~TDunorSession() {
  dunor::SetPasswordSearch(nullptr);
  // Databases belong to their owners; at the end they are closed and cut
  // loose so that their own destruction later does not reach a dead session.
  while (!databases_.empty()) {
    TDunorDatabase* database = databases_.back();
    databases_.pop_back();
    database->DetachFromSession();
  }
  for (std::string& p : passwords_) std::fill(p.begin(), p.end(), '\0');
  passwords_.clear();
  Cipher().Burn();
}

TDunorSession& DefaultSession() {
  static TDunorSession session;
  return session;
}

void TDunorSession::AddDatabase(TDunorDatabase* database) {
  if (std::find(databases_.begin(), databases_.end(), database) == databases_.end()) databases_.push_back(database);
}

void TDunorSession::RemoveDatabase(TDunorDatabase* database) {
  databases_.erase(std::remove(databases_.begin(), databases_.end(), database), databases_.end());
}

std::vector<std::string> TDunorSession::Passwords() const {
  std::vector<std::string> out;
  out.reserve(passwords_.size());
  for (const std::string& p : passwords_) out.push_back(rtl::AnsiToUtf8(p));
  return out;
}

void TDunorSession::AddPassword(const std::string& utf8) {
  if (utf8.empty()) return;
  const std::string ansi = rtl::Utf8ToAnsi(utf8);
  auto it = FindPassword(passwords_, ansi);
  if (it != passwords_.end() && rtl::AnsiCompareText(*it, ansi) == 0) return;
  passwords_.insert(it, ansi);
}

void TDunorSession::RemovePassword(const std::string& utf8) {
  const std::string ansi = rtl::Utf8ToAnsi(utf8);
  auto it = FindPassword(passwords_, ansi);
  if (it != passwords_.end() && rtl::AnsiCompareText(*it, ansi) == 0) passwords_.erase(it);
}

bool TDunorSession::AskPassword(std::string& utf8) {
  if (!OnPassword) return false;
  std::string text = utf8;
  if (!OnPassword(text)) return false;
  utf8 = std::move(text);
  return true;
}

bool TDunorSession::CheckPassword(uint8_t* block, std::string& password) {
  if (!password.empty() && dunor::TestPassword(Cipher(), block, password)) return true;
  for (const std::string& known : passwords_) {
    if (dunor::TestPassword(Cipher(), block, known)) {
      password = known;
      return true;
    }
  }
  const int tries = PasswordRetries < 1 ? 3 : PasswordRetries;
  // The first prompt shows the table's own password; each later one the
  // text entered last.
  std::string entered = rtl::AnsiToUtf8(password);
  for (int attempt = 1; attempt <= tries; ++attempt) {
    if (!AskPassword(entered)) return false;
    const std::string ansi = rtl::Utf8ToAnsi(entered);
    if (dunor::TestPassword(Cipher(), block, ansi)) {
      AddPassword(entered);
      password = ansi;
      return true;
    }
    bool retry = attempt < tries;
    if (OnBadPassword)
      OnBadPassword(entered, retry);
    else if (retry && OnShowMessage)
      OnShowMessage(DunorConst::SPasswordTryAgain);
    if (!retry) break;
  }
  return false;
}
