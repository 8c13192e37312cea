// The supply window "Поступление": the day, the ingredient taken from the
// catalogue (double click on its name, or Enter there), the quantity in
// purchase units or directly in accounting units, the price, and the sum.
// "Внести" stores the line and moves the ingredient's stock.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "calc_edit.h"
#include "date_edit.h"

class TfMain;
class TDataSet;

class TfPostDetal : public QDialog {
  Q_OBJECT

 public:
  // A new line when main.NewPost is set, else tPost's current one.
  TfPostDetal(TfMain& main, QWidget* parent = nullptr);
  ~TfPostDetal() override;

  // Fills the ingredient's fields from `cat`'s current ingredient (the
  // catalogue calls this on Enter).
  void TakeIngredient(const TDataSet& cat);

  void eNameDblClick();
  void eBazedChange();
  void eKolChange();
  void eKolfChange();
  void BitBtn1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TDateEdit* eDate;
  QLineEdit *eName, *eBazed, *eEd;
  TCalcEdit *eKolEd, *eKol, *eKolf, *ePrice;
  QLabel *cEd, *cEd1, *cEd2;  // the units after the quantities
  QLabel* lSumm;
  QPushButton *BitBtn1, *BitBtn2;

  void FormCreate();
  // The quantity in accounting units and the sum from what the fields hold.
  void Sch();
  void ShowSum();

  TfMain& main_;
};
