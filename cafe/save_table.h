// Saving a table the programs changed, with a message a cafe can act on.
//
//   SaveTable(tZal, "zal.d", "Строка заказа не добавлена.");
//
// throws, when the file cannot be written:
//   Не удалось сохранить файл «zal.d»: Cannot write file "zal.d": No space left on device.
//   Строка заказа не добавлена.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

class TDunorDataset;
class UndoLog;

// A save that failed; what() is the whole message in UTF-8.
class ESaveFailed : public std::runtime_error {
 public:
  ESaveFailed(std::string file, const std::string& message) : std::runtime_error(message), file_(std::move(file)) {}
  const std::string& File() const { return file_; }

 private:
  std::string file_;
};

// The message of a failed save: the file, the engine's reason without the
// dataset's name, and `consequence`.
std::string SaveFailedMessage(const std::string& datasetName, const std::string& file, std::string reason,
                              const std::string& consequence);

// The message of a save refused because another program replaced the file
// since this one read it: what happened and what to do, in plain words,
// with `consequence` between them.
std::string FileReplacedMessage(const std::string& file, const std::string& consequence);

// SaveToFile(file); a failure throws ESaveFailed naming the file, the
// engine's reason (without the component's name) and `consequence`: what
// the user should know about the data (where the lines are now). A file
// another program replaced gives FileReplacedMessage. A table on a hall
// goes to its server instead (hall::Hall::Save, which also writes the file
// as the local copy); there a conflict with another station throws Refusal.
void SaveTable(TDunorDataset& table, const std::string& file, const std::string& consequence);

// SaveTable's writing of the file alone, also for a table on a hall (its
// local copy), failing the same way.
void WriteTableFile(TDunorDataset& table, const std::string& file, const std::string& consequence);

// Two tables that change together, both changed in memory and their
// changes registered in `undo`: on a hall one change set, all or nothing;
// on files `first` (the one whose change alone loses nothing) and then
// `second` through SaveSecondOfTwo. Commits `undo` once both are saved.
void SaveBoth(UndoLog& undo, TDunorDataset& first, const std::string& firstFile, TDunorDataset& second,
              const std::string& secondFile, const std::string& consequence);

// Two files that change together are saved one after the other, the one
// whose change alone loses nothing first. When the second save fails, `undo`
// puts memory back and `rewriteFirst` writes the first file again as it was
// before, so that a program closed after the message has changed neither
// file: nothing is counted twice. When that rewrite fails too, the message
// adds FirstFileKeptMessage: the first file stays changed, and only a retry
// in this run (memory is as before) puts the two files together again.
void SaveSecondOfTwo(UndoLog& undo, const std::function<void()>& saveSecond, const std::function<void()>& rewriteFirst,
                     const std::string& firstFile);
std::string FirstFileKeptMessage(const std::string& firstFile);
