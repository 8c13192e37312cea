#include "save_table.h"

#include "DunorTbl.h"

void SaveTable(TDunorDataset& table, const std::string& file, const std::string& consequence) {
  try {
    table.SaveToFile(file);
  } catch (const EDatabaseError& e) {
    std::string reason = e.what();
    const std::string prefix = table.Name + ": ";
    if (!table.Name.empty() && reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
    std::string message = "Не удалось сохранить файл «" + file + "»: " + reason;
    if (!message.empty() && message.back() != '.') message += '.';
    if (!consequence.empty()) message += "\n" + consequence;
    throw ESaveFailed(file, message);
  }
}
