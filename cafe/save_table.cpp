/*
 * Writes a table to its file, or through its hall when the table is on one, and turns engine
 * errors into ESaveFailed with a UTF-8 message ending in the caller's consequence. SaveBoth saves
 * two tables in order. When the second save fails, SaveSecondOfTwo rolls memory back, then
 * rewrites the first file from it and rethrows.
 */
#include "save_table.h"

#include "DunorTbl.h"
#include "hall.h"
#include "undo_log.h"

std::string SaveFailedMessage(const std::string& datasetName, const std::string& file, std::string reason,
                              const std::string& consequence) {
  const std::string prefix = datasetName + ": ";
  // Strips a leading "name: " only when the dataset has a name; for example, reason "tZal: Disk
  // full" becomes "Disk full".
  if (!datasetName.empty() && reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
  std::string message = "Не удалось сохранить файл «" + file + "»: " + reason;
  if (message.back() != '.') message += '.';
  if (!consequence.empty()) message += "\n" + consequence;
  return message;
}

std::string FileReplacedMessage(const std::string& file, const std::string& consequence) {
  std::string message = "Файл «" + file +
                        "» не сохранён: пока программа работала, его заменила другая программа. "
                        "Чтобы не стереть её данные, файл оставлен как есть.";
  if (!consequence.empty()) message += "\n" + consequence;
  return message + "\nЗакройте программу и запустите её снова: она прочитает файл заново. Затем повторите.";
}

void SaveTable(TDunorDataset& table, const std::string& file, const std::string& consequence) {
  if (hall::Hall* hall = hall::Hall::Of(table)) return hall->Save({&table}, consequence);
  WriteTableFile(table, file, consequence);
}

void WriteTableFile(TDunorDataset& table, const std::string& file, const std::string& consequence) {
  // The replaced-file case is caught first, so it gets its own message rather than the general
  // one.
  try {
    table.SaveToFile(file);
  } catch (const dunor::EFileReplaced&) {
    throw ESaveFailed(file, FileReplacedMessage(file, consequence));
  } catch (const EDatabaseError& e) {
    throw ESaveFailed(file, SaveFailedMessage(table.Name, file, e.what(), consequence));
  }
}

std::string FirstFileKeptMessage(const std::string& firstFile) {
  return "Файл «" + firstFile +
         "» уже сохранён с этими изменениями, и вернуть его прежним не удалось. "
         "Повторите, не закрывая программу.";
}

void SaveSecondOfTwo(UndoLog& undo, const std::function<void()>& saveSecond, const std::function<void()>& rewriteFirst,
                     const std::string& firstFile) {
  try {
    saveSecond();
  } catch (const ESaveFailed& e) {
    // Memory is rolled back before the first file is rewritten, so rewriteFirst writes the earlier
    // contents.
    undo.Rollback();
    try {
      rewriteFirst();
    } catch (...) {
      // Keeps the second save's message and adds FirstFileKeptMessage; when the rewrite succeeds,
      // the original ESaveFailed is rethrown instead.
      throw ESaveFailed(e.File(), std::string(e.what()) + "\n" + FirstFileKeptMessage(firstFile));
    }
    throw;
  }
}

void SaveBoth(UndoLog& undo, TDunorDataset& first, const std::string& firstFile, TDunorDataset& second,
              const std::string& secondFile, const std::string& consequence) {
  if (hall::Hall* hall = hall::Hall::Of(first)) {
    hall->Save({&first, &second}, consequence);
    // Commits only after the hall's save returns; a throw leaves undo uncommitted.
    undo.Commit();
    return;
  }
  SaveTable(first, firstFile, consequence);
  SaveSecondOfTwo(
      undo, [&] { SaveTable(second, secondFile, consequence); }, [&] { SaveTable(first, firstFile, consequence); },
      firstFile);
  undo.Commit();
}
