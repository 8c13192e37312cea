// The ingredient catalogue "Каталог ингридиентов": a list with a search as
// the manager types, and the picker of the recipe (CatMode 1: Enter opens
// the recipe line editor, the catalogue stays open) and of the supply
// window (CatMode 2: Enter takes the ingredient there and closes).
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QToolButton>

#include "db_grid.h"

class TfMain;

class TfCat : public QDialog {
  Q_OBJECT

 public:
  explicit TfCat(TfMain& main, QWidget* parent = nullptr);

  void eFindChange();
  void sAddClick();
  void RxDBGrid1DblClick();
  // "Удалить": asks, then deletes the current record.
  void sDelClick();
  // Enter on the current ingredient.
  void RxDBGrid1KeyPress(int key, const QString& text);

 private:
  QToolButton *sAdd, *sDel;
  QLineEdit* eFind;
  TDBGrid* RxDBGrid1;

  void EditIngredient(bool isNew);

  TfMain& main_;
};
