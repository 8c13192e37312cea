#include "kitchen.h"

#include "dataset_scopes.h"
#include "save_table.h"
#include "schema.h"
#include "station_messages.h"
#include "undo_log.h"

namespace waiter {

namespace f = schema::field;

bool TracksSentLines(const TDataSet& zal) { return zal.FindField(f::kKuh) != nullptr; }

KitchenLines CountKitchenLines(const TDunorDataset& zal) {
  KitchenLines k;
  const TField& type = *zal.FieldByName(f::kType);
  const TField* kuh = zal.FindField(f::kKuh);
  for (int row = 0; row < zal.ViewCount(); ++row) {
    if (type.DisplayTextOf(zal.RowValue(row, type)) != schema::kKitchen) continue;
    ++k.kitchen;
    if (!kuh || zal.RowValue(row, *kuh).Int == 0) ++k.unsent;
  }
  return k;
}

bool LineWasSent(const TDataSet& zal) {
  const TField* kuh = zal.FindField(f::kKuh);
  return kuh && !zal.IsEmpty() && kuh->AsInteger() == 1;
}

void MarkSent(TDunorDataset& zal) {
  if (!TracksSentLines(zal)) return;
  TField* kuh = zal.FieldByName(f::kKuh);
  // The lines first: a marked line may leave a view narrowed to unsent ones.
  std::vector<TBookmark> lines;
  for (zal.First(); !zal.Eof(); zal.Next())
    if (kuh->AsInteger() != 1) lines.push_back(zal.GetBookmark());
  // Every line in reach while marking and while taking marks back.
  FilterSuspended everyLine(zal);
  std::vector<TBookmark> marked;
  UndoLog undo;  // after what its steps use: it may take them back as it ends
  undo.Add(zal, [&] {
    for (TBookmark line : marked) {
      zal.GotoBookmark(line);
      RecordEdit edit = RecordEdit::Edit(zal);
      kuh->SetAsInteger(0);
      edit.Post();
    }
  });
  for (TBookmark line : lines) {
    zal.GotoBookmark(line);
    RecordEdit edit = RecordEdit::Edit(zal);
    kuh->SetAsInteger(1);
    edit.Post();
    marked.push_back(line);
  }
  SaveTable(zal, schema::file::kZal, msg::TicketPrintedNotMarked());
  undo.Commit();
}

}  // namespace waiter
