// The order-line entry window: a search over the menu as the waiter types,
// the number of portions and "Внести", which stores a line for the current
// table at once. It stays open for as many lines as the waiter enters;
// however it closes, the menu shows every item again.
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "db_grid.h"
#include "spin_edit.h"

class TfMain;

class TfZakazDetal : public QDialog {
  Q_OBJECT

 public:
  // `tableWindow` is the window it opens over; it is placed 200 pixels to
  // the right of that window's left edge.
  TfZakazDetal(TfMain& main, QWidget* tableWindow);

  void efNameChange();
  void BitBtn1Click();
  void BitBtn2Click();

  void done(int result) override;

 signals:
  // After each line stored.
  void LineEntered();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* efName;
  TDBGrid* RxDBGrid1;
  TSpinEdit* eKol;
  QPushButton* BitBtn1;  // "Внести"
  QPushButton* BitBtn2;  // "Закрыть"

  void FormCreate();

  TfMain& main_;
  QWidget* tableWindow_;
  bool placed_ = false;
};
