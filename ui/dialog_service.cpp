/*
 * Implements the Qt message boxes and the lookup that chooses between them and an installed
 * replacement service. Each box is built on the stack, parented to the active window, and run
 * modally by exec before the call returns. Its buttons get fixed object names and take their
 * captions as accessible names. Dialogs() checks rtl::Seam on every call and falls back to one
 * function-local QtDialogService.
 */
#include "dialog_service.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "password_dialog.h"

namespace {

// Over the active window so that the box stays above it; with none, the box
// is a window of its own.
QWidget* BoxParent() { return QApplication::activeWindow(); }

// The function-local static gives the title one process-wide value, built on first use. The title
// is empty until SetProgramTitle sets it.
QString& TitleStore() {
  static QString title;
  return title;
}

void NameButton(QAbstractButton* b, const char* objectName) {
  b->setObjectName(QString::fromLatin1(objectName));
  b->setAccessibleName(b->text());
}

void ShowOkBox(QMessageBox::Icon icon, const QString& title, const QString& text) {
  // The box starts with NoButton so that the buttons added next carry the program's own captions.
  QMessageBox box(icon, title, text, QMessageBox::NoButton, BoxParent());
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  NameButton(ok, "okButton");
  box.setDefaultButton(ok);
  // OK is both the default and the escape button, so Enter, Esc and closing all just dismiss the
  // box.
  box.setEscapeButton(ok);
  box.exec();
}

}  // namespace

void SetProgramTitle(const QString& title) { TitleStore() = title; }
QString ProgramTitle() { return TitleStore(); }

void QtDialogService::Message(const QString& text) { ShowOkBox(QMessageBox::NoIcon, ProgramTitle(), text); }

bool QtDialogService::Confirm(const QString& text) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Подтверждение"), text, QMessageBox::NoButton, BoxParent());
  QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
  NameButton(yes, "yesButton");
  NameButton(no, "noButton");
  box.setDefaultButton(yes);
  box.setEscapeButton(no);
  box.exec();
  // Esc and closing the box press the escape button `no`, so only "Да" returns true.
  return box.clickedButton() == yes;
}

void QtDialogService::Error(const QString& title, const QString& text) {
  ShowOkBox(QMessageBox::Critical, title, text);
}

bool QtDialogService::AskPassword(std::string& passwordUtf8) {
  PasswordDialog dialog(QString::fromStdString(passwordUtf8), BoxParent());
  if (dialog.exec() != QDialog::Accepted) return false;
  // The string is overwritten only on Accepted; any other result leaves the caller's value
  // untouched.
  passwordUtf8 = dialog.Password().toStdString();
  return true;
}

bool DialogService::AskSaveFile(const QString& title, const QString& filter, QString& path) {
  const QString chosen = QFileDialog::getSaveFileName(BoxParent(), title, path, filter);
  // An empty name means the dialog was cancelled, and `path` keeps its suggestion.
  if (chosen.isEmpty()) return false;
  path = chosen;
  return true;
}

DialogService& Dialogs() {
  static QtDialogService qtService;
  // This is read on each call, so a scoped service takes effect from the next call and ends with
  // its scope.
  DialogService* installed = rtl::Seam<DialogService>::Installed();
  return installed != nullptr ? *installed : qtService;
}
