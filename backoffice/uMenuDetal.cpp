#include "uMenuDetal.h"

#include <QGridLayout>

#include "directory.h"
#include "form_parts.h"
#include "form_values.h"
#include "handler.h"
#include "office_messages.h"
#include "record_store.h"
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
    main_.CurMenuId = NextId(menu, "menuid");
  } else {
    eName->setText(QString::fromStdString(menu.FieldByName("name")->AsString()));
    ePrice->SetValue(menu.FieldByName("price")->AsFloat());
    InMenu->setChecked(menu.FieldByName("inmenu")->AsInteger() == 1);
    main_.CurMenuId = menu.FieldByName("menuid")->AsInteger();
  }
  eName->setFocus();
}

void TfMenuDetal::BitBtn1Click() {
  const double price = NumberIn(ePrice);
  TDunorTable& menu = main_.tMenu;
  const office::ItemGroup group =
      office::GroupForItem(main_.tGroup, main_.NewMenu, main_.NewMenu ? 0 : menu.FieldByName("grp")->AsInteger(),
                           main_.NewMenu ? std::string() : menu.FieldByName("type")->AsString());
  StoreRecord(menu, main_.NewMenu,
              {{"name", eName->text().toStdString()},
               {"type", group.type},
               {"grp", group.grp},
               {"price", price},
               {"inMenu", InMenu->isChecked() ? 1 : 0},
               {"menuid", main_.CurMenuId}},
              "menu.d", office::msg::MenuItemNotStored());
  accept();
}
