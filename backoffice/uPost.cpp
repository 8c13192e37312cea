/*
 * Lists every supply line in one pane over sPost, with add and delete buttons. Adding, or a double
 * click, sets main_.NewPost and opens the supply window modally over this journal. Deleting
 * refuses an empty journal, asks with the line's number and name, then hands both tCat and tPost
 * to the deletion.
 */
#include "uPost.h"

#include "dialog_service.h"
#include "form_parts.h"
#include "handler.h"
#include "office_messages.h"
#include "refusal.h"
#include "schema.h"
#include "supply.h"
#include "uMain.h"
#include "uPostDetal.h"

TfPost::TfPost(TfMain& main) : QDialog(&main, kCloseButtonOnly), main_(main) {
  setObjectName("fPost");
  setWindowTitle(QStringLiteral("Журнал поступлений"));
  resize(674, 486);
  const ListPane list = AddListPane(this, {"ToolBar1", "sAdd", "sDel", "RxDBGrid1"}, QStringLiteral("Поступления"),
                                    {{"Num", QStringLiteral("№"), 45},
                                     {"Date", QStringLiteral("Дата"), 57},
                                     {"Name", QStringLiteral("Наименование"), 172},
                                     {"Kol", QStringLiteral("К-во"), 0},
                                     {"Ed", QStringLiteral("Ед."), 50},
                                     {"Kolf", QStringLiteral("Уч. кол."), 0},
                                     {"Bazed", QStringLiteral("Баз. ед."), 43},
                                     {"Price", QStringLiteral("Цена"), 0},
                                     {"Summ", QStringLiteral("Сумма"), 0}},
                                    &main_.sPost);
  sAdd = list.add;
  sDel = list.del;
  RxDBGrid1 = list.grid;
  // The separator is added after the pane's own buttons.
  list.bar->addSeparator();
  list.Connect(
      this, [this] { sAddClick(); }, [this] { sDelClick(); }, [this] { RxDBGrid1DblClick(); });
  RxDBGrid1->setFocus();
}

void TfPost::EditLine(bool isNew) {
  // An empty journal has no line to edit, so a double click then opens a new line.
  main_.NewPost = isNew || main_.tPost.IsEmpty();
  // The journal is the parent, so the supply window sits over it rather than over the main window.
  TfPostDetal window(main_, this);
  window.exec();
}

void TfPost::sDelClick() {
  TDunorTable& post = main_.tPost;
  if (post.IsEmpty()) throw Refusal(office::msg::NothingToDelete());
  const std::string name = post.FieldByName(schema::field::kName)->AsString();
  // The number and name are read before the question, so the confirmation names the exact line.
  const int num = post.FieldByName(schema::field::kNum)->AsInteger();
  if (!Dialogs().Confirm(QString::fromStdString(office::msg::ConfirmDeleteSupply(num, name)))) return;
  // tCat is passed with tPost, so the deletion can reach the catalogue as well as the journal.
  office::DeleteSupply(main_.tCat, post);
}

void TfPost::sAddClick() { EditLine(true); }
void TfPost::RxDBGrid1DblClick() { EditLine(false); }
