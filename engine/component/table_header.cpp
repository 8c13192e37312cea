// A table opened on its file's header alone (DunorFile.h).
#include <vector>

#include "DunorConst.h"
#include "DunorFile.h"
#include "DunorTbl.h"
#include "table/table_file.h"

int32_t dunor::OpenTableHeader(TDunorTable& table, rtl::FileIdentity& identity) {
  const std::string& file = table.TableName();
  std::string head;
  int32_t records = 0;
  if (!ReadHeaderImage(file, head, records, identity)) table.DatabaseError(DunorConst::ErrorOpeningFile(file));
  // Read as a table of no records: the reader checks the header and the
  // fields exactly as it would for the whole file.
  rtl::TMemoryStream stream(std::vector<uint8_t>(head.begin(), head.end()));
  const TDunorLoadMode mode = table.LoadMode();
  table.SetLoadMode(lmStream);
  table.LoadingStream = &stream;
  try {
    table.Open();
  } catch (...) {
    table.LoadingStream = nullptr;
    table.SetLoadMode(mode);
    throw;
  }
  table.LoadingStream = nullptr;
  return records;
}
