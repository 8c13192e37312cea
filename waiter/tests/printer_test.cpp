// The station's printouts on a real print server: a CUPS daemon of the
// test's own whose queue is the default printer. The kitchen ticket, the
// bill and the day report of a demo day go through the station's buttons
// and come back as the text of the PDF the printer received. A printer that
// refuses a job, or fails in the middle of one, is a message, and no line
// moves.
#include <QRegularExpression>
#include <QStatusBar>
#include <QtTest>

#include "children.h"
#include "order_lines.h"
#include "print_server.h"
#include "program_under_test.h"
#include "recording_dialogs.h"
#include "rtl/format_settings.h"
#include "station_steps.h"
#include "uMain.h"
#include "uStolDetal.h"

namespace {

// How often `pattern` occurs in `text`.
int Count(const QString& text, const QString& pattern) {
  int n = 0;
  for (auto it = QRegularExpression(pattern).globalMatch(text); it.hasNext(); it.next()) ++n;
  return n;
}

// The date and time the shift's first line was settled at, as a pattern.
QString SettledAt() {
  TDunorTable smena;
  OpenTable(smena, "smena.d");
  return QString::fromStdString(smena.FieldByName("date")->AsString() + " " + smena.FieldByName("time")->AsString());
}

}  // namespace

class PrinterTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    try {
      cups_ = std::make_unique<PrintServer>();
      cups_->AddQueue("kassa");
      cups_->AddQueue("unplugged", PrintServer::Device::kFailsMidJob);
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
  }
  void cleanupTestCase() { cups_.reset(); }

  void init() {
    cups_->Admin({"lpadmin", "-d", "kassa"});
    cups_->Admin({"cupsaccept", "kassa"});
    run_ = std::make_unique<ProgramUnderTest<TfMain>>();
    run_->window->show();
    run_->window->StolNo = 12;
    run_->window->GarcName = "Анна";
    run_->window->tZal.SetFiltered(true);
  }
  void cleanup() { run_.reset(); }

  void aDemoDayPrintsOnTheDefaultPrinter() {
    TfMain& m = *run_->window;
    Order(m, "борщ", 2);
    Order(m, "морс", 1);
    Order(m, "сырн", 1);
    TfStolDetal table(m);
    const qsizetype before = cups_->Jobs().size();

    Child<QPushButton>(&table, "BitBtn3")->click();
    QCOMPARE(run_->dialogs.Shown().size(), size_t{0});
    QCOMPARE(cups_->Jobs().size(), before + 1);
    const QString ticket = PdfText(cups_->Jobs().back());
    for (const char* line :
         {"ЗАКАЗ НА КУХНЮ", "Стол:\\s+12", "Дата:\\s+\\d\\d\\.\\d\\d\\.\\d{4}\\s+\\d{1,2}:\\d\\d:\\d\\d",
          "Официант:\\s+Анна", "Борщ\\s+2\\n", "Сырники\\s+1\\n"})
      QVERIFY2(Count(ticket, line) == 1, qPrintable(line + QString(" in:\n") + ticket));
    QVERIFY2(!ticket.contains("Морс"), qPrintable(ticket));
    // A printout that reached a printer leaves no note.
    QVERIFY(Child<QLabel>(&m, "PrintNote")->text().isEmpty());
    QVERIFY(m.statusBar()->isHidden());

    Child<QPushButton>(&table, "BitBtn1")->click();
    QCOMPARE(run_->dialogs.Shown().size(), size_t{0});
    QCOMPARE(cups_->Jobs().size(), before + 2);
    const QString bill = PdfText(cups_->Jobs().back());
    QCOMPARE(bill.count('\f'), 2);  // two pages: the bill twice
    const QString settled = SettledAt().replace(" ", "\\s+");
    for (const QString& line :
         {QString("СЧЁТ"), QString("Стол:\\s+12"), "Дата:\\s+" + settled, QString("Официант:\\s+Анна"),
          QString("Борщ\\s+2\\s+180\\s+360\\n"), QString("Морс клюквенный\\s+1\\s+80\\s+80\\n"),
          QString("Сырники\\s+1\\s+170\\s+170\\n"), QString("Кухня:\\s+530 р\\."), QString("Бар:\\s+80 р\\."),
          QString("Прочее:\\s+0 р\\."), QString("ИТОГО:\\s+610 р\\.")})
      QVERIFY2(Count(bill, line) == 2, qPrintable(line + " in:\n" + bill));
    QVERIFY(FileBytes("zal.d").find("Борщ") == std::string::npos);

    const int32_t journal = m.journal.RecordCount();
    run_->dialogs.Answer(true);
    Child<QAction>(&m, "N2")->trigger();
    QCOMPARE(run_->dialogs.Texts(DialogKind::Error), QStringList());
    QCOMPARE(cups_->Jobs().size(), before + 3);
    const QString day = PdfText(cups_->Jobs().back());
    for (const char* line :
         {"Отчёт за смену", "Дата:\\s+\\d\\d\\.\\d\\d\\.\\d{4} \\d{1,2}:\\d\\d:\\d\\d", "Официант:\\s+Анна",
          "Борщ\\s+2\\s+180\\s+360\\n", "Морс клюквенный\\s+1\\s+80\\s+80\\n", "Сырники\\s+1\\s+170\\s+170\\n",
          "Кухня:\\s+530\\n", "Бар:\\s+80\\n", "Прочее:\\s+0\\n", "Всего:\\s+610\\n"})
      QVERIFY2(Count(day, line) == 1, qPrintable(line + QString(" in:\n") + day));
    // The demo's journal holds shifts 1 to 3: this is the fourth, with its
    // takings, by waiter too, and its first and last settlement.
    for (const QString& line :
         {QString("Смена №\\s*4\\n"), QString("Выручка:\\s+610\\n"), QString("Выручка по официантам"),
          QString("Анна\\s+3\\s+610\\n"), "Первый счёт:\\s+" + settled, "Последний:\\s+" + settled})
      QVERIFY2(Count(day, line) == 1, qPrintable(line + " in:\n" + day));
    QCOMPARE(m.journal.RecordCount(), journal + 3);
  }

  void aPrinterThatRefusesJobsIsNamedAndTheTableKeepsItsLines() {
    TfMain& m = *run_->window;
    Order(m, "борщ", 1);
    const std::string zal = FileBytes("zal.d"), smena = FileBytes("smena.d");
    const qsizetype before = cups_->Jobs().size();
    cups_->Admin({"cupsreject", "kassa"});
    TfStolDetal table(m);

    Child<QPushButton>(&table, "BitBtn1")->click();
    QCOMPARE(run_->dialogs.Texts(DialogKind::Error),
             QStringList{"Не удалось напечатать отчёт на принтере «kassa»: принтер не принимает задания"});
    QCOMPARE(FileBytes("zal.d"), zal);
    QCOMPARE(FileBytes("smena.d"), smena);
    QCOMPARE(Child<TDBGrid>(&table, "RxDBGrid1")->Model()->rowCount(), 1);
    QCOMPARE(cups_->Jobs().size(), before);
  }

  void aPrinterThatFailsMidJobIsNamedAndTheShiftStaysOpen() {
    TfMain& m = *run_->window;
    Order(m, "борщ", 1);
    TfStolDetal table(m);
    Child<QPushButton>(&table, "BitBtn1")->click();  // settled on the printer that works
    const std::string smena = FileBytes("smena.d"), oper = FileBytes("oper.d");
    QVERIFY(smena.find("\xc1\xee\xf0\xf9") != std::string::npos);  // "Борщ" in the tables' code page
    cups_->Admin({"lpadmin", "-d", "unplugged"});

    run_->dialogs.Answer(true);
    Child<QAction>(&m, "N2")->trigger();
    QCOMPARE(run_->dialogs.Texts(DialogKind::Error),
             QStringList{"Не удалось напечатать отчёт на принтере «unplugged»: "
                         "задание не напечатано (the printer does not answer)"});
    QCOMPARE(FileBytes("smena.d"), smena);
    QCOMPARE(FileBytes("oper.d"), oper);
    // The failed job is cancelled: it will not print once the printer is back.
    QCOMPARE(cups_->Admin({"lpstat", "-o", "unplugged"}), QString());
  }

 private:
  std::unique_ptr<PrintServer> cups_;
  std::unique_ptr<ProgramUnderTest<TfMain>> run_;
};

QTEST_MAIN(PrinterTest)
#include "printer_test.moc"
