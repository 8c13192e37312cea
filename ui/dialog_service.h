// Every message, question and prompt the programs show goes through one
// process-wide dialog service, so that tests can answer the questions and read
// every message instead of facing a modal window.
//
//   if (!Dialogs().Confirm("Удалить строку ?")) return;
//   Dialogs().Message("Программа уже запущена");
//
//   RecordingDialogService rec;            // in a test
//   ScopedDialogService use(rec);
//   rec.Answer(true);
//   ... click ...; rec.Shown()[0].text == "Удалить строку ?"
//
// All calls are made on the user-interface thread.
#pragma once

#include <string>

#include <QString>

#include "rtl/seam.h"

enum class DialogKind { Message, Confirm, Error, Password, SaveFile };

class DialogService {
 public:
  virtual ~DialogService() = default;

  // A plain message box with an "OK" button; returns when it is closed.
  virtual void Message(const QString& text) = 0;

  // A question with the buttons "Да" and "Нет". True only for "Да"; closing
  // the box or Esc count as "Нет".
  virtual bool Confirm(const QString& text) = 0;

  // The error box: an error icon, the caption `title`, the text as given.
  virtual void Error(const QString& title, const QString& text) = 0;

  // The "Login password" prompt, starting with `passwordUtf8` all selected.
  // True with the entered text in `passwordUtf8` on "OK"; false on "Cancel",
  // Esc or closing, and `passwordUtf8` is then unchanged.
  virtual bool AskPassword(std::string& passwordUtf8) = 0;

  // The dialog that asks where to save a file: the caption `title`, the
  // files `filter` shows ("CSV (*.csv)"), starting with `path` (a suggested
  // name). True with the chosen absolute path in `path`; false on "Cancel",
  // and `path` is then unchanged. The Qt file dialog unless overridden.
  virtual bool AskSaveFile(const QString& title, const QString& filter, QString& path);
};

// The real service: modal Qt message boxes over the active window, captioned
// with ProgramTitle() (a confirmation with "Подтверждение").
class QtDialogService final : public DialogService {
 public:
  void Message(const QString& text) override;
  bool Confirm(const QString& text) override;
  void Error(const QString& title, const QString& text) override;
  bool AskPassword(std::string& passwordUtf8) override;
};

// The caption of the program's message and error boxes (the main window's
// caption). Kept apart from Qt's application display name, which Qt would
// append to the title of every window.
void SetProgramTitle(const QString& title);
QString ProgramTitle();

// The service in force: the one installed last, else a QtDialogService.
DialogService& Dialogs();

// Installs a service for its lifetime and then puts back the previous one:
// the house's one seam for process-wide services (rtl/seam.h).
using ScopedDialogService = rtl::Seam<DialogService>::Scoped;
