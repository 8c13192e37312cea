// "Меню и калькуляции": the groups, the menu items of the clicked group (the
// ones not on the menu drawn in silver) and the recipe of the clicked item.
// Only a click on a cell brings the lists and captions up to date; moving
// with the keyboard changes the current record alone.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QToolButton>

#include "db_grid.h"

class TfMain;

class TfMenu : public QDialog {
  Q_OBJECT

 public:
  explicit TfMenu(TfMain& main);

  void RxDBGrid2CellClick();
  void RxDBGrid1CellClick();
  void SpeedButton1Click();
  void RxDBGrid2DblClick();
  void sAddClick();
  void RxDBGrid1DblClick();
  void SpeedButton3Click();
  void SpeedButton4Click();

 private:
  QToolButton *SpeedButton1, *SpeedButton2;  // over the groups
  QToolButton *sAdd, *sDel;                  // over the menu items
  QToolButton *SpeedButton3, *SpeedButton4;  // over the recipe
  TDBGrid *RxDBGrid2, *RxDBGrid1, *RxDBGrid3;
  QGroupBox *MenuBox, *CalcBox;

  void FormCreate();
  // The items of the current group, its caption, then the recipe.
  void RefreshLists();
  void ShowRecipe();
  void EditGroup(bool isNew);
  void EditItem(bool isNew);

  TfMain& main_;
};
