/*
 * Catalogue window over main.tCat: a grid bound to sCat, a search box that narrows it, and add,
 * delete and double-click handlers that open the ingredient editor. The search text lives in
 * main.CatFind, where tCat's filter reads it, so the text survives reopening the window.
 * main.CatMode decides what Enter does. In mode 1 the recipe line editor opens on the current
 * ingredient and the catalogue stays open. In mode 2 the ingredient is handed to the open supply
 * window and the catalogue closes.
 */
#include "uCat.h"

#include "deletion.h"
#include "dialog_service.h"
#include "form_parts.h"
#include "handler.h"
#include "office_messages.h"
#include "record_store.h"
#include "refusal.h"
#include "schema.h"
#include "uCalcDetal.h"
#include "uCatDetal.h"
#include "uMain.h"
#include "uPostDetal.h"

TfCat::TfCat(TfMain& main, QWidget* parent) : QDialog(parent ? parent : &main, kCloseButtonOnly), main_(main) {
  setObjectName("fCat");
  setWindowTitle(QStringLiteral("Каталог ингридиентов"));
  resize(497, 507);
  const ListPane list = AddListPane(this, {"ToolBar1", "sAdd", "sDel", "RxDBGrid1"}, QStringLiteral("Каталог"),
                                    {{"Name", QStringLiteral("Наименование"), 185},
                                     {"Ed", QStringLiteral("Ед."), 50},
                                     {"Kol", QStringLiteral("Объем/Вес"), 0},
                                     {"Bazed", QStringLiteral("Баз. ед."), 43},
                                     {"Price", QStringLiteral("Цена"), 46},
                                     {"Ost", QStringLiteral("Ост."), 57}},
                                    &main_.sCat);
  sAdd = list.add;
  sDel = list.del;
  RxDBGrid1 = list.grid;
  list.bar->setFixedHeight(29);
  list.bar->addSeparator();
  eFind = new QLineEdit(list.bar);
  eFind->setObjectName("eFind");
  eFind->setFixedSize(121, 21);
  eFind->setAccessibleName(QStringLiteral("Поиск"));
  list.bar->addWidget(eFind);
  // The list is still narrowed by the last search: show it, without
  // searching again.
  eFind->setText(QString::fromStdString(main_.CatFind));
  list.bar->addSeparator();

  connect(eFind, &QLineEdit::textChanged, this, Guarded([this] { eFindChange(); }));
  // From the search, Enter picks the ingredient the list has current, and
  // Tab goes on to the list.
  connect(eFind, &QLineEdit::returnPressed, this,
          Guarded([this] { RxDBGrid1KeyPress(Qt::Key_Return, QStringLiteral("\r")); }));
  setTabOrder(eFind, RxDBGrid1);
  list.Connect(
      this, [this] { sAddClick(); }, [this] { sDelClick(); }, [this] { RxDBGrid1DblClick(); });
  RxDBGrid1->OnKeyPress = [this](int key, const QString& text) { RxDBGrid1KeyPress(key, text); };
  // A picker is used from the keyboard: the list first, Enter to choose.
  if (main_.CatMode == 1 || main_.CatMode == 2)
    RxDBGrid1->setFocus();
  else
    eFind->setFocus();
}

void TfCat::eFindChange() {
  main_.CatFind = eFind->text().toStdString();
  // CatFind is stored first because the filter reads it. Setting Filtered again makes the table
  // apply the filter with the new text.
  main_.tCat.SetFiltered(true);
}

void TfCat::EditIngredient(bool isNew) {
  // An empty list has no ingredient to edit: the editor makes a new one.
  main_.NewCat = isNew || main_.tCat.IsEmpty();
  // NewCat is set before the editor is built because its constructor reads it.
  TfCatDetal editor(main_, this);
  editor.exec();
}

void TfCat::sAddClick() { EditIngredient(true); }
void TfCat::RxDBGrid1DblClick() { EditIngredient(false); }

void TfCat::sDelClick() {
  TDunorTable& cat = main_.tCat;
  // Thrown as a Refusal, so nothing below runs on an empty catalogue.
  if (cat.IsEmpty()) throw Refusal(office::msg::NothingToDelete());
  // The check against recipe lines and menu items comes before the question. The manager is not
  // asked about an ingredient the check stops.
  office::CheckIngredientDeletable(cat, main_.tCalc, main_.tMenu);
  // The name is read before deleting so the question can show it.
  const std::string name = cat.FieldByName(schema::field::kName)->AsString();
  if (!Dialogs().Confirm(QString::fromStdString(office::msg::ConfirmDeleteCatalogueIngredient(name)))) return;
  DeleteRecord(cat, schema::file::kCat, office::msg::IngredientNotDeleted());
}

void TfCat::RxDBGrid1KeyPress(int, const QString& text) {
  // Only the text "\r" counts and the key code is ignored, so the grid and the search box arrive
  // here alike. On an empty list nothing happens.
  if (text != QStringLiteral("\r") || main_.tCat.IsEmpty()) return;
  if (main_.CatMode == 1) {
    TfCalcDetal editor(main_, this);
    editor.exec();
  } else if (main_.CatMode == 2 && main_.fPostDetal) {
    main_.PostCat = main_.tCat.FieldByName(schema::field::kCatId)->AsInteger();
    main_.fPostDetal->TakeIngredient(main_.tCat);
    // Only mode 2 closes the catalogue; in mode 1 control comes back here when the recipe editor
    // closes.
    accept();
  }
}
