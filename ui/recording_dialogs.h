// A dialog service for tests: shows nothing, records every message, question
// and prompt in order, and answers questions and prompts from a queue that the
// test fills beforehand.
//
//   RecordingDialogService rec;
//   ScopedDialogService use(rec);
//   rec.Answer(true);                 // the next Confirm says "Да"
//   rec.AnswerPassword("secret");     // the next prompt gets "secret" and OK
//   rec.AnswerFile("/tmp/x.csv");     // the next save dialog chooses that file
//   ...
//   QCOMPARE(rec.Texts(DialogKind::Confirm), QStringList{"Удалить строку ?"});
//   QCOMPARE(rec.Unanswered(), 0);
#pragma once

#include <deque>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "dialog_service.h"

struct ShownDialog {
  DialogKind kind;
  QString title;  // the error box's title; empty for the other kinds
  QString text;   // for a prompt: the text it started with
  bool answered;  // false for a question or prompt that found no fitting answer
};

class RecordingDialogService final : public DialogService {
 public:
  // Queue answers; Confirm and AskPassword each take the next one.
  void Answer(bool yes);
  void AnswerPassword(std::string passwordUtf8);
  void CancelPassword();
  void AnswerFile(QString path);
  void CancelFile();

  void Message(const QString& text) override;
  bool Confirm(const QString& text) override;
  void Error(const QString& title, const QString& text) override;
  bool AskPassword(std::string& passwordUtf8) override;
  // Records the dialog's title in `title` and the suggested path as its text.
  bool AskSaveFile(const QString& title, const QString& filter, QString& path) override;

  const std::vector<ShownDialog>& Shown() const { return shown_; }
  // The texts shown of one kind, in order.
  QStringList Texts(DialogKind kind) const;
  // Questions and prompts that met an empty queue or an answer of the other
  // kind (a password for a question or the reverse). They were answered
  // "Нет" / "Cancel", and the mismatched answer was used up.
  int Unanswered() const;
  int PendingAnswers() const { return static_cast<int>(answers_.size()); }
  // Forgets what was shown and drops the queued answers.
  void Clear();

 private:
  struct QueuedAnswer {
    enum { kYes, kNo, kPassword, kCancel, kFile, kFileCancel } what;
    std::string password;  // or the file's path
  };
  bool Next(QueuedAnswer& answer);

  std::deque<QueuedAnswer> answers_;
  std::vector<ShownDialog> shown_;
};
