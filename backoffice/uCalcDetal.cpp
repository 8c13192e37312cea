/*
 * Dialog that adds one recipe line. Its heading names the current catalogue ingredient and the
 * current menu item, and the ingredient's accounting unit is shown beside the quantity. On store
 * it reads the quantity and writes a new line into tCalc. Everything it adds comes from the main
 * window's tCat and tMenu cursors, so both must sit on the chosen records before the dialog is
 * built.
 */
#include "uCalcDetal.h"

#include "directory.h"
#include "form_parts.h"
#include "form_values.h"
#include "handler.h"
#include "office_messages.h"
#include "record_store.h"
#include "schema.h"
#include "uMain.h"

// Without a parent the main window owns the dialog.
TfCalcDetal::TfCalcDetal(TfMain& main, QWidget* parent)
    : QDialog(parent ? parent : &main, kNoTitleButtons), main_(main) {
  setObjectName("fCalcDetal");
  setWindowTitle(QStringLiteral("Ингридиент в калькуляцию"));
  setFixedSize(326, 103);
  lCap = new QLabel(this);
  lCap->setObjectName("lCap");
  lCap->setGeometry(0, 0, 326, 33);
  lCap->setAlignment(Qt::AlignCenter);
  lCap->setWordWrap(true);
  QFont heading("Arial");
  heading.setPixelSize(12);
  heading.setBold(true);
  lCap->setFont(heading);
  lCap->setAccessibleDescription(QStringLiteral("Что добавляется"));
  eKol = new TCalcEdit(this);
  eKol->setObjectName("eKol");
  eKol->setGeometry(90, 42, 81, 21);
  Caption(this, QStringLiteral("Количество"), {8, 45, 80, 15}, eKol);
  lEd = new QLabel(this);
  lEd->setObjectName("lEd");
  lEd->setGeometry(176, 45, 140, 15);
  lEd->setAccessibleDescription(QStringLiteral("Учетная единица"));
  std::tie(BitBtn1, BitBtn2) = StoreAndClose(this, {136, 72, 89, 25}, {230, 72, 89, 25});
  connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));

  // The heading is filled once, here. A later move of either cursor does not change it.
  lCap->setText(QStringLiteral("Добавить %1 в %2")
                    .arg(QString::fromStdString(main_.tCat.FieldByName(schema::field::kName)->AsString()),
                         QString::fromStdString(main_.tMenu.FieldByName(schema::field::kName)->AsString())));
  // The unit shown is the ingredient's accounting unit (kBazed), the one the quantity counts.
  lEd->setText(QString::fromStdString(main_.tCat.FieldByName(schema::field::kBazed)->AsString()));
  eKol->setFocus();
}

void TfCalcDetal::BitBtn1Click() {
  const double kol = NumberIn(eKol, office::kRecipeQuantityRange);
  // The second argument is always true: this dialog only adds lines and never edits one. The
  // values are built by RecipeLine from both current records and the quantity.
  StoreRecord(main_.tCalc, true, office::RecipeLine(main_.tMenu, main_.tCat, kol), schema::file::kCalc,
              office::msg::RecipeLineNotStored());
  // If reading or storing throws, accept is not reached and the dialog stays open.
  accept();
}
