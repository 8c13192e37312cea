// The supplies journal "Журнал поступлений": every supply line, with the
// supply window for a new line or the double-clicked one.
#pragma once

#include <QDialog>
#include <QToolButton>

#include "db_grid.h"

class TfMain;

class TfPost : public QDialog {
  Q_OBJECT

 public:
  explicit TfPost(TfMain& main);

  void sAddClick();
  void RxDBGrid1DblClick();
  // "Удалить": asks, then deletes the current record.
  void sDelClick();

 private:
  QToolButton *sAdd, *sDel;
  TDBGrid* RxDBGrid1;

  void EditLine(bool isNew);

  TfMain& main_;
};
