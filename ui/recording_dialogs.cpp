/*
 * Keeps a queue of answers the test fills and a list of each dialog asked for. Each question or
 * prompt takes the front answer whatever its kind and records whether it fit. A missing or
 * mismatched answer acts as "Нет" or Cancel. Messages and errors take no answer and are always
 * recorded as answered.
 */
#include "recording_dialogs.h"

#include <utility>

void RecordingDialogService::Answer(bool yes) {
  answers_.push_back({yes ? QueuedAnswer::kYes : QueuedAnswer::kNo, {}});
}

void RecordingDialogService::AnswerPassword(std::string passwordUtf8) {
  answers_.push_back({QueuedAnswer::kPassword, std::move(passwordUtf8)});
}

void RecordingDialogService::CancelPassword() { answers_.push_back({QueuedAnswer::kCancel, {}}); }

// toStdString gives UTF-8, which AskSaveFile turns back with fromStdString.
void RecordingDialogService::AnswerFile(QString path) { answers_.push_back({QueuedAnswer::kFile, path.toStdString()}); }

void RecordingDialogService::CancelFile() { answers_.push_back({QueuedAnswer::kFileCancel, {}}); }

bool RecordingDialogService::Next(QueuedAnswer& answer) {
  if (answers_.empty()) return false;
  answer = std::move(answers_.front());
  answers_.pop_front();
  return true;
}

void RecordingDialogService::Message(const QString& text) { shown_.push_back({DialogKind::Message, {}, text, true}); }

bool RecordingDialogService::Confirm(const QString& text) {
  QueuedAnswer a;
  const bool got = Next(a);
  // A mismatched answer is still used up: queuing AnswerPassword and then calling Confirm returns
  // false, records the question as unanswered, and drops the password.
  const bool fits = got && (a.what == QueuedAnswer::kYes || a.what == QueuedAnswer::kNo);
  shown_.push_back({DialogKind::Confirm, {}, text, fits});
  return fits && a.what == QueuedAnswer::kYes;
}

void RecordingDialogService::Error(const QString& title, const QString& text) {
  shown_.push_back({DialogKind::Error, title, text, true});
}

bool RecordingDialogService::AskPassword(std::string& passwordUtf8) {
  QueuedAnswer a;
  const bool got = Next(a);
  const bool fits = got && (a.what == QueuedAnswer::kPassword || a.what == QueuedAnswer::kCancel);
  // The recorded text is the password the prompt started with, before the answer overwrites it.
  shown_.push_back({DialogKind::Password, {}, QString::fromStdString(passwordUtf8), fits});
  if (!fits || a.what == QueuedAnswer::kCancel) return false;
  passwordUtf8 = std::move(a.password);
  return true;
}

bool RecordingDialogService::AskSaveFile(const QString& title, const QString&, QString& path) {
  QueuedAnswer a;
  const bool got = Next(a);
  const bool fits = got && (a.what == QueuedAnswer::kFile || a.what == QueuedAnswer::kFileCancel);
  shown_.push_back({DialogKind::SaveFile, title, path, fits});
  if (!fits || a.what == QueuedAnswer::kFileCancel) return false;
  // A file answer keeps its path in the password field.
  path = QString::fromStdString(a.password);
  return true;
}

QStringList RecordingDialogService::Texts(DialogKind kind) const {
  QStringList out;
  for (const ShownDialog& d : shown_)
    if (d.kind == kind) out << d.text;
  return out;
}

int RecordingDialogService::Unanswered() const {
  int n = 0;
  for (const ShownDialog& d : shown_)
    if (!d.answered) ++n;
  return n;
}

void RecordingDialogService::Clear() {
  // Clearing the queue too keeps answers left over from one part of a test from answering the
  // next.
  shown_.clear();
  answers_.clear();
}
