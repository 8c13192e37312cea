/*
 * Waiters window over main.tGarc: a one-column grid bound to sGarc, with add, delete and
 * double-click handlers. Add and double-click both go through EditWaiter, which sets main.NewGarc
 * before the waiter editor's constructor reads it.
 */
#include "uGarc.h"

#include "dialog_service.h"
#include "form_parts.h"
#include "handler.h"
#include "office_messages.h"
#include "record_store.h"
#include "refusal.h"
#include "schema.h"
#include "uGarcDetal.h"
#include "uMain.h"

TfGarc::TfGarc(TfMain& main) : QDialog(&main, kCloseButtonOnly), main_(main) {
  setObjectName("fGarc");
  setWindowTitle(QStringLiteral("Официанты"));
  resize(229, 355);
  const ListPane list = AddListPane(this, {"ToolBar1", "sAdd", "sDel", "RxDBGrid1"}, QStringLiteral("Официанты"),
                                    {{"Name", QStringLiteral("Имя"), 172}}, &main_.sGarc);
  sAdd = list.add;
  sDel = list.del;
  RxDBGrid1 = list.grid;
  list.bar->addSeparator();
  list.Connect(
      this, [this] { sAddClick(); }, [this] { sDelClick(); }, [this] { RxDBGrid1DblClick(); });
  RxDBGrid1->setFocus();
}

void TfGarc::EditWaiter(bool isNew) {
  // With an empty list, a double-click becomes an add, since there is no current waiter to load.
  main_.NewGarc = isNew || main_.tGarc.IsEmpty();
  TfGarcDetal editor(main_, this);
  editor.exec();
}

void TfGarc::sDelClick() {
  TDunorTable& garc = main_.tGarc;
  // Thrown as a Refusal, so an empty list reaches neither the question nor the delete.
  if (garc.IsEmpty()) throw Refusal(office::msg::NothingToDelete());
  const std::string name = garc.FieldByName(schema::field::kName)->AsString();
  // The delete happens only after the manager confirms the question, which shows the waiter's
  // name.
  if (!Dialogs().Confirm(QString::fromStdString(office::msg::ConfirmDeleteWaiter(name)))) return;
  DeleteRecord(garc, schema::file::kGarc, office::msg::WaiterNotDeleted());
}

void TfGarc::sAddClick() { EditWaiter(true); }
void TfGarc::RxDBGrid1DblClick() { EditWaiter(false); }
