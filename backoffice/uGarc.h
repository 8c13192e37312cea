// The waiters directory "Официанты": the waiters' names (the codes are not
// listed), with the editor for a new or the double-clicked waiter.
#pragma once

#include <QDialog>
#include <QToolButton>

#include "db_grid.h"

class TfMain;

class TfGarc : public QDialog {
  Q_OBJECT

 public:
  explicit TfGarc(TfMain& main);

  void sAddClick();
  void RxDBGrid1DblClick();
  // "Удалить": asks, then deletes the current record.
  void sDelClick();

 private:
  QToolButton *sAdd, *sDel;
  TDBGrid* RxDBGrid1;

  void EditWaiter(bool isNew);

  TfMain& main_;
};
