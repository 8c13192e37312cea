/*
 * Edits one menu item in a grid layout: its name, price and a check box for being on the menu. The
 * constructor either loads tMenu's current record or, for a new item, reserves the next id. Either
 * way the id is kept in main_.CurMenuId until the item is stored. Storing reads and validates the
 * fields, works out the item's group and type, writes one tMenu record and closes the dialog.
 */
#include "uMenuDetal.h"

#include <QGridLayout>

#include "directory.h"
#include "form_parts.h"
#include "form_values.h"
#include "handler.h"
#include "office_messages.h"
#include "record_store.h"
#include "schema.h"
#include "uMain.h"

TfMenuDetal::TfMenuDetal(TfMain& main) : QDialog(&main, kCloseButtonOnly), main_(main) {
  setObjectName("fMenuDetal");
  setWindowTitle(QStringLiteral("Строка меню"));
  resize(371, 123);
  auto* grid = new QGridLayout(this);
  eName = new QLineEdit(this);
  eName->setObjectName("eName");
  eName->setMinimumWidth(249);
  ePrice = new TCalcEdit(this);
  ePrice->setObjectName("ePrice");
  ePrice->setFixedWidth(121);
  InMenu = new QCheckBox(QStringLiteral("Включить в меню"), this);
  InMenu->setObjectName("InMenu");
  InMenu->setAccessibleName(InMenu->text());
  // Empty rectangles are passed because the grid layout places both buttons.
  std::tie(BitBtn1, BitBtn2) = StoreAndClose(this, {}, {});
  grid->addWidget(Caption(this, QStringLiteral("Наименование"), {}, eName), 0, 0);
  grid->addWidget(eName, 0, 1, 1, 3);
  grid->addWidget(Caption(this, QStringLiteral("Цена"), {}, ePrice), 1, 0);
  grid->addWidget(ePrice, 1, 1);
  grid->addWidget(InMenu, 1, 2, 1, 2);
  grid->addWidget(BitBtn1, 2, 2);
  grid->addWidget(BitBtn2, 2, 3);
  grid->setColumnStretch(1, 1);
  connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));

  TDunorTable& menu = main_.tMenu;
  if (main_.NewMenu) {
    // The id is taken when the editor opens. The same CurMenuId is written on store.
    main_.CurMenuId = NextId(menu, schema::field::kMenuId);
  } else {
    eName->setText(QString::fromStdString(menu.FieldByName(schema::field::kName)->AsString()));
    ePrice->SetValue(menu.FieldByName(schema::field::kPrice)->AsFloat());
    // Only a stored value of exactly 1 ticks the box. On store, the box writes back 1 or 0, so any
    // other stored value becomes 0.
    InMenu->setChecked(menu.FieldByName(schema::field::kInMenu)->AsInteger() == 1);
    main_.CurMenuId = menu.FieldByName(schema::field::kMenuId)->AsInteger();
  }
  eName->setFocus();
}

void TfMenuDetal::BitBtn1Click() {
  namespace f = schema::field;
  TDunorTable& menu = main_.tMenu;
  const std::string name = TextIn(eName, *menu.FieldByName(f::kName), true);
  const double price = NumberIn(ePrice, office::kPriceRange);
  // A new item passes group 0 and an empty type. An edited item passes its own grp and type, which
  // GroupForItem receives together with tGroup.
  const office::ItemGroup group =
      office::GroupForItem(main_.tGroup, main_.NewMenu, main_.NewMenu ? 0 : menu.FieldByName(f::kGrp)->AsInteger(),
                           main_.NewMenu ? std::string() : menu.FieldByName(f::kType)->AsString());
  StoreRecord(menu, main_.NewMenu,
              {{f::kName, name},
               {f::kType, group.type},
               {f::kGrp, group.grp},
               {f::kPrice, price},
               {f::kInMenu, InMenu->isChecked() ? 1 : 0},
               {f::kMenuId, main_.CurMenuId}},
              schema::file::kMenu, office::msg::MenuItemNotStored());
  // Any throw from the reads or the store skips accept(), so the editor stays open with what was
  // typed.
  accept();
}
