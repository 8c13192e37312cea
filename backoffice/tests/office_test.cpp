// The back office through its windows, from a fresh demo cafe: menu, groups
// and recipes, the catalogue, supplies, the sales journal and the waiters,
// each step read back from the table files.
#include <QtTest>

#include "DunorFile.h"
#include "children.h"
#include "keyboard.h"
#include "lock_child.h"
#include "modal_script.h"
#include "office.h"
#include "program_under_test.h"
#include "recording_dialogs.h"
#include "rtl/datetime.h"
#include "rtl/format_settings.h"
#include "uCalcDetal.h"
#include "uCat.h"
#include "uCatDetal.h"
#include "uGarc.h"
#include "uGarcDetal.h"
#include "uGroup.h"
#include "uMenu.h"
#include "uMenuDetal.h"
#include "uOper.h"
#include "uPost.h"
#include "uPostDetal.h"
#include "uSalesReport.h"
#include "window_steps.h"

namespace {}  // namespace

class OfficeTest : public QObject {
  Q_OBJECT

 private slots:
  // Every test starts from the demo cafe; a test that needs empty files calls Start(false) itself.
  void init() { Start(true); }
  void cleanup() { run_.reset(); }

  void theMainWindowOpensEveryWorkWindow() {
    TfMain& m = *run_->window;
    QCOMPARE(m.windowTitle(), QString("Администратор"));
    // The captions are read from the widget that holds N1, so the separator and the order are
    // checked as the menu shows them.
    const QList<QAction*> actions = qobject_cast<QWidget*>(Child<QAction>(&m, "N1")->parent())->actions();
    QStringList captions;
    for (QAction* a : actions) captions << (a->isSeparator() ? QString("-") : a->text());
    QCOMPARE(captions, (QStringList{"Справочник меню-калькуляции", "Справочник официантов", "-", "Журнал поступлений",
                                    "Журнал реализации", "Отчеты о продажах"}));
    ModalScript script;
    QStringList titles;
    auto close = [&](QDialog* w) {
      titles << w->windowTitle();
      w->reject();
    };
    // Each handler records the title and rejects; On returns the script, so the handlers chain,
    // one for each window the actions open.
    script.On<TfMenu>(close).On<TfGarc>(close).On<TfPost>(close).On<TfOper>(close);
    // The actions are triggered in menu order, which is why the titles come out as the menu lists
    // them, with N2 opening the supply journal and N4 the sales journal.
    for (QAction* a :
         {Child<QAction>(&m, "N1"), Child<QAction>(&m, "N3"), Child<QAction>(&m, "N2"), Child<QAction>(&m, "N4")})
      a->trigger();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(titles, (QStringList{"Меню и калькуляции", "Официанты", "Журнал поступлений", "Журнал реализации"}));
    // The sales journal window is not kept on the main window once it is closed.
    QVERIFY(m.fOper == nullptr);
  }

  void clickingAGroupShowsItsItemsAndTheFirstItemsRecipe() {
    TfMain& m = *run_->window;
    TfMenu w(m);
    w.show();
    // On opening, the first group and its first item are current, and both boxes name them.
    QCOMPARE(Child<QGroupBox>(&w, "MenuBox")->title(), QString("Меню (Горячие напитки)"));
    QCOMPARE(Child<QGroupBox>(&w, "CalcBox")->title(), QString("Ингридиенты (Чай чёрный)"));
    ClickRow(Child<TDBGrid>(&w, "RxDBGrid2"), "Супы");
    QCOMPARE(ColumnTexts(Child<TDBGrid>(&w, "RxDBGrid1"), 0), (QStringList{"Борщ", "Солянка мясная"}));
    QCOMPARE(Child<QGroupBox>(&w, "MenuBox")->title(), QString("Меню (Супы)"));
    QCOMPARE(ColumnTexts(Child<TDBGrid>(&w, "RxDBGrid3"), 0), (QStringList{"Свёкла", "Говядина"}));
    QCOMPARE(Child<QGroupBox>(&w, "CalcBox")->title(), QString("Ингридиенты (Борщ)"));
    ClickRow(Child<TDBGrid>(&w, "RxDBGrid1"), "Солянка мясная");
    // An item with no recipe lines leaves the ingredient grid empty, but the box still names the
    // item.
    QVERIFY(ColumnTexts(Child<TDBGrid>(&w, "RxDBGrid3"), 0).isEmpty());
    QCOMPARE(Child<QGroupBox>(&w, "CalcBox")->title(), QString("Ингридиенты (Солянка мясная)"));
    // The keyboard selects as a click does: the lists follow the selection.
    Child<TDBGrid>(&w, "RxDBGrid2")->setFocus();
    // Down in the group grid moves the current group, and the item and recipe panes follow as they
    // do after a click.
    QTest::keyClick(Child<TDBGrid>(&w, "RxDBGrid2"), Qt::Key_Down);
    QCOMPARE(m.tGroup.FieldByName("name")->AsString(), std::string("Горячие блюда"));
    QCOMPARE(Child<QGroupBox>(&w, "MenuBox")->title(), QString("Меню (Горячие блюда)"));
    QCOMPARE(Child<QGroupBox>(&w, "CalcBox")->title(), QString("Ингридиенты (Пельмени со сметаной)"));
    Child<TDBGrid>(&w, "RxDBGrid1")->setFocus();
    QTest::keyClick(Child<TDBGrid>(&w, "RxDBGrid1"), Qt::Key_Down);
    QCOMPARE(Child<QGroupBox>(&w, "CalcBox")->title(), QString("Ингридиенты (Котлета по-киевски)"));
  }

  void itemsNotOnTheMenuAreDrawnInSilver() {
    TfMain& m = *run_->window;
    TfMenu w(m);
    w.show();
    ClickRow(Child<TDBGrid>(&w, "RxDBGrid2"), "Прочее");
    QCOMPARE(ColumnTexts(Child<TDBGrid>(&w, "RxDBGrid1"), 0), (QStringList{"Хлеб", "Пакет с собой"}));
    // The model reports colours through ForegroundRole: bread, which is on the menu, has no colour
    // set, while the bag, which is not, is silver in any column.
    const QVariant bread = Child<TDBGrid>(&w, "RxDBGrid1")
                               ->Model()
                               ->data(Child<TDBGrid>(&w, "RxDBGrid1")->Model()->index(0, 0), Qt::ForegroundRole);
    const QVariant bag = Child<TDBGrid>(&w, "RxDBGrid1")
                             ->Model()
                             ->data(Child<TDBGrid>(&w, "RxDBGrid1")->Model()->index(1, 1), Qt::ForegroundRole);
    QVERIFY(!bread.isValid());
    QCOMPARE(bag.value<QColor>(), QColor(0xC0, 0xC0, 0xC0));
  }

  void aNewItemTakesItsGroupAndAnEditedOneKeepsItsOwn() {
    TfMain& m = *run_->window;
    TfMenu w(m);
    w.show();
    ClickRow(Child<TDBGrid>(&w, "RxDBGrid2"), "Горячие напитки");
    ModalScript script;
    script.On<TfMenuDetal>([](TfMenuDetal* d) {
      QCOMPARE(d->windowTitle(), QString("Строка меню"));
      Fill(Child<QLineEdit>(d, "eName"), "Какао");
      Fill(Child<TCalcEdit>(d, "ePrice"), "95,5");
      Child<QCheckBox>(d, "InMenu")->setChecked(true);
      Child<QPushButton>(d, "BitBtn1")->click();
    });
    // The tea is re-priced while another group is current in the list.
    script.On<TfMenuDetal>([](TfMenuDetal* d) {
      // The second editor opens for the first item, tea, while the group list stands on another
      // group.
      QCOMPARE(Child<QLineEdit>(d, "eName")->text(), QString("Чай чёрный"));
      Fill(Child<TCalcEdit>(d, "ePrice"), "65");
      Child<QPushButton>(d, "BitBtn1")->click();
    });
    Child<QToolButton>(&w, "sAdd")->click();
    Child<TDBGrid>(&w, "RxDBGrid2")->setFocus();
    QTest::keyClick(Child<TDBGrid>(&w, "RxDBGrid2"), Qt::Key_End);  // the list moves to "Прочее", the items stay
    // The item list's current row is set directly to its first row, tea, before the double click
    // opens it for editing.
    m.tMenu.First();
    w.RxDBGrid1DblClick();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    const QStringList rows = FileRows("menu.d", {"menuid", "name", "price", "type", "grp", "inMenu"});
    // Tea keeps group 1 and its type. Cocoa, added while group 1 was current, takes them, and its
    // price keeps the comma decimal separator.
    QCOMPARE(rows.first(), QString("1 Чай чёрный 65 БАР 1 1"));
    QCOMPARE(rows.last(), QString("15 Какао 95,5 БАР 1 1"));
  }

  // Unlike the out-of-range cases, 1e does not parse as a number at all, and the message says so
  // instead of giving the range.
  void numbersThatAreNoNumbersAreRefused() {
    TfMain& m = *run_->window;
    TfMenu w(m);
    w.show();
    ModalScript script;
    script.On<TfMenuDetal>([](TfMenuDetal* d) {
      Fill(Child<QLineEdit>(d, "eName"), "Пирог");
      // setText bypasses typing, so the field holds exactly the text 1e.
      Child<TCalcEdit>(d, "ePrice")->setText("1e");
      Child<QPushButton>(d, "BitBtn1")->click();
      QVERIFY(d->isVisible());
      d->reject();
    });
    Child<QToolButton>(&w, "sAdd")->click();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    // A refusal, not a fault: the program's own message, no error box.
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message), QStringList{"«Цена»: «1e» — не число. Ничего не сохранено."});
    QCOMPARE(run_->dialogs.Texts(DialogKind::Error), QStringList());
    // Still the 14 demo items.
    QCOMPARE(FileRows("menu.d", {"name"}).size(), 14);
  }

  // Runs on empty files, where the first group and the first item are each numbered 1.
  void theFirstRecordsOfEmptyFilesAreNumberOne() {
    Start(false);
    TfMain& m = *run_->window;
    TfMenu w(m);
    w.show();
    {
      ModalScript script;
      script.On<TfGroup>([](TfGroup* d) {
        Fill(Child<QLineEdit>(d, "eName"), "Супы");
        // Index 1 of the type list is КУХНЯ, as the stored row shows.
        Child<QComboBox>(d, "eType")->setCurrentIndex(1);
        Child<QPushButton>(d, "BitBtn1")->click();
      });
      // A double click on the empty item list makes a new item.
      script.On<TfMenuDetal>([](TfMenuDetal* d) {
        QVERIFY(Child<QLineEdit>(d, "eName")->text().isEmpty());
        Fill(Child<QLineEdit>(d, "eName"), "Борщ");
        Fill(Child<TCalcEdit>(d, "ePrice"), "180");
        Child<QPushButton>(d, "BitBtn1")->click();
      });
      // A double click in the empty group grid opens the group editor for a new group.
      w.RxDBGrid2DblClick();
      ClickRow(Child<TDBGrid>(&w, "RxDBGrid2"), "Супы");
      w.RxDBGrid1DblClick();
      QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    }
    QCOMPARE(FileRows("group.d", {"grp", "name", "type"}), QStringList{"1 Супы КУХНЯ"});
    // The item takes the group's number and type, and inMenu stays 0 because the checkbox was left
    // alone.
    QCOMPARE(FileRows("menu.d", {"menuid", "name", "type", "grp", "inMenu"}), QStringList{"1 Борщ КУХНЯ 1 0"});

    ModalScript catalogue;
    catalogue.On<TfCatDetal>([](TfCatDetal* d) {
      Fill(Child<QLineEdit>(d, "eName"), "Свёкла");
      Fill(Child<QLineEdit>(d, "eBaseEd"), "г");
      // The unit label repeats the base unit as it is typed.
      QCOMPARE(Child<QLabel>(d, "cEd")->text(), QString("г"));
      Fill(Child<QLineEdit>(d, "eEd"), "кг");
      Fill(Child<TCalcEdit>(d, "eKol"), "1000");
      Fill(Child<TCalcEdit>(d, "ePrice"), "40");
      Child<QPushButton>(d, "BitBtn1")->click();
    });
    TfCat cat(m);
    cat.show();
    cat.RxDBGrid1DblClick();
    QVERIFY2(catalogue.Finished(), qPrintable(catalogue.Failure()));
    QCOMPARE(FileRows("cat.d", {"catid", "name", "bazed", "ed", "kol", "price"}), QStringList{"1 Свёкла г кг 1000 40"});
    TDunorTable stored;
    OpenTable(stored, "cat.d");
    QCOMPARE(stored.FieldByName("ost")->AsFloat(), 0.0);  // no stock until a supply
  }

  void aRecipeTakesIngredientsFromTheCatalogueOnEnter() {
    TfMain& m = *run_->window;
    TfMenu w(m);
    w.show();
    ClickRow(Child<TDBGrid>(&w, "RxDBGrid2"), "Горячие блюда");
    ClickRow(Child<TDBGrid>(&w, "RxDBGrid1"), "Котлета по-киевски");
    ModalScript script;
    script.On<TfCat>([&](TfCat* c) {
      // TypeText types key by key, so the list narrows as it would during typing.
      TypeText(Child<QLineEdit>(c, "eFind"), "мук");  // "Мука", stored with a capital
      QCOMPARE(ColumnTexts(Child<TDBGrid>(c, "RxDBGrid1"), 0), QStringList{"Мука"});
      // Each Return in the grid opens a quantity editor for the picked ingredient, so two recipe
      // lines are added.
      QTest::keyClick(Child<TDBGrid>(c, "RxDBGrid1"), Qt::Key_Return);
      QTest::keyClick(Child<TDBGrid>(c, "RxDBGrid1"), Qt::Key_Return);
      QVERIFY(c->isVisible());  // the picker stays open for more
      c->reject();
    });
    // Two handlers, one for each Return, in order: 30, then 15,5.
    for (const char* kol : {"30", "15,5"}) {
      script.On<TfCalcDetal>([kol](TfCalcDetal* d) {
        QCOMPARE(Child<QLabel>(d, "lCap")->text(), QString("Добавить Мука в Котлета по-киевски"));
        QCOMPARE(Child<QLabel>(d, "lEd")->text(), QString("г"));
        Fill(Child<TCalcEdit>(d, "eKol"), kol);
        Child<QPushButton>(d, "BitBtn1")->click();
      });
    }
    Child<QToolButton>(&w, "SpeedButton3")->click();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(ColumnTexts(Child<TDBGrid>(&w, "RxDBGrid3"), 0), (QStringList{"Мука", "Мука"}));
    // The demo calc.d has 9 lines; the two new ones follow under menuid 10, with catid 7 and the
    // unit г taken from the catalogue.
    QCOMPARE(FileRows("calc.d", {"menuid", "catid", "name", "ed", "kol"}).mid(9),
             (QStringList{"10 7 Мука г 30", "10 7 Мука г 15,5"}));
    QCOMPARE(m.CatMode, 1);
  }

  void aRecipeNeedsAnItemAndDeletingAsksFirst() {
    TfMain& m = *run_->window;
    TfMenu w(m);
    w.show();
    ClickRow(Child<TDBGrid>(&w, "RxDBGrid2"), "Супы");
    // SpeedButton4 deletes the current recipe line only after the question is answered yes, so
    // with no the file keeps its 9 lines.
    run_->dialogs.Answer(false);
    Child<QToolButton>(&w, "SpeedButton4")->click();
    QCOMPARE(FileRows("calc.d", {"name"}).size(), 9);
    run_->dialogs.Answer(true);
    // Yes removes Свёкла, the first line of Борщ, leaving Говядина and 8 lines on file.
    Child<QToolButton>(&w, "SpeedButton4")->click();
    QCOMPARE(ColumnTexts(Child<TDBGrid>(&w, "RxDBGrid3"), 0), QStringList{"Говядина"});
    QCOMPARE(FileRows("calc.d", {"name"}).size(), 8);
    ClickRow(Child<TDBGrid>(&w, "RxDBGrid1"), "Солянка мясная");
    run_->dialogs.Answer(true);
    // Солянка мясная has no recipe lines: the question is still asked, and the delete then shows
    // the table's empty-dataset error.
    Child<QToolButton>(&w, "SpeedButton4")->click();
    QCOMPARE(run_->dialogs.Texts(DialogKind::Confirm), QStringList(3, " Удалить ингридиент ?"));
    QCOMPARE(run_->dialogs.Texts(DialogKind::Error),
             QStringList{"tCalc: Cannot perform this operation on an empty dataset"});
    // A group without items has no item to add a recipe line to.
    m.tMenu.OnFilterRecord = [](TDataSet&, bool& accept) { accept = false; };
    m.tMenu.SetFiltered(true);
    Child<QToolButton>(&w, "SpeedButton3")->click();
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message), QStringList{"Не выбран элемент меню !!!"});
  }

  void theCataloguesSearchStaysAcrossOpenings() {
    TfMain& m = *run_->window;
    {
      TfCat c(m);
      c.show();
      QCOMPARE(c.windowTitle(), QString("Каталог ингридиентов"));
      // The search ignores case: ЧАЙ finds both teas.
      TypeText(Child<QLineEdit>(&c, "eFind"), "ЧАЙ");
      QCOMPARE(ColumnTexts(Child<TDBGrid>(&c, "RxDBGrid1"), 0),
               (QStringList{"Чай чёрный листовой", "Чай зелёный листовой"}));
    }
    // The first window has been destroyed, yet the search text is still there when a new one
    // opens.
    TfCat again(m);
    again.show();
    // The list is narrowed by the kept search, and the field says by what.
    QCOMPARE(Child<QLineEdit>(&again, "eFind")->text(), QString("ЧАЙ"));
    QCOMPARE(Child<TDBGrid>(&again, "RxDBGrid1")->Model()->rowCount(), 2);
    // Typing and then clearing changes the text, so the filter is applied again with an empty
    // search and all 8 ingredients come back.
    TypeText(Child<QLineEdit>(&again, "eFind"), "x");
    Child<QLineEdit>(&again, "eFind")->clear();
    QCOMPARE(Child<TDBGrid>(&again, "RxDBGrid1")->Model()->rowCount(), 8);
  }

  void aSupplyThroughItsWindowRaisesTheStock() {
    TfMain& m = *run_->window;
    TfPost journal(m);
    journal.show();
    ModalScript script;
    script.On<TfPostDetal>([&](TfPostDetal* d) {
      // The supply editor opens dated today, and CurNum holds the number the new supply will take.
      QCOMPARE(Child<TDateEdit>(d, "eDate")->DayNumber(), rtl::Today());
      QCOMPARE(m.CurNum, 9);  // after the eight demo supplies
      // A double click in the name field opens the ingredient picker, whose Return fills in Мёд;
      // its handler is registered second because that dialog opens second.
      QTest::mouseDClick(Child<QLineEdit>(d, "eName"), Qt::LeftButton);
      QCOMPARE(Child<QLineEdit>(d, "eName")->text(), QString("Мёд"));
      QCOMPARE(Child<QLabel>(d, "cEd2")->text(), QString("банка"));
      Fill(Child<TCalcEdit>(d, "eKol"), "2");
      // Two jars of 500 units each give kolf 1000, and at 350 a jar the sum is 2 × 350 = 700.
      QCOMPARE(Child<TCalcEdit>(d, "eKolf")->Value(), 1000.0);
      QCOMPARE(Child<QLabel>(d, "lSumm")->text(), QString("700"));
      Child<QPushButton>(d, "BitBtn1")->click();
    });
    script.On<TfCat>([](TfCat* c) {
      TypeText(Child<QLineEdit>(c, "eFind"), "мёд");
      QTest::keyClick(Child<TDBGrid>(c, "RxDBGrid1"), Qt::Key_Return);
    });
    const double before = StockOf("Мёд");
    Child<QToolButton>(&journal, "sAdd")->click();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    // The stock rises by kolf, the amount in base units.
    QCOMPARE(StockOf("Мёд"), before + 1000);
    QCOMPARE(FileRows("post.d", {"num", "name", "kol", "kolf", "koled", "price", "summ"}).last(),
             QString("9 Мёд 2 1000 500 350 700"));
  }

  void aSupplyInAccountingUnitsAndAnEditMoveOnlyTheDifference() {
    TfMain& m = *run_->window;
    TfPost journal(m);
    journal.show();
    // The first demo supply is made current so that the double click edits it.
    m.tPost.First();  // the first demo supply
    const std::string name = m.tPost.FieldByName("name")->AsString();
    const double kolf = m.tPost.FieldByName("kolf")->AsFloat();
    const double before = StockOf(name);
    ModalScript script;
    script.On<TfPostDetal>([&](TfPostDetal* d) {
      QCOMPARE(Child<QLineEdit>(d, "eName")->text(), Q(name));
      // Kol 0 with kolf raised by 250: the stock follows kolf, and the edit moves it by the
      // difference only, not by the whole new amount.
      Fill(Child<TCalcEdit>(d, "eKol"), "0");
      Fill(Child<TCalcEdit>(d, "eKolf"), QString::number(kolf + 250));
      Child<QPushButton>(d, "BitBtn1")->click();
    });
    journal.RxDBGrid1DblClick();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(StockOf(name), before + 250);
  }

  // Only kolf is filled; with no ingredient the editor stays open with a message, and post.d keeps
  // its 8 demo supplies.
  void aSupplyWithoutAnIngredientIsRefused() {
    TfMain& m = *run_->window;
    TfPost journal(m);
    journal.show();
    ModalScript script;
    script.On<TfPostDetal>([](TfPostDetal* d) {
      Fill(Child<TCalcEdit>(d, "eKolf"), "250");
      Child<QPushButton>(d, "BitBtn1")->click();
      QVERIFY(d->isVisible());
      d->reject();
    });
    Child<QToolButton>(&journal, "sAdd")->click();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message), QStringList{"Не выбран ингридиент!"});
    QCOMPARE(run_->dialogs.Texts(DialogKind::Error), QStringList());
    QCOMPARE(FileRows("post.d", {"num"}).size(), 8);
  }

  void theSalesJournalFiltersAPeriod() {
    TfMain& m = *run_->window;
    // OpenJournal reads oper.d into tOper before the window opens, so the full count is known in
    // advance.
    m.OpenJournal();
    const int total = m.tOper.RecordCount();
    QVERIFY(total > 0);
    ModalScript script;
    script.On<TfOper>([&](TfOper* w) {
      QCOMPARE(Child<TDateEdit>(w, "eDateFrom")->accessibleName(), QString("С: Дата"));
      QCOMPARE(Child<TSpinEdit>(w, "eHTo")->accessibleName(), QString("По: Часы"));
      QCOMPARE(Child<TSpinEdit>(w, "eSFrom")->accessibleName(), QString("С: Секунды"));
      QCOMPARE(Child<TDBGrid>(w, "RxDBGrid1")->Model()->rowCount(), total);
      QCOMPARE(Child<TDBGrid>(w, "RxDBGrid1")->Model()->ColumnTitle(1), QString("time"));
      // Yesterday from noon to the end of the day.
      Child<TDateEdit>(w, "eDateFrom")->SetDayNumber(rtl::Today() - 1);
      Child<TSpinEdit>(w, "eHFrom")->setValue(12);
      Child<TDateEdit>(w, "eDateTo")->SetDayNumber(rtl::Today() - 1);
      Child<TSpinEdit>(w, "eHTo")->setValue(23);
      Child<TSpinEdit>(w, "eMTo")->setValue(59);
      Child<TSpinEdit>(w, "eSTo")->setValue(59);
      QTest::keyClick(w, Qt::Key_F, Qt::AltModifier);  // no Cyrillic layout here: the button itself
      // Clicking Filter applies the period; the rows shown must be some of the journal but not all
      // of it.
      Child<QPushButton>(w, "Button1")->click();
      const int shown = Child<TDBGrid>(w, "RxDBGrid1")->Model()->rowCount();
      QVERIFY(shown > 0 && shown < total);
      for (int r = 0; r < shown; ++r) {
        QCOMPARE(Child<TDBGrid>(w, "RxDBGrid1")->Model()->CellText(r, 0), Q(rtl::DateToText(rtl::Today() - 1)));
        int32_t ms = 0;
        QVERIFY(rtl::TextToTime(Child<TDBGrid>(w, "RxDBGrid1")->Model()->CellText(r, 1).toStdString(), ms));
        // TextToTime gives milliseconds from midnight, so noon is 12 × 3,600,000 = 43,200,000.
        QVERIFY(ms >= 12 * 3600000);
      }
      w->reject();
    });
    Child<QAction>(&m, "N4")->trigger();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    // The filter stays on tOper after the window closes.
    QVERIFY(m.tOper.Filtered());
  }

  // The journal is read when the manager first opens it, not at start, and
  // again once the station has closed a shift into it since.
  void theSalesJournalIsReadWhenOpenedAndAgainOnceTheStationWroteIt() {
    TfMain& m = *run_->window;
    // Start-up has not read the journal.
    QVERIFY(!m.tOper.Active());
    ModalScript script;
    int shown = -1;
    const auto countRows = [&](TfOper* w) {
      shown = Child<TDBGrid>(w, "RxDBGrid1")->Model()->rowCount();
      w->reject();
    };
    script.On<TfOper>(countRows);
    Child<QAction>(&m, "N4")->trigger();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    const int before = shown;
    QVERIFY(before > 0);
    // The cursor's address stands for the loaded data; the same address after OpenJournal shows it
    // was not read again.
    const TDunorCursor* read = m.tOper.Cursor();
    m.OpenJournal();
    QCOMPARE(m.tOper.Cursor(), read);  // unchanged: not read again

    // The station closes a shift of two lines, appending them to the file.
    TDunorTable shift("tOper");
    shift.SetTableName("oper.d");
    rtl::FileIdentity known;
    // Reading the header gives the record count and the file identity that the append is checked
    // against.
    const int32_t count = dunor::OpenTableHeader(shift, known);
    for (int i = 0; i < 2; ++i) {
      shift.Append();
      shift.FieldByName("date")->SetAsInteger(rtl::Today());
      shift.FieldByName("bname")->SetAsString("Чай");
      shift.Post();
    }
    rtl::FileIdentity written;
    std::string error;
    // The append must report kAppended, and the next opening of the journal then shows two more
    // rows with no error.
    QCOMPARE(dunor::AppendInWriterForm("oper.d", count, *shift.Cursor(), known, written, error),
             dunor::AppendResult::kAppended);
    script.On<TfOper>(countRows);
    Child<QAction>(&m, "N4")->trigger();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(shown, before + 2);
    QCOMPARE(run_->dialogs.Texts(DialogKind::Error), QStringList());
  }

  void waitersNeedANameAndACodeOfTheirOwn() {
    TfMain& m = *run_->window;
    TfGarc list(m);
    list.show();
    QCOMPARE(ColumnTexts(Child<TDBGrid>(&list, "RxDBGrid1"), 0), (QStringList{"Анна", "Борис", "Вера"}));
    ModalScript script;
    script.On<TfGarcDetal>([](TfGarcDetal* d) {
      QCOMPARE(d->windowTitle(), QString("Официант"));
      Fill(Child<QLineEdit>(d, "eName"), "Глеб");
      // The first two presses are refused with the editor left open; 2222, which only begins with
      // Борис's 222, is then stored.
      Child<QPushButton>(d, "BitBtn1")->click();  // no code
      Fill(Child<QLineEdit>(d, "eCode"), "222");
      Child<QPushButton>(d, "BitBtn1")->click();  // Борис's code
      Fill(Child<QLineEdit>(d, "eCode"), "2222");
      Child<QPushButton>(d, "BitBtn1")->click();
    });
    script.On<TfGarcDetal>([](TfGarcDetal* d) {
      QCOMPARE(Child<QLineEdit>(d, "eName")->text(), QString("Борис"));
      QCOMPARE(Child<QLineEdit>(d, "eCode")->text(), QString("222"));
      Fill(Child<QLineEdit>(d, "eName"), "Борис Петров");
      Child<QPushButton>(d, "BitBtn1")->click();
    });
    Child<QToolButton>(&list, "sAdd")->click();
    // Борис is made current so the double click edits him, and his own code passes.
    m.tGarc.Locate("name", "Борис", 0);
    list.RxDBGrid1DblClick();
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message),
             (QStringList{"Не указан пароль: без него официант не сможет войти. Официант не сохранен.",
                          "Этот пароль уже у официанта «Борис». Официант не сохранен."}));
    // One message for each refusal, and the rename keeps Борис's code.
    QCOMPARE(FileRows("garc.d", {"name", "code"}),
             (QStringList{"Анна 111", "Борис Петров 222", "Вера 333", "Глеб 2222"}));
  }

  // Each lock is held by a child process. The station's lock alone does not stop a back office;
  // another back office's lock does.
  void aSecondBackOfficeIsRefusedWhileAStationRunsBeside() {
    // The demo window is dropped; the offices here are started through StartOffice.
    run_->window.reset();
    InstanceLock station("Davudoru", ".");
    LockChild stationRuns(station);
    QVERIFY(stationRuns.Held());
    InstanceLock first("garcadmin", ".");
    LockChild firstRuns(first);
    QVERIFY(firstRuns.Held());
    {
      InstanceLock lock("garcadmin", ".");
      QVERIFY(!StartOffice(lock));
      QCOMPARE(run_->dialogs.Texts(DialogKind::Message), QStringList{"Программа уже запущена"});
    }
    // Killing the first office's process frees its lock, so a new office starts while the station
    // still runs.
    firstRuns.Kill();
    InstanceLock lock("garcadmin", ".");
    QVERIFY(StartOffice(lock) != nullptr);
  }

  void everyControlHasANameAScreenReaderCanRead() {
    TfMain& m = *run_->window;
    m.NewGroup = m.NewMenu = m.NewCat = m.NewPost = m.NewGarc = true;
    // The windows are built but never shown; findChildren still reaches every control.
    TfMenu menu(m);
    TfGroup group(m);
    TfMenuDetal item(m);
    TfCalcDetal line(m);
    TfCat cat(m);
    TfCatDetal ingredient(m);
    TfPost post(m);
    TfPostDetal supply(m);
    TfOper oper(m);
    TfGarc garc(m);
    TfGarcDetal waiter(m);
    TfSalesReport sales(m, sales::WholeJournal());
    for (QWidget* w : std::initializer_list<QWidget*>{&menu, &group, &item, &line, &cat, &ingredient, &post, &supply,
                                                      &oper, &garc, &waiter, &sales}) {
      QVERIFY2(!w->windowTitle().isEmpty(), qPrintable(w->objectName()));
      for (QWidget* child : w->findChildren<QWidget*>()) {
        // Only controls a user acts on are checked: buttons, line edits, spin boxes, combo boxes
        // and tables.
        const bool actsOn = qobject_cast<QAbstractButton*>(child) || qobject_cast<QLineEdit*>(child) ||
                            qobject_cast<QAbstractSpinBox*>(child) || qobject_cast<QComboBox*>(child) ||
                            qobject_cast<QTableView*>(child);
        // The calculator's and calendar's own buttons are named by their edits; the
        // grids' corner button is never shown (no row header).
        if (!actsOn || child->objectName() == "popupButton" || child->objectName() == "qt_spinbox_lineedit" ||
            child->inherits("QTableCornerButton"))
          continue;
        // The failure text names the window, the class and the object, so the control without a
        // name can be found.
        QVERIFY2(!child->accessibleName().isEmpty(),
                 qPrintable(w->windowTitle() + ": " + child->metaObject()->className() + " " + child->objectName()));
      }
    }
    QCOMPARE(Child<TCalcEdit>(&supply, "eKolf")->accessibleName(), QString("Количество уч."));
    QCOMPARE(Child<QPushButton>(&oper, "Button1")->accessibleName(), QString("Фильтр"));
  }

 private:
  // The old program is destroyed before the new one is made, so the two never exist together.
  void Start(bool demo) {
    cleanup();
    run_ = std::make_unique<ProgramUnderTest<TfMain>>(demo);
  }

  // Reads cat.d from disk rather than the program's table, so it sees what was stored; -1 means
  // the name is absent.
  static double StockOf(const std::string& name) {
    TDunorTable t;
    OpenTable(t, "cat.d");
    return t.Locate("name", name, 0) ? t.FieldByName("ost")->AsFloat() : -1;
  }

  std::unique_ptr<ProgramUnderTest<TfMain>> run_;
};

QTEST_MAIN(OfficeTest)
#include "office_test.moc"
