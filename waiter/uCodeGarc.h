// The code prompt: one field in which a waiter types a personal code and
// presses Enter. Closing the prompt with its close button (or Esc) signs
// nobody in.
//
//   TfCodeGarc prompt(this);
//   if (prompt.exec() == QDialog::Accepted) code = prompt.Code();
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <string>

class TfCodeGarc : public QDialog {
  Q_OBJECT

 public:
  explicit TfCodeGarc(QWidget* parent = nullptr);

  // The text of the field when Enter was pressed (UTF-8).
  const std::string& Code() const { return code_; }

 private:
  QLineEdit* eCode;

  void eCodeKeyPress();

  std::string code_;
};
