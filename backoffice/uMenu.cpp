/*
 * Builds the menu window as three columns: groups, the menu items of a group and the recipe lines
 * of an item. Each column is a list pane with add and delete buttons and a grid bound to a data
 * source held by TfMain. Choosing a group refreshes the item list, its caption and then the
 * recipe. Choosing an item refreshes only the recipe. Editors and the catalogue open modally and
 * read their mode from flags on TfMain (NewGroup, NewMenu, CatMode), which are set just before
 * each one is constructed. Deletions first refuse an empty table, then run their checks, ask for
 * confirmation and only then delete.
 */
#include "uMenu.h"

#include <QHBoxLayout>

#include "deletion.h"
#include "dialog_service.h"
#include "form_parts.h"
#include "handler.h"
#include "office_messages.h"
#include "record_store.h"
#include "refusal.h"
#include "schema.h"
#include "uCat.h"
#include "uGroup.h"
#include "uMain.h"
#include "uMenuDetal.h"

// FormCreate fills the captions once at the start. The two links are made last, after the boxes
// their callbacks retitle exist. They rerun the same refreshes whenever the current record of
// sGroup or sMenu moves, however it moved.
TfMenu::TfMenu(TfMain& main) : QDialog(&main, kCloseButtonOnly), main_(main) {
  setObjectName("fMenu");
  setWindowTitle(QStringLiteral("Меню и калькуляции"));
  resize(923, 521);
  auto* columns = new QHBoxLayout(this);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(2);

  auto* groups = new QWidget(this);
  groups->setObjectName("Panel1");
  groups->setFixedWidth(201);
  const ListPane groupList =
      AddListPane(groups, {"ToolBar1", "SpeedButton1", "SpeedButton2", "RxDBGrid2"}, QStringLiteral("Группы"),
                  {{"Name", QStringLiteral("Наименование"), 158}}, &main_.sGroup);
  SpeedButton1 = groupList.add;
  SpeedButton2 = groupList.del;
  RxDBGrid2 = groupList.grid;

  MenuBox = new QGroupBox(QStringLiteral("Меню"), this);
  MenuBox->setObjectName("MenuBox");
  MenuBox->setFixedWidth(368);
  const ListPane itemList =
      AddListPane(MenuBox, {"ToolBar2", "sAdd", "sDel", "RxDBGrid1"}, QStringLiteral("Меню"),
                  {{"Name", QStringLiteral("Наименование"), 280}, {"Price", QStringLiteral("Цена"), 43}}, &main_.sMenu);
  sAdd = itemList.add;
  sDel = itemList.del;
  RxDBGrid1 = itemList.grid;
  // Items that are not on the menu are drawn in silver.
  RxDBGrid1->OnGetCellParams = [this](CellParams& p) {
    if (RxDBGrid1->RowValue(p.Row, schema::field::kInMenu).Int == 0) p.Foreground = QColor(0xC0, 0xC0, 0xC0);
  };

  CalcBox = new QGroupBox(QStringLiteral("Калькуляция"), this);
  CalcBox->setObjectName("CalcBox");
  const ListPane recipe =
      AddListPane(CalcBox, {"ToolBar3", "SpeedButton3", "SpeedButton4", "RxDBGrid3"}, QStringLiteral("Калькуляция"),
                  {{"Name", QStringLiteral("Ингридиент"), 236},
                   {"Kol", QStringLiteral("К-во"), 31},
                   {"Ed", QStringLiteral("Ед."), 29}},
                  &main_.sCalc);
  SpeedButton3 = recipe.add;
  SpeedButton4 = recipe.del;
  RxDBGrid3 = recipe.grid;

  columns->addWidget(groups);
  columns->addWidget(MenuBox);
  // The group column is fixed at 201 and the menu column at 368, so only the recipe box, with
  // stretch 1, takes any width the window gains or loses.
  columns->addWidget(CalcBox, 1);

  RxDBGrid2->OnCellClick = [this](TField*) { RxDBGrid2CellClick(); };
  RxDBGrid1->OnCellClick = [this](TField*) { RxDBGrid1CellClick(); };
  groupList.Connect(
      this, [this] { SpeedButton1Click(); }, [this] { SpeedButton2Click(); }, [this] { RxDBGrid2DblClick(); });
  itemList.Connect(
      this, [this] { sAddClick(); }, [this] { sDelClick(); }, [this] { RxDBGrid1DblClick(); });
  recipe.Connect(
      this, [this] { SpeedButton3Click(); }, [this] { SpeedButton4Click(); }, [this] { RxDBGrid1DblClick(); });
  FormCreate();
  followGroup_ = std::make_unique<CurrentRecordLink>(&main_.sGroup, [this] { RefreshLists(); });
  followItem_ = std::make_unique<CurrentRecordLink>(&main_.sMenu, [this] { ShowRecipe(); });
}

void TfMenu::FormCreate() { RefreshLists(); }

// The recipe is refreshed here as well, because a new group list puts a different menu item under
// the cursor.
void TfMenu::RefreshLists() {
  // tMenu is re-filtered before its caption is built, so the title names tGroup's current group.
  main_.tMenu.SetFiltered(true);
  MenuBox->setTitle(QStringLiteral("Меню (%1)")
                        .arg(QString::fromStdString(main_.tGroup.FieldByName(schema::field::kName)->AsString())));
  ShowRecipe();
}

void TfMenu::ShowRecipe() {
  // Same order for the recipe: tCalc is re-filtered first, and the caption then names tMenu's
  // current item.
  main_.tCalc.SetFiltered(true);
  CalcBox->setTitle(QStringLiteral("Ингридиенты (%1)")
                        .arg(QString::fromStdString(main_.tMenu.FieldByName(schema::field::kName)->AsString())));
}

void TfMenu::RxDBGrid2CellClick() { RefreshLists(); }

void TfMenu::RxDBGrid1CellClick() { ShowRecipe(); }

void TfMenu::EditGroup(bool isNew) {
  // An empty list has no group to edit: the editor makes a new one.
  main_.NewGroup = isNew || main_.tGroup.IsEmpty();
  TfGroup editor(main_);
  editor.exec();
}

void TfMenu::EditItem(bool isNew) {
  // Same rule as for groups: with no items, a double click opens the editor for a new item.
  main_.NewMenu = isNew || main_.tMenu.IsEmpty();
  TfMenuDetal editor(main_);
  editor.exec();
}

void TfMenu::SpeedButton1Click() { EditGroup(true); }
void TfMenu::RxDBGrid2DblClick() { EditGroup(false); }
void TfMenu::sAddClick() { EditItem(true); }
void TfMenu::RxDBGrid1DblClick() { EditItem(false); }

void TfMenu::SpeedButton3Click() {
  // A blank item name refuses the click, for example when the group has no items, so no recipe
  // line is started without an item. CatMode is set to 1 here, where the supply window uses 2,
  // before the catalogue is built.
  if (main_.tMenu.FieldByName(schema::field::kName)->AsString().empty()) throw Refusal(office::msg::NoMenuItemChosen());
  main_.CatMode = 1;
  TfCat catalogue(main_);
  catalogue.exec();
}

void TfMenu::SpeedButton2Click() {
  TDunorTable& group = main_.tGroup;
  if (group.IsEmpty()) throw Refusal(office::msg::NothingToDelete());
  // The name is read before anything changes, so the confirmation names the record that will go.
  const std::string name = group.FieldByName(schema::field::kName)->AsString();
  // The check runs before the question, so a group that may not go is refused without asking.
  office::CheckGroupDeletable(group, main_.tMenu);
  if (!Dialogs().Confirm(QString::fromStdString(office::msg::ConfirmDeleteGroup(name)))) return;
  DeleteRecord(group, schema::file::kGroup, office::msg::GroupNotDeleted());
}

void TfMenu::sDelClick() {
  TDunorTable& menu = main_.tMenu;
  if (menu.IsEmpty()) throw Refusal(office::msg::NothingToDelete());
  const std::string name = menu.FieldByName(schema::field::kName)->AsString();
  // The station writes these files while the back office runs: read them now.
  office::CheckItemDeletable(menu, schema::file::kZal, schema::file::kSmena);
  if (!Dialogs().Confirm(QString::fromStdString(office::msg::ConfirmDeleteItem(name)))) return;
  // tCalc is passed along with tMenu to the deletion.
  office::DeleteMenuItem(menu, main_.tCalc);
}

void TfMenu::SpeedButton4Click() {
  if (!Dialogs().Confirm(QString::fromStdString(office::msg::ConfirmDeleteIngredient()))) return;
  DeleteRecord(main_.tCalc, schema::file::kCalc, office::msg::RecipeLineNotDeleted());
}
