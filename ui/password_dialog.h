// The "Login password" prompt for password-protected table files: a fixed
// 205 x 116 dialog centred on the screen, one masked edit (at most 255
// characters, shown as "*") that starts with the given text all selected,
// "OK" (Enter) and "Cancel" (Esc). Normally reached through
// Dialogs().AskPassword().
//
//   PasswordDialog d(QStringLiteral("last try"));
//   if (d.exec() == QDialog::Accepted) use(d.Password());
//
// Object names for tests: "passwordLabel", "passwordEdit", "okButton",
// "cancelButton".
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class PasswordDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit PasswordDialog(const QString& initial, QWidget* parent = nullptr);

  // The edit's text; meaningful after the dialog was accepted.
  QString Password() const;

 private:
  QLabel* label_;
  QLineEdit* edit_;
  QPushButton* ok_;
  QPushButton* cancel_;
};
