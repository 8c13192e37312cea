// The back office in a manager's hands: editors refuse what would go wrong
// (and Enter stores), every "Удалить" asks and deletes without breaking
// history, the recipe pane always shows the selected item's recipe, an empty
// list opens its editor on a double click, and a stock that disagrees with
// its supplies is reported at start.
#include <QtTest>

#include "children.h"
#include "keyboard.h"
#include "modal_script.h"
#include "program_under_test.h"
#include "record_store.h"
#include "recording_dialogs.h"
#include "rtl/datetime.h"
#include "supply.h"
#include "uCalcDetal.h"
#include "uCat.h"
#include "uCatDetal.h"
#include "uGarc.h"
#include "uGarcDetal.h"
#include "uGroup.h"
#include "uMain.h"
#include "uMenu.h"
#include "uMenuDetal.h"
#include "uPost.h"
#include "uPostDetal.h"
#include "window_steps.h"

namespace {

// Appends an order line of menu item `bid` to the table file `file`.
void AddLineToFile(const std::string& file, int bid) {
  // Opens the file into a table, appends one line for table 12 with quantity 1, and writes the
  // whole table back, so the program under test finds the line already on disk.
  TDunorTable t;
  OpenTable(t, file);
  t.Append();
  t.FieldByName("stol")->SetAsInteger(12);
  t.FieldByName("bid")->SetAsInteger(bid);
  t.FieldByName("kol")->SetAsInteger(1);
  t.Post();
  t.SaveToFile(file);
}

}  // namespace

class OfficeHandsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test gets a fresh program with its own files and dialog recorder; cleanup destroys it so
  // no window or table outlives the test.
  void init() { run_ = std::make_unique<ProgramUnderTest<TfMain>>(); }
  void cleanup() { run_.reset(); }

  // Each editor refuses with a message naming the field and the rule, and
  // stores nothing; Enter in a field stores as "Внести" does.
  void editorsRefuseWhatWouldGoWrong_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << "  "
                                << "100"
                                << "«Наименование»: поле не заполнено. Ничего не сохранено.";
    QTest::newRow("negative price") << "Пирог"
                                    << "-50"
                                    << "«Цена»: «-50» — нужно число от 0 до 1 000 000. Ничего не сохранено.";
    QTest::newRow("absurd price") << "Пирог"
                                  << "1e9"
                                  << "«Цена»: «1e9» — нужно число от 0 до 1 000 000. Ничего не сохранено.";
    // A name of 74 copies of one letter, past the 60 the field holds; the message counts
    // characters, not the bytes they take.
    QTest::newRow("too long") << QString(74, QChar(0x436)) << "100"
                              << "«Наименование»: 74 знаков, а поле вмещает не больше 60. Ничего не сохранено.";
  }
  // Return in the price field tries to store. On refusal the editor stays open, so the script has
  // to reject it itself, and the recorder shows the refusal as a message, never as an error box.
  void editorsRefuseWhatWouldGoWrong() {
    QFETCH(QString, name);
    QFETCH(QString, price);
    QFETCH(QString, message);
    TfMain& m = *run_->window;
    TfMenu menu(m);
    menu.show();
    ModalScript script;
    script.On<TfMenuDetal>([&](TfMenuDetal* d) {
      Fill(Child<QLineEdit>(d, "eName"), name);
      Fill(Child<TCalcEdit>(d, "ePrice"), price);
      QTest::keyClick(Child<TCalcEdit>(d, "ePrice"), Qt::Key_Return);
      QVERIFY(d->isVisible());
      d->reject();
    });
    Child<QToolButton>(&menu, "sAdd")->click();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message), QStringList{message});
    QVERIFY(run_->dialogs.Texts(DialogKind::Error).isEmpty());
    // The demo menu has 14 items, and the count is unchanged, so nothing was written.
    QCOMPARE(FileRows("menu.d", {"name"}).size(), 14);
  }

  // Return in the group editor and keypad Enter in the item editor each store and close their
  // dialog without a button click.
  void enterStoresInEveryEditor() {
    TfMain& m = *run_->window;
    TfMenu menu(m);
    menu.show();
    ModalScript script;
    script.On<TfGroup>([](TfGroup* d) {
      Fill(Child<QLineEdit>(d, "eName"), "Салаты");
      QTest::keyClick(Child<QLineEdit>(d, "eName"), Qt::Key_Return);
    });
    script.On<TfMenuDetal>([](TfMenuDetal* d) {
      Fill(Child<QLineEdit>(d, "eName"), "Оливье");
      Fill(Child<TCalcEdit>(d, "ePrice"), "150");
      QTest::keyClick(Child<TCalcEdit>(d, "ePrice"), Qt::Key_Enter);
    });
    // SpeedButton1 adds a group and sAdd an item; each click runs its modal editor through the
    // script before returning.
    Child<QToolButton>(&menu, "SpeedButton1")->click();
    Child<QToolButton>(&menu, "sAdd")->click();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    // New records take the next number after the demo's last, so item 15 follows the 14 demo
    // items.
    QCOMPARE(FileRows("group.d", {"grp", "name"}).last(), QString("7 Салаты"));
    QCOMPARE(FileRows("menu.d", {"menuid", "name", "price"}).last(), QString("15 Оливье 150"));
    // Storing by keyboard raised no dialog of any kind.
    QVERIFY(run_->dialogs.Shown().empty());
  }

  void theRecipePaneShowsTheSelectedItemWhateverSelectedIt() {
    TfMain& m = *run_->window;
    TfMenu menu(m);
    menu.show();
    ClickRow(Child<TDBGrid>(&menu, "RxDBGrid2"), "Супы");
    ClickRow(Child<TDBGrid>(&menu, "RxDBGrid1"), "Борщ");
    QCOMPARE(ColumnTexts(Child<TDBGrid>(&menu, "RxDBGrid3"), 0), (QStringList{"Свёкла", "Говядина"}));
    // A new item is selected once stored: the pane shows its (empty) recipe,
    // and a recipe line added now goes to it, where the pane shows it.
    ModalScript script;
    // The handlers serve the dialogs in the order they appear: the item editor for sAdd, then the
    // ingredient picker and the quantity editor for SpeedButton3.
    script.On<TfMenuDetal>([](TfMenuDetal* d) {
      Fill(Child<QLineEdit>(d, "eName"), "Уха");
      Fill(Child<TCalcEdit>(d, "ePrice"), "200");
      Child<QPushButton>(d, "BitBtn1")->click();
    });
    // The picker is closed by reject after Return in its search field; the single recipe line
    // checked below comes from that Return.
    script.On<TfCat>([](TfCat* c) {
      Fill(Child<QLineEdit>(c, "eFind"), "свёкл");
      QTest::keyClick(Child<QLineEdit>(c, "eFind"), Qt::Key_Return);
      c->reject();
    });
    script.On<TfCalcDetal>([](TfCalcDetal* d) {
      Fill(Child<TCalcEdit>(d, "eKol"), "50");
      Child<QPushButton>(d, "BitBtn1")->click();
    });
    Child<QToolButton>(&menu, "sAdd")->click();
    // The just-stored Уха is the current menu row, and the pane title and grid already follow it
    // before any click.
    QCOMPARE(m.tMenu.FieldByName("name")->AsString(), std::string("Уха"));
    QCOMPARE(Child<QGroupBox>(&menu, "CalcBox")->title(), QString("Ингридиенты (Уха)"));
    QVERIFY(ColumnTexts(Child<TDBGrid>(&menu, "RxDBGrid3"), 0).isEmpty());
    Child<QToolButton>(&menu, "SpeedButton3")->click();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(ColumnTexts(Child<TDBGrid>(&menu, "RxDBGrid3"), 0), QStringList{"Свёкла"});
    // The line is stored under 15, Уха's number, not under the item that was selected before.
    QCOMPARE(FileRows("calc.d", {"menuid", "name"}).last(), QString("15 Свёкла"));
  }

  void aDoubleClickInAnEmptyListOpensItsEditor() {
    // false starts from empty files, so the waiter grid has no row to click.
    run_ = std::make_unique<ProgramUnderTest<TfMain>>(false);
    TfMain& m = *run_->window;
    TfGarc waiters(m);
    waiters.show();
    ModalScript script;
    script.On<TfGarcDetal>([](TfGarcDetal* d) {
      Fill(Child<QLineEdit>(d, "eName"), "Анна");
      Fill(Child<QLineEdit>(d, "eCode"), "111");
      Child<QPushButton>(d, "BitBtn1")->click();
    });
    auto* grid = Child<TDBGrid>(&waiters, "RxDBGrid1");
    // The point lies inside the empty viewport, where a double click opens the editor for a new
    // waiter.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(FileRows("garc.d", {"name", "code"}), QStringList{"Анна 111"});
  }

  void deletingAsksAndKeepsHistoryWhole() {
    TfMain& m = *run_->window;
    // An item on an open table, one in the settled shift, one free to go.
    AddLineToFile("zal.d", 7);    // Борщ
    AddLineToFile("smena.d", 8);  // Солянка мясная
    TfMenu menu(m);
    menu.show();
    ClickRow(Child<TDBGrid>(&menu, "RxDBGrid2"), "Супы");
    ClickRow(Child<TDBGrid>(&menu, "RxDBGrid1"), "Борщ");
    // Each refused delete shows a message and asks no confirmation.
    Child<QToolButton>(&menu, "sDel")->click();
    ClickRow(Child<TDBGrid>(&menu, "RxDBGrid1"), "Солянка мясная");
    Child<QToolButton>(&menu, "sDel")->click();
    // A group with items.
    Child<QToolButton>(&menu, "SpeedButton2")->click();
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message),
             (QStringList{"«Борщ» есть в открытых заказах на столах (строк: 1). Удалить его можно, когда по этим "
                          "столам рассчитаются и смена будет закрыта.",
                          "«Солянка мясная» продано в текущей смене (строк: 1) и войдёт в отчёт за смену. Удалить "
                          "его можно после закрытия смены.",
                          "В группе «Супы» есть блюда (2). Удалить можно только пустую группу: сначала удалите её "
                          "блюда."}));
    QVERIFY(run_->dialogs.Texts(DialogKind::Confirm).isEmpty());

    // An item free to go, with its recipe: "Нет" keeps it, "Да" deletes both.
    ClickRow(Child<TDBGrid>(&menu, "RxDBGrid2"), "Десерты");
    ClickRow(Child<TDBGrid>(&menu, "RxDBGrid1"), "Блины с мёдом");
    const QStringList recipesBefore = FileRows("calc.d", {"menuid", "name"});
    // Item 11 has two recipe lines before the deletion.
    QCOMPARE(recipesBefore.filter(QRegularExpression("^11 ")).size(), 2);
    // Answer sets the reply the recorder gives to the next confirmation; false keeps the item.
    run_->dialogs.Answer(false);
    Child<QToolButton>(&menu, "sDel")->click();
    QVERIFY(FileRows("menu.d", {"name"}).contains("Блины с мёдом"));
    run_->dialogs.Answer(true);
    Child<QToolButton>(&menu, "sDel")->click();
    QVERIFY(!FileRows("menu.d", {"name"}).contains("Блины с мёдом"));
    // Its recipe went with it; every other recipe line stayed.
    QStringList recipesLeft = recipesBefore;
    // Only the two lines of item 11 may go; every other calc.d line must stay, in its order.
    recipesLeft.removeAll("11 Мука");
    recipesLeft.removeAll("11 Мёд");
    QCOMPARE(FileRows("calc.d", {"menuid", "name"}), recipesLeft);
    QCOMPARE(run_->dialogs.Texts(DialogKind::Confirm),
             QStringList(2, "Удалить «Блины с мёдом» из меню вместе с его калькуляцией?"));
    // The pane now shows the recipe of the item selected instead.
    QCOMPARE(Child<QGroupBox>(&menu, "CalcBox")->title(),
             QStringLiteral("Ингридиенты (%1)").arg(Q(m.tMenu.FieldByName("name")->AsString())));

    // An empty group goes.
    ModalScript script;
    script.On<TfGroup>([](TfGroup* d) {
      Fill(Child<QLineEdit>(d, "eName"), "Пустая");
      Child<QPushButton>(d, "BitBtn1")->click();
    });
    // The empty group is first made through the group editor, then selected and deleted with a
    // yes.
    Child<QToolButton>(&menu, "SpeedButton1")->click();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    ClickRow(Child<TDBGrid>(&menu, "RxDBGrid2"), "Пустая");
    run_->dialogs.Answer(true);
    Child<QToolButton>(&menu, "SpeedButton2")->click();
    QVERIFY(!FileRows("group.d", {"name"}).contains("Пустая"));
  }

  void anIngredientGoesOnlyUnusedAndOutOfStockAndASupplyTakesItsQuantityBack() {
    TfMain& m = *run_->window;
    // Clears the dialogs recorded so far, so only this test's messages are compared.
    run_->dialogs.Clear();
    {
      // Each catalogue window lives in its own scope and is destroyed before the next one opens.
      TfCat cat(m);
      cat.show();
      ClickRow(Child<TDBGrid>(&cat, "RxDBGrid1"), "Свёкла");
      Child<QToolButton>(&cat, "sDel")->click();
    }
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message),
             QStringList{"Ингридиент «Свёкла» входит в калькуляцию: «Борщ». Сначала уберите его из калькуляций этих "
                         "блюд."});
    // Salt: in no recipe, but in stock; once its supply is deleted, it goes.
    StoreRecord(m.tCat, true, {{"catid", 9}, {"name", "Соль"}, {"bazed", "г"}, {"ed", "пачка"}, {"kol", 1000.0}},
                "cat.d", "");
    // A supply of one pack worth 1000 base units raises the stock by kolf, which is why the next
    // refusal reports 1000 г.
    office::SupplyLine salt;
    salt.num = 9;
    salt.day = rtl::Today();
    salt.dateText = "today";
    salt.catid = 9;
    salt.name = "Соль";
    salt.kol = 1;
    salt.koled = 1000;
    salt.kolf = 1000;
    office::StoreSupply(m.tCat, m.tPost, salt, true);
    run_->dialogs.Clear();
    {
      TfCat cat(m);
      cat.show();
      ClickRow(Child<TDBGrid>(&cat, "RxDBGrid1"), "Соль");
      Child<QToolButton>(&cat, "sDel")->click();
    }
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message),
             QStringList{"Ингридиент «Соль» ещё есть на складе: 1000 г. Удалить можно ингридиент с нулевым остатком "
                         "(удалите его поступления)."});
    {
      TfPost journal(m);
      journal.show();
      // The journal row is found by its number, 9.
      ClickRow(Child<TDBGrid>(&journal, "RxDBGrid1"), "9");
      run_->dialogs.Answer(true);
      Child<QToolButton>(&journal, "sDel")->click();
    }
    QCOMPARE(run_->dialogs.Texts(DialogKind::Confirm).last(),
             QString("Удалить поступление №9 («Соль»)? Остаток ингридиента уменьшится на его количество."));
    QVERIFY(!FileRows("post.d", {"name"}).contains("Соль"));
    // Deleting the supply lowered the stock by its kolf, from 1000 back to 0, so the ingredient
    // may now go.
    QVERIFY(FileRows("cat.d", {"name", "ost"}).contains("Соль 0"));
    {
      TfCat cat(m);
      cat.show();
      ClickRow(Child<TDBGrid>(&cat, "RxDBGrid1"), "Соль");
      run_->dialogs.Answer(true);
      Child<QToolButton>(&cat, "sDel")->click();
    }
    QVERIFY(!FileRows("cat.d", {"name"}).contains("Соль"));
    QVERIFY(run_->dialogs.Texts(DialogKind::Error).isEmpty());
  }

  // Deleting a waiter removes only the garc.d row; the sales lines in oper.d still carry the name
  // as text.
  void aWaiterGoesAndTheLinesKeepTheName() {
    TfMain& m = *run_->window;
    TfGarc waiters(m);
    waiters.show();
    ClickRow(Child<TDBGrid>(&waiters, "RxDBGrid1"), "Вера");
    run_->dialogs.Answer(true);
    Child<QToolButton>(&waiters, "sDel")->click();
    QCOMPARE(FileRows("garc.d", {"name"}), (QStringList{"Анна", "Борис"}));
    QCOMPARE(run_->dialogs.Texts(DialogKind::Confirm),
             QStringList{"Удалить официанта «Вера»? Его имя останется в строках заказов и продаж."});
    QVERIFY(FileRows("oper.d", {"garc"}).contains("Вера"));
  }

  void aStockThatDisagreesIsReportedAtStartAndMendedOnYes() {
    // The first program is destroyed before the file is changed, and a second TfMain is built
    // after the edit, so its start-up check reads the altered stock.
    run_.reset();
    run_ = std::make_unique<ProgramUnderTest<TfMain>>();
    {
      TDunorTable cat;
      OpenTable(cat, "cat.d");
      cat.First();
      cat.Edit();
      // 5000 on the first catalogue row makes it disagree with its supplies.
      cat.FieldByName("ost")->SetAsFloat(5000);
      cat.Post();
      cat.SaveToFile("cat.d");
    }
    run_->window = std::make_unique<TfMain>();
    // The yes is set before show because the question comes during start.
    run_->dialogs.Answer(true);
    run_->window->show();
    // QTRY keeps running the event loop until the question appears, since it may come after show
    // returns.
    QTRY_COMPARE(run_->dialogs.Texts(DialogKind::Confirm).size(), 1);
    const QString asked = run_->dialogs.Texts(DialogKind::Confirm)[0];
    QVERIFY2(asked.contains("«Чай чёрный листовой»: остаток 5000, поступило"), qPrintable(asked));
    QVERIFY(asked.endsWith("Исправить остатки по журналу поступлений?"));
    // After the yes, the first catalogue row's stock equals kolf of the post.d row for catid 1,
    // the amount taken from the supply journal.
    QCOMPARE(FileRows("cat.d", {"ost"})[0],
             FileRows("post.d", {"catid", "kolf"}).filter(QRegularExpression("^1 "))[0].split(' ')[1]);
  }

 private:
  // Owns the program under test; init builds a new one for each test, and a test may replace it
  // with one started from other data.
  std::unique_ptr<ProgramUnderTest<TfMain>> run_;
};

QTEST_MAIN(OfficeHandsTest)
#include "office_hands_test.moc"
