// A waiter's day through the station's windows, from a fresh demo cafe:
// signing in at a table, entering lines, the kitchen ticket, the bill and the
// shift close, each step read back from the table files.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>

#include "children.h"
#include "keyboard.h"
#include "modal_script.h"
#include "program_under_test.h"
#include "recording_dialogs.h"
#include "rtl/format_settings.h"
#include "station_steps.h"
#include "uCodeGarc.h"
#include "uMain.h"
#include "uStolDetal.h"
#include "uZakazDetal.h"
#include "window_steps.h"

namespace {

// "stol bname kol summ type garc" of every line a table file holds.
QStringList FileLines(const std::string& file) {
  // The expectations below read each row as these six fields joined by single spaces, for example
  // "12 Борщ 2 360 КУХНЯ Анна".
  return FileRows(file, {"stol", "bname", "kol", "summ", "type", "garc"});
}

// The newest printout in print/ and the number of pages it holds.
int NewestPdfPages(const QString& templateBase) {
  QDir dir("print");
  // QDir::Time sorts the most recently modified file first, so files.first() is the printout made
  // by the step just run.
  const QStringList files = dir.entryList({templateBase + "-*.pdf"}, QDir::Files, QDir::Time);
  // Returns 0 when there is no printout or it cannot be opened, so a page-count comparison fails
  // instead of the test crashing.
  if (files.isEmpty()) return 0;
  QFile f(dir.filePath(files.first()));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  // Counts page objects only: the negative lookahead skips "/Type /Pages", the page-tree node, so
  // a one-page file with one /Pages and one /Page counts 1.
  static const QRegularExpression page("/Type\\s*/Page(?!s)");
  int n = 0;
  for (auto it = page.globalMatch(f.readAll()); it.hasNext(); it.next()) ++n;
  return n;
}

}  // namespace

// Each private slot runs against its own program, built by init and destroyed by cleanup, so files
// written by one test do not reach the next.
class DayTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    run_ = std::make_unique<ProgramUnderTest<TfMain>>();
    // With PdfFile every printout lands as a file in print/, which is where NewestPdfPages looks
    // and what the PrintNote tooltip names.
    run_->window->fRep.SetPrintDestination(report::PrintDestination::PdfFile);
    // The window is shown so that mouse clicks on the hall panels reach real widgets.
    run_->window->show();
  }
  // Destroying the program between slots also drops its recorded dialogs, so each test's dialog
  // lists start empty.
  void cleanup() { run_.reset(); }

  // The handlers run as each modal window appears: the code prompt, then the table window, and the
  // entry window opens from inside the table step when sAdd is clicked.
  void aWholeDay() {
    TfMain& m = *run_->window;
    ModalScript script;
    script.On<TfCodeGarc>([](TfCodeGarc* w) {
      QCOMPARE(w->windowTitle(), QString("Код официанта"));
      QCOMPARE(w->focusWidget(), Child<QLineEdit>(w, "eCode"));
      // Code 111 signs in Анна, as the table window's title below shows.
      QTest::keyClicks(Child<QLineEdit>(w, "eCode"), "111");
      QTest::keyClick(Child<QLineEdit>(w, "eCode"), Qt::Key_Return);
    });
    script.On<TfStolDetal>([&](TfStolDetal* w) {
      QCOMPARE(w->windowTitle(), QString("Стол №12 Анна"));
      // Table 12 has no lines in the demo data.
      QCOMPARE(Child<TDBGrid>(w, "RxDBGrid1")->Model()->rowCount(), 0);
      Child<QToolButton>(w, "sAdd")->click();  // the entry window's step runs here
      // The grid lists the three lines from the entry step; column 4 holds the waiter's name, and
      // the hall label for table 12 now shows it.
      QCOMPARE(ColumnTexts(Child<TDBGrid>(w, "RxDBGrid1"), 0), (QStringList{"Борщ", "Морс клюквенный", "Сырники"}));
      QCOMPARE(ColumnTexts(Child<TDBGrid>(w, "RxDBGrid1"), 4), (QStringList{"Анна", "Анна", "Анна"}));
      QCOMPARE(m.NameLabel(12)->text(), QString("Анна"));

      // BitBtn3 prints the kitchen ticket: it holds the two КУХНЯ lines but not the Морс line,
      // whose type is БАР in the smena.d rows checked after the day.
      Child<QPushButton>(w, "BitBtn3")->click();
      const QString ticket = Q(m.fRep.ExportToText());
      QVERIFY2(ticket.contains("Борщ") && ticket.contains("Сырники"), qPrintable(ticket));
      QVERIFY2(!ticket.contains("Морс"), qPrintable(ticket));
      QVERIFY(ticket.contains("12") && ticket.contains("Анна"));
      QCOMPARE(NewestPdfPages("zakkuh"), 1);
      // Without a printer the main window says where the file went, without a box.
      const QString note = Child<QLabel>(&m, "PrintNote")->toolTip();
      QVERIFY2(note.startsWith("Принтер не найден. Отчёт сохранён в файл «") && note.contains("/print/zakkuh-"),
               qPrintable(note));
      QCOMPARE(Child<QLabel>(&m, "PrintNote")->accessibleName(), note);
      QCOMPARE(Child<QLabel>(&m, "PrintNote")->accessibleDescription(), QString("Куда сохранена печать"));
      // After the ticket the KuhOnly filter is off again, all three lines are back in view and
      // tZal stands on its first record.
      QVERIFY(m.statusBar()->isVisible());
      QVERIFY(!m.KuhOnly);
      QCOMPARE(Child<TDBGrid>(w, "RxDBGrid1")->Model()->rowCount(), 3);
      QCOMPARE(m.tZal.RecNo(), 1);

      // BitBtn1 prints the bill: 530 is the two КУХНЯ lines (360 + 170), 80 the БАР line and 610
      // their total.
      Child<QPushButton>(w, "BitBtn1")->click();
      const QString bill = Q(m.fRep.ExportToText());
      for (const char* sum : {"530 р.", "80 р.", "0 р.", "610 р."}) QVERIFY2(bill.contains(sum), sum);
      QCOMPARE(NewestPdfPages("check"), 2);
      // Settling the bill empties the table and clears its name label; the lines move to smena.d.
      QCOMPARE(Child<TDBGrid>(w, "RxDBGrid1")->Model()->rowCount(), 0);
      QVERIFY(m.NameLabel(12)->text().isEmpty());
      // BitBtn2 closes the table window, which ends the panel click.
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    script.On<TfZakazDetal>([&](TfZakazDetal* w) {
      QCOMPARE(w->windowTitle(), QString("Строка заказа"));
      QCOMPARE(w->focusWidget(), Child<QLineEdit>(w, "efName"));
      // The search starts with the whole menu of 14 dishes; the upper-case "ЧАЙ" still finds the
      // two teas, so the search ignores case.
      QCOMPARE(Child<TDBGrid>(w, "RxDBGrid1")->Model()->rowCount(), 14);
      TypeText(Child<QLineEdit>(w, "efName"), "ЧАЙ");
      QCOMPARE(ColumnTexts(Child<TDBGrid>(w, "RxDBGrid1"), 0), (QStringList{"Чай чёрный", "Чай зелёный"}));
      // Борщ twice gives 360 in smena.d, so one portion costs 180, as in the missing-template
      // test.
      EnterLine(w, "борщ", 2);
      EnterLine(w, "морс", 1);
      EnterLine(w, "сырн", 1);
      // After the last line the search still shows what was typed for it.
      QCOMPARE(Child<QLineEdit>(w, "efName")->text(), QString("сырн"));
      Child<QPushButton>(w, "BitBtn2")->click();
      // Closing the entry window clears FindText and unfilters the menu, so the next entry starts
      // from all 14 dishes.
      QCOMPARE(m.FindText, std::string());
      QCOMPARE(m.tMenu.RecordCount(), 14);
    });
    // This one click drives the whole nested script; Finished confirms every handler ran.
    QTest::mouseClick(m.Panel(12), Qt::LeftButton);
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    // The whole day went through without a single dialog.
    QCOMPARE(run_->dialogs.Shown().size(), size_t{0});
    // zal.d holds only unpaid lines, so after the bill it is empty and the settled lines are in
    // smena.d.
    QVERIFY(FileLines("zal.d").isEmpty());
    QCOMPARE(FileLines("smena.d"), (QStringList{"12 Борщ 2 360 КУХНЯ Анна", "12 Морс клюквенный 1 80 БАР Анна",
                                                "12 Сырники 1 170 КУХНЯ Анна"}));

    // Saved first so the comparison after the close checks that exactly the shift's three lines
    // are appended to oper.d and earlier entries stay.
    const QStringList journalBefore = FileLines("oper.d");
    // The recorded dialogs answer yes to the confirmation the shift close asks.
    run_->dialogs.Answer(true);
    Child<QAction>(&m, "N2")->trigger();
    QCOMPARE(run_->dialogs.Texts(DialogKind::Confirm), QStringList{"Закрыть смену ?"});
    const QString report = Q(m.fRep.ExportToText());
    for (const char* text : {"Борщ", "Сырники", "Морс", "610", "530", "Анна"}) QVERIFY2(report.contains(text), text);
    // rTab holds the three settled lines the day report was built from.
    QCOMPARE(m.rTab.RecordCount(), 3);
    const QStringList shift = {"12 Борщ 2 360 КУХНЯ Анна", "12 Морс клюквенный 1 80 БАР Анна",
                               "12 Сырники 1 170 КУХНЯ Анна"};
    QCOMPARE(FileLines("oper.d"), journalBefore + shift);
    // Closing the shift empties smena.d once its lines are in the journal.
    QVERIFY(FileLines("smena.d").isEmpty());
  }

  // Each row differs from the valid code 111 in one way: another code, a prefix, one character too
  // many, or nothing; all must be refused.
  void signInNeedsTheWholeCode_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("another code") << "999";
    QTest::newRow("a beginning") << "11";
    QTest::newRow("one more character") << "1111";
    QTest::newRow("empty") << "";
  }
  void signInNeedsTheWholeCode() {
    QFETCH(QString, code);
    ModalScript script;
    script.On<TfCodeGarc>([&](TfCodeGarc* w) {
      QTest::keyClicks(Child<QLineEdit>(w, "eCode"), code);
      QTest::keyClick(Child<QLineEdit>(w, "eCode"), Qt::Key_Return);
    });
    QTest::mouseClick(run_->window->Panel(3), Qt::LeftButton);
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    // The refusal is a plain message; StolNo still records table 3, but no waiter is signed in.
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message), QStringList{"Не выбран официант !!!"});
    QCOMPARE(run_->window->StolNo, 3);
    QVERIFY(run_->window->GarcName.empty());
  }

  // The first click signs in Борис with 222 and closes his table; the second click closes the
  // prompt, which shows no dialog and leaves GarcName as it was.
  void closingThePromptSignsNobodyIn() {
    ModalScript script;
    script.On<TfCodeGarc>([](TfCodeGarc* w) {
      QTest::keyClicks(Child<QLineEdit>(w, "eCode"), "222");
      QTest::keyClick(Child<QLineEdit>(w, "eCode"), Qt::Key_Return);
    });
    script.On<TfStolDetal>([](TfStolDetal* w) { Child<QPushButton>(w, "BitBtn2")->click(); });
    script.On<TfCodeGarc>([](TfCodeGarc* w) { w->close(); });
    QTest::mouseClick(run_->window->Panel(1), Qt::LeftButton);
    QTest::mouseClick(run_->window->Panel(2), Qt::LeftButton);
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QVERIFY(run_->dialogs.Shown().empty());
    QCOMPARE(run_->window->GarcName, std::string("Борис"));
  }

  void deletingAsksFirstAndAnEmptyTableRefuses() {
    ModalScript script;
    script.On<TfCodeGarc>(TypeCode("333"));
    script.On<TfStolDetal>([&](TfStolDetal* w) {
      Child<QToolButton>(w, "sAdd")->click();
      run_->dialogs.Answer(false);
      Child<QToolButton>(w, "sDel")->click();
      // Answering no leaves both lines in the file.
      QCOMPARE(FileLines("zal.d").size(), 2);
      run_->dialogs.Answer(true);
      Child<QToolButton>(w, "sDel")->click();  // the line entered last is selected
      QCOMPARE(FileLines("zal.d"), QStringList{"33 Капучино 1 120 БАР Вера"});
      run_->dialogs.Answer(true);
      // Deleting the last line empties zal.d.
      Child<QToolButton>(w, "sDel")->click();
      QVERIFY(FileLines("zal.d").isEmpty());
      run_->dialogs.Answer(true);
      // On the now empty table the confirmation is still asked, four in all, and the engine's
      // empty-dataset error follows.
      Child<QToolButton>(w, "sDel")->click();
      // The table's name label keeps Вера even after its last line is deleted.
      QCOMPARE(run_->window->NameLabel(33)->text(), QString("Вера"));
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    script.On<TfZakazDetal>([](TfZakazDetal* w) {
      EnterLine(w, "капуч", 1);
      EnterLine(w, "хлеб", 1);
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    QTest::mouseClick(run_->window->Panel(33), Qt::LeftButton);
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(run_->dialogs.Texts(DialogKind::Confirm), QStringList(4, "Удалить строку ?"));
    QCOMPARE(run_->dialogs.Texts(DialogKind::Error),
             QStringList{"tZal: Cannot perform this operation on an empty dataset"});
  }

  // The line for table 21 is posted while the view shows only table 1; the close still refuses, so
  // the check covers every table, not only the filtered view, and asks nothing.
  void theShiftStaysOpenWhileATableHasLines() {
    TfMain& m = *run_->window;
    m.tZal.Append();
    m.tZal.FieldByName("stol")->SetAsInteger(21);
    m.tZal.Post();
    m.StolNo = 1;
    m.tZal.SetFiltered(true);  // the line is not in the view
    Child<QAction>(&m, "N2")->trigger();
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message),
             QStringList{"Еще все клиенты не расчитались! Смену закрыть невозможно !"});
    QVERIFY(run_->dialogs.Texts(DialogKind::Confirm).isEmpty());
  }

  // With both templates gone, each print shows an error naming its missing template, ticket first,
  // then bill.
  void aMissingTemplateIsNamedAndNothingMoves() {
    TfMain& m = *run_->window;
    QFile::remove("check.frf");
    QFile::remove("zakkuh.frf");
    ModalScript script;
    script.On<TfCodeGarc>(TypeCode("111"));
    script.On<TfStolDetal>([&](TfStolDetal* w) {
      Child<QToolButton>(w, "sAdd")->click();
      Child<QPushButton>(w, "BitBtn3")->click();
      // The failed ticket leaves every line in view, the bar line too.
      QVERIFY(!m.KuhOnly);
      QCOMPARE(Child<TDBGrid>(w, "RxDBGrid1")->Model()->rowCount(), 2);
      Child<QPushButton>(w, "BitBtn1")->click();
      // The failed bill moves nothing: both lines stay in the grid and in zal.d, and smena.d stays
      // empty.
      QCOMPARE(Child<TDBGrid>(w, "RxDBGrid1")->Model()->rowCount(), 2);
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    script.On<TfZakazDetal>([](TfZakazDetal* w) {
      EnterLine(w, "борщ", 1);
      EnterLine(w, "морс", 1);
      w->close();  // Esc or the window manager: the menu shows everything again too
    });
    QTest::mouseClick(m.Panel(2), Qt::LeftButton);
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    const QStringList errors = run_->dialogs.Texts(DialogKind::Error);
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors[0].contains("zakkuh.frf"), qPrintable(errors[0]));
    QVERIFY2(errors[1].contains("check.frf"), qPrintable(errors[1]));
    QCOMPARE(FileLines("zal.d"), (QStringList{"2 Борщ 1 180 КУХНЯ Анна", "2 Морс клюквенный 1 80 БАР Анна"}));
    QVERIFY(FileLines("smena.d").isEmpty());
    // Closing the entry window restores the whole menu here too.
    QCOMPARE(m.tMenu.RecordCount(), 14);
  }

  // The file is unwritable only while the entry step runs, so the save of the new line fails and
  // the grid checked after sAdd shows none.
  void aFailedSaveIsExplainedAndTheLineIsNotShown() {
    TfMain& m = *run_->window;
    ModalScript script;
    script.On<TfCodeGarc>(TypeCode("111"));
    script.On<TfStolDetal>([](TfStolDetal* w) {
      Child<QToolButton>(w, "sAdd")->click();
      QCOMPARE(Child<TDBGrid>(w, "RxDBGrid1")->Model()->rowCount(), 0);
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    script.On<TfZakazDetal>([](TfZakazDetal* w) {
      UnwritableFile locked("zal.d");
      EnterLine(w, "борщ", 1);
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    QTest::mouseClick(m.Panel(14), Qt::LeftButton);
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(run_->dialogs.Texts(DialogKind::Error),
             QStringList{"Не удалось сохранить файл «zal.d»: Cannot write file \"zal.d\": No space left on device.\n"
                         "Строка заказа не добавлена."});
    QVERIFY(m.NameLabel(14)->text().isEmpty());
    // The failed append is not left open: tZal is back in browse state and the table's label stays
    // empty.
    QCOMPARE(m.tZal.State(), dsBrowse);
  }

  // Copying and moving puts a new file with the same content at zal.d; the station then refuses to
  // write over it, leaves it empty and tells the waiter to restart.
  void aTableFileAnotherProgramReplacedIsLeftAndTheWaiterToldWhatToDo() {
    TfMain& m = *run_->window;
    // Someone copies zal.d back into place with the shell, as when putting
    // back a copy: a file the station did not read.
    QCOMPARE(QProcess::execute("cp", {"zal.d", "zal.d.copy"}), 0);
    QCOMPARE(QProcess::execute("mv", {"zal.d.copy", "zal.d"}), 0);
    ModalScript script;
    script.On<TfCodeGarc>(TypeCode("111"));
    script.On<TfStolDetal>([](TfStolDetal* w) {
      Child<QToolButton>(w, "sAdd")->click();
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    script.On<TfZakazDetal>([](TfZakazDetal* w) {
      EnterLine(w, "борщ", 1);
      Child<QPushButton>(w, "BitBtn2")->click();
    });
    QTest::mouseClick(m.Panel(14), Qt::LeftButton);
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    QCOMPARE(run_->dialogs.Texts(DialogKind::Error),
             QStringList{"Файл «zal.d» не сохранён: пока программа работала, его заменила другая программа. "
                         "Чтобы не стереть её данные, файл оставлен как есть.\n"
                         "Строка заказа не добавлена.\n"
                         "Закройте программу и запустите её снова: она прочитает файл заново. Затем повторите."});
    QVERIFY(FileLines("zal.d").isEmpty());
    QVERIFY(m.NameLabel(14)->text().isEmpty());
  }

  void anOlderDayReportTemplateStillPrints() {
    // The six objects of a day report and its rows: none of the shift's
    // number, takings or list by waiter.
    QFile t("dayrep.frf");
    QVERIFY(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
    t.write(
        "{\"format\": \"garc-report\", \"version\": 1, \"pages\": [{\"width\": 80, \"height\": 0, \"bands\": ["
        "{\"type\": \"title\", \"height\": 10, \"objects\": [{\"name\": \"date\", \"width\": 30, \"height\": 5},"
        " {\"name\": \"garc\", \"left\": 30, \"width\": 30, \"height\": 5}]},"
        "{\"type\": \"masterData\", \"dataSet\": \"fDayRep\", \"height\": 5, \"objects\": ["
        " {\"width\": 40, \"height\": 5, \"text\": \"[fDayRep.name]\"}]},"
        "{\"type\": \"summary\", \"height\": 10, \"objects\": [{\"name\": \"kuh\", \"width\": 15, \"height\": 5},"
        " {\"name\": \"bar\", \"left\": 15, \"width\": 15, \"height\": 5},"
        " {\"name\": \"usl\", \"left\": 30, \"width\": 15, \"height\": 5},"
        " {\"name\": \"vsego\", \"left\": 45, \"width\": 15, \"height\": 5}]}]}]}");
    t.close();
    TfMain& m = *run_->window;
    // Confirming the close on a day without open lines prints the day report from the old
    // template, one page and no error.
    run_->dialogs.Answer(true);
    Child<QAction>(&m, "N2")->trigger();
    QVERIFY(run_->dialogs.Texts(DialogKind::Error).isEmpty());
    QCOMPARE(NewestPdfPages("dayrep"), 1);
  }

  // The windows are built directly, without being shown, just to read their controls' accessible
  // names and the quantity range.
  void everyControlHasANameAScreenReaderCanRead() {
    TfMain& m = *run_->window;
    m.StolNo = 12;
    TfStolDetal table(m);
    TfZakazDetal entry(m, &table);
    TfCodeGarc prompt(&m);
    for (QWidget* w :
         std::initializer_list<QWidget*>{Child<QToolButton>(&table, "sAdd"), Child<QToolButton>(&table, "sDel"),
                                         Child<TDBGrid>(&table, "RxDBGrid1"), Child<QPushButton>(&table, "BitBtn1"),
                                         Child<QPushButton>(&table, "BitBtn2"), Child<QPushButton>(&table, "BitBtn3"),
                                         Child<QLineEdit>(&entry, "efName"), Child<TDBGrid>(&entry, "RxDBGrid1"),
                                         Child<TSpinEdit>(&entry, "eKol"), Child<QPushButton>(&entry, "BitBtn1"),
                                         Child<QPushButton>(&entry, "BitBtn2"), Child<QLineEdit>(&prompt, "eCode")})
      QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    QCOMPARE(Child<QToolButton>(&table, "sAdd")->accessibleName(), QString("Добавить"));
    QCOMPARE(Child<QToolButton>(&table, "sDel")->accessibleName(), QString("Удалить"));
    QCOMPARE(Child<QLineEdit>(&entry, "efName")->accessibleName(), QString("Поиск"));
    QCOMPARE(Child<TSpinEdit>(&entry, "eKol")->accessibleName(), QString("Количество"));
    QCOMPARE(Child<QLineEdit>(&prompt, "eCode")->accessibleName(), QString("Код официанта"));
    // The 1 to 999 range matches the refusal text for quantities out of range.
    QCOMPARE(Child<TSpinEdit>(&entry, "eKol")->minimum(), 1);
    QCOMPARE(Child<TSpinEdit>(&entry, "eKol")->maximum(), 999);
    QCOMPARE(Child<TDBGrid>(&table, "RxDBGrid1")->Model()->ColumnTitle(0), QString("Заказ"));
    QCOMPARE(Child<TDBGrid>(&table, "RxDBGrid1")->Model()->ColumnTitle(4), QString("Официант"));
  }

 private:
  // Owns the program under test: its window, its recorded dialogs and the data folder it works in.
  std::unique_ptr<ProgramUnderTest<TfMain>> run_;
};

// QTEST_MAIN creates the application and runs every private slot, with init and cleanup around
// each.
QTEST_MAIN(DayTest)
#include "day_test.moc"
