/*
 * Routes the default session's password requests and messages to Dialogs(), so the current dialog
 * service answers them.
 */
#include "session_prompt.h"

#include "DunorTbl.h"
#include "dialog_service.h"

void InstallPasswordPrompt() {
  TDunorSession& session = DefaultSession();
  session.OnPassword = [](std::string& password) { return Dialogs().AskPassword(password); };
  session.OnShowMessage = [](const std::string& text) { Dialogs().Message(QString::fromStdString(text)); };
}
