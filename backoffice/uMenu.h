// "Меню и калькуляции": the groups, the menu items of the selected group (the
// ones not on the menu drawn in silver) and the recipe of the selected item.
// The lists and captions follow the selected group and item however they
// were selected (a click, the keyboard, a record just stored), so a recipe
// line always goes to the item whose recipe is shown.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QToolButton>
#include <memory>

#include "db_grid.h"
#include "record_link.h"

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
  // "Удалить" over the groups and over the menu items.
  void SpeedButton2Click();
  void sDelClick();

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
  std::unique_ptr<CurrentRecordLink> followGroup_, followItem_;
};
