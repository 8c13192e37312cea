// The kitchen's tickets on a real print server: a ticket lists only the
// dishes the kitchen has not had yet, a ticket printed again says «ПОВТОР»,
// a dish taken back prints «ОТМЕНА» before it goes, a printer that fails
// marks nothing, and a template may send the ticket to the kitchen's own
// printer. A zal.d that cannot hold the mark repeats every kitchen line.
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include "children.h"
#include "order_lines.h"
#include "print_server.h"
#include "program_under_test.h"
#include "recording_dialogs.h"
#include "station_steps.h"
#include "uMain.h"
#include "uStolDetal.h"

namespace {

// The dish lines of a ticket: "Борщ 2", in print order.
QStringList Dishes(const QString& ticket) {
  QStringList out;
  // Matches a line that ends in whitespace and a whole number, capturing the trimmed text before
  // it and the number: "  Борщ   2 " gives "Борщ" and "2". It is static, so the pattern is built
  // once for all calls.
  static const QRegularExpression line("^\\s*(\\S.*\\S)\\s+(\\d+)\\s*$", QRegularExpression::MultilineOption);
  // The search starts at the quantity column's heading, so the title and header lines above it are
  // never taken for dishes.
  const int body = static_cast<int>(ticket.indexOf("К-во"));
  for (auto it = line.globalMatch(ticket.mid(body)); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Header lines that also end in a number are dropped, which leaves only the dish rows.
    if (m.captured(1).startsWith("Стол") || m.captured(1).startsWith("Дата")) continue;
    out << m.captured(1) + " " + m.captured(2);
  }
  return out;
}

// "bname kuh" of every line of zal.d.
QStringList Marks() {
  // Reads zal.d again from disk rather than the window's table, so the result shows what was
  // actually saved.
  TDunorTable t;
  OpenTable(t, "zal.d");
  QStringList out;
  for (t.First(); !t.Eof(); t.Next())
    out << QString::fromStdString(t.FieldByName("bname")->AsString() + " " + t.FieldByName("kuh")->AsString());
  return out;
}

// Selects the line of the table window's list whose dish is `bname`.
void Select(TfMain& m, const std::string& bname) { QVERIFY(m.tZal.Locate("bname", bname, 0)); }

}  // namespace

// The print server is built once and shared by every test function, while the program under test
// is built anew before each one.
class KitchenTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    try {
      cups_ = std::make_unique<PrintServer>();
      cups_->AddQueue("kassa");
      cups_->AddQueue("kuhnya");
      // Makes kassa the default queue, so a printout whose template names no printer goes there;
      // kuhnya gets jobs only when a template names it.
      cups_->Admin({"lpadmin", "-d", "kassa"});
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
  }
  void cleanupTestCase() { cups_.reset(); }

  void init() {
    // Some tests leave kassa rejecting jobs; accepting again here keeps one test's refusal from
    // reaching the next.
    cups_->Admin({"cupsaccept", "kassa"});
    run_ = std::make_unique<ProgramUnderTest<TfMain>>();
    // Start must follow construction, because it sets the table number, waiter and filter that
    // every ticket depends on.
    Start();
  }
  void cleanup() { run_.reset(); }

  void eachTicketListsOnlyWhatTheKitchenHasNotHad() {
    TfMain& m = *run_->window;
    Order(m, "борщ", 2);
    Order(m, "морс", 1);  // the bar's: never on a kitchen ticket
    Order(m, "сырн", 1);
    TfStolDetal table(m);
    Child<QPushButton>(&table, "BitBtn3")->click();
    // The bar's Морс is left out, and the kitchen dishes keep the order in which they were
    // entered.
    QCOMPARE(Dishes(LastJob()), (QStringList{"Борщ 2", "Сырники 1"}));
    QVERIFY(!LastJob().contains("ПОВТОР"));
    // Only the two printed kitchen lines are marked; the bar line stays at 0 even though it was on
    // the table when the ticket went.
    QCOMPARE(Marks(), (QStringList{"Борщ 1", "Морс клюквенный 0", "Сырники 1"}));
    // Printing leaves all three lines on view and puts the cursor back on the first line.
    QCOMPARE(Child<TDBGrid>(&table, "RxDBGrid1")->Model()->rowCount(), 3);
    QCOMPARE(m.tZal.RecNo(), 1);

    Order(m, "пельм", 3);
    Child<QPushButton>(&table, "BitBtn3")->click();
    // Борщ and Сырники are already marked, so the second ticket holds only the dish added since.
    QCOMPARE(Dishes(LastJob()), QStringList{"Пельмени со сметаной 3"});

    // Nothing new: the question; "Нет" prints nothing, "Да" all again, marked.
    const qsizetype jobs = cups_->Jobs().size();
    run_->dialogs.Answer(false);
    Child<QPushButton>(&table, "BitBtn3")->click();
    // "Нет" leaves the job count unchanged: no ticket is printed at all, not even an empty one.
    QCOMPARE(cups_->Jobs().size(), jobs);
    run_->dialogs.Answer(true);
    Child<QPushButton>(&table, "BitBtn3")->click();
    QCOMPARE(cups_->Jobs().size(), jobs + 1);
    // A repeat lists every kitchen line of the table in entry order, not just the last ticket's
    // lines.
    QCOMPARE(Dishes(LastJob()), (QStringList{"Борщ 2", "Сырники 1", "Пельмени со сметаной 3"}));
    QVERIFY2(LastJob().contains("ПОВТОР"), qPrintable(LastJob()));
    QCOMPARE(run_->dialogs.Texts(DialogKind::Confirm),
             QStringList(2, "Все блюда стола уже отправлены на кухню. Напечатать повторно?"));
    QVERIFY(run_->dialogs.Texts(DialogKind::Error).isEmpty());
  }

  void aTableWithoutKitchenLinesPrintsTheHeaderOnly() {
    TfMain& m = *run_->window;
    Order(m, "морс", 1);
    TfStolDetal table(m);
    Child<QPushButton>(&table, "BitBtn3")->click();
    // With no kitchen lines, no "already sent" question is asked; the ticket still prints with its
    // heading and the waiter set in Start.
    QVERIFY(Dishes(LastJob()).isEmpty());
    QVERIFY2(LastJob().contains("ЗАКАЗ НА КУХНЮ") && LastJob().contains("Анна"), qPrintable(LastJob()));
    QVERIFY(run_->dialogs.Shown().empty());
  }

  void aDishTakenBackPrintsItsCancellationFirst() {
    TfMain& m = *run_->window;
    Order(m, "борщ", 2);
    Order(m, "солянка", 1);
    TfStolDetal table(m);
    Child<QPushButton>(&table, "BitBtn3")->click();
    Order(m, "сырн", 1);  // not sent yet
    const qsizetype jobs = cups_->Jobs().size();

    // Deleting a line the kitchen never had sends nothing to the printer.
    Select(m, "Сырники");
    run_->dialogs.Answer(true);
    Child<QToolButton>(&table, "sDel")->click();
    QCOMPARE(cups_->Jobs().size(), jobs);  // the kitchen never had it

    // Deleting a marked line first prints a cancellation ticket holding just that dish and its
    // quantity; only then does the line go, leaving Борщ as the one saved line.
    Select(m, "Солянка мясная");
    run_->dialogs.Answer(true);
    Child<QToolButton>(&table, "sDel")->click();
    QCOMPARE(cups_->Jobs().size(), jobs + 1);
    QCOMPARE(Dishes(LastJob()), QStringList{"Солянка мясная 1"});
    QVERIFY2(LastJob().contains("ОТМЕНА"), qPrintable(LastJob()));
    QCOMPARE(Marks(), QStringList{"Борщ 1"});

    // The printer refuses the cancellation: the line stays, and says why.
    cups_->Admin({"cupsreject", "kassa"});
    // With kassa rejecting, the cancellation cannot print, so the delete is called off and the
    // Борщ line and its mark stay in zal.d.
    Select(m, "Борщ");
    run_->dialogs.Answer(true);
    Child<QToolButton>(&table, "sDel")->click();
    QCOMPARE(Marks(), QStringList{"Борщ 1"});
    const QStringList errors = run_->dialogs.Texts(DialogKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains("«kassa»") && errors[0].endsWith("Строка не удалена: кухня не получила талон отмены. "
                                                                 "Повторите, когда принтер заработает."),
             qPrintable(errors[0]));
  }

  // A refused ticket leaves the line unmarked, so the same press after the printer accepts again
  // prints a first ticket, without «ПОВТОР».
  void aPrinterThatRefusesMarksNothing() {
    TfMain& m = *run_->window;
    Order(m, "борщ", 1);
    TfStolDetal table(m);
    cups_->Admin({"cupsreject", "kassa"});
    Child<QPushButton>(&table, "BitBtn3")->click();
    QCOMPARE(run_->dialogs.Texts(DialogKind::Error).size(), 1);
    QCOMPARE(Marks(), QStringList{"Борщ 0"});
    cups_->Admin({"cupsaccept", "kassa"});
    Child<QPushButton>(&table, "BitBtn3")->click();
    QCOMPARE(Dishes(LastJob()), QStringList{"Борщ 1"});
    QVERIFY(!LastJob().contains("ПОВТОР"));
  }

  // The template's printer key sends the kitchen ticket to kuhnya, while the bill still goes to
  // kassa and adds nothing to kuhnya.
  void theTicketGoesToTheQueueItsTemplateNames() {
    TfMain& m = *run_->window;
    NameKitchenQueue("kuhnya");
    Order(m, "борщ", 1);
    TfStolDetal table(m);
    const qsizetype kitchen = cups_->Jobs("kuhnya").size(), bar = cups_->Jobs("kassa").size();
    Child<QPushButton>(&table, "BitBtn3")->click();
    QCOMPARE(cups_->Jobs("kuhnya").size(), kitchen + 1);
    QCOMPARE(Dishes(PdfText(cups_->Jobs("kuhnya").back())), QStringList{"Борщ 1"});
    Child<QPushButton>(&table, "BitBtn1")->click();
    QCOMPARE(cups_->Jobs("kassa").size(), bar + 1);
    QCOMPARE(cups_->Jobs("kuhnya").size(), kitchen + 1);
    QVERIFY(run_->dialogs.Shown().empty());
  }

  // A queue the print server does not know gives no job on any queue, one error naming both the
  // queue and the template, and no mark.
  void aQueueThatIsNotThereIsNamedAndNothingIsMarked() {
    TfMain& m = *run_->window;
    NameKitchenQueue("nowhere");
    Order(m, "борщ", 1);
    TfStolDetal table(m);
    const qsizetype jobs = cups_->Jobs().size();
    Child<QPushButton>(&table, "BitBtn3")->click();
    QCOMPARE(cups_->Jobs().size(), jobs);
    QCOMPARE(run_->dialogs.Texts(DialogKind::Error),
             QStringList{"Принтер «nowhere», указанный в шаблоне «zakkuh.frf», не найден в системе печати. Ничего не "
                         "напечатано. Проверьте имя очереди печати (ключ \"printer\" шаблона) или подключите "
                         "принтер."});
    QCOMPARE(Marks(), QStringList{"Борщ 0"});
  }

  void anOldZalWithoutTheMarkRepeatsEveryKitchenLine() {
    // A zal.d of the ten order-line fields only, as an older cafe has.
    QVERIFY(QFile::remove("zal.d"));
    QVERIFY(QFile::copy("smena.d", "zal.d"));
    // A new main window is built so that the replaced file is read; Start runs again because its
    // settings belong to the window.
    run_->window = std::make_unique<TfMain>();
    Start();
    TfMain& m = *run_->window;
    Order(m, "борщ", 1);
    TfStolDetal table(m);
    Child<QPushButton>(&table, "BitBtn3")->click();
    Order(m, "сырн", 2);
    Child<QPushButton>(&table, "BitBtn3")->click();
    // With nowhere to keep the mark, the second ticket lists Борщ again beside the new dish, yet
    // as a first ticket and with no question asked.
    QCOMPARE(Dishes(LastJob()), (QStringList{"Борщ 1", "Сырники 2"}));
    QVERIFY(!LastJob().contains("ПОВТОР"));
    QVERIFY(run_->dialogs.Shown().empty());
  }

  void anOldTemplateWithoutTheMarkStillPrints() {
    QFile t("zakkuh.frf");
    QVERIFY(t.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(t.readAll());
    t.close();
    // Removes the entry named "mark" up to the second closing brace after it and the comma that
    // follows it, that is, an entry holding one nested object.
    text.replace(QRegularExpression("\\{ \"name\": \"mark\"[^}]*\\}[^}]*\\},"), "");
    QVERIFY(!text.contains("\"mark\""));
    QVERIFY(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
    t.write(text.toUtf8());
    t.close();
    TfMain& m = *run_->window;
    Order(m, "борщ", 1);
    TfStolDetal table(m);
    Child<QPushButton>(&table, "BitBtn3")->click();
    // The second press finds Борщ already sent and asks; "Да" prints it again, and the missing
    // field causes no error.
    run_->dialogs.Answer(true);
    Child<QPushButton>(&table, "BitBtn3")->click();
    QCOMPARE(Dishes(LastJob()), QStringList{"Борщ 1"});
    QVERIFY(run_->dialogs.Texts(DialogKind::Error).isEmpty());
  }

 private:
  void Start() {
    TfMain& m = *run_->window;
    m.show();
    m.StolNo = 12;
    m.GarcName = "Анна";
    m.tZal.SetFiltered(true);
  }

  QString LastJob() const { return PdfText(cups_->Jobs().back()); }

  // Puts a "printer" key right after the version entry. If the template lacks the exact text
  // "version": 1, then nothing changes and tickets keep going to the default queue.
  static void NameKitchenQueue(const QString& queue) {
    QFile t("zakkuh.frf");
    QVERIFY(t.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(t.readAll());
    t.close();
    text.replace("\"version\": 1,", "\"version\": 1, \"printer\": \"" + queue + "\",");
    QVERIFY(t.open(QIODevice::WriteOnly | QIODevice::Truncate));
    t.write(text.toUtf8());
  }

  std::unique_ptr<PrintServer> cups_;
  // Rebuilt in init and reset in cleanup, so each test starts with its own program and window.
  std::unique_ptr<ProgramUnderTest<TfMain>> run_;
};

QTEST_MAIN(KitchenTest)
#include "kitchen_test.moc"
