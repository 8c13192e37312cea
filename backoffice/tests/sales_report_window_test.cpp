// "Отчеты о продажах" through its widgets, from a demo cafe whose journal
// holds three closed shifts of 14 lines on the three days before today: the
// groupings, the period, sorting, the journal's "Отчет" button, the CSV read
// back, the printout (a PDF in print/, and on a CUPS printer of the test's
// own) and a journal from before shifts were numbered.
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include "children.h"
#include "modal_script.h"
#include "print_server.h"
#include "program_under_test.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "sales_export.h"
#include "schema.h"
#include "uMain.h"
#include "uOper.h"
#include "uSalesReport.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
// Day(n) is the text of the date n days before today, as rtl::DateToText writes it. The demo's
// three shifts lie on Day(3), Day(2) and Day(1).
QString Day(int daysAgo) { return Q(rtl::DateToText(rtl::Today() - daysAgo)); }

// Every helper below reads the table through this view's model, so it sees the rows in the order
// the view shows them, with the total row last.
QTableView* Rows(QWidget* w) { return Child<QTableView>(w, "tvRows"); }

// Collects every row of one column, including the closing total row. Callers that want only the
// groups drop the last entry themselves.
QStringList Column(QWidget* w, int column) {
  QStringList out;
  QAbstractItemModel* m = Rows(w)->model();
  for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, column).data().toString();
  return out;
}

// Collects the texts of the horizontal header, one per column, left to right.
QStringList Titles(QWidget* w) {
  QStringList out;
  QAbstractItemModel* m = Rows(w)->model();
  for (int c = 0; c < m->columnCount(); ++c) out << m->headerData(c, Qt::Horizontal).toString();
  return out;
}

// The last row of the table: the total.
QStringList TotalRow(QWidget* w) {
  // On an empty model the row is -1, and each index is invalid, so every cell reads as an empty
  // string.
  QStringList out;
  QAbstractItemModel* m = Rows(w)->model();
  for (int c = 0; c < m->columnCount(); ++c) out << m->index(m->rowCount() - 1, c).data().toString();
  return out;
}

// What the demo journal's lines sum to, read from the file.
struct JournalSums {
  int lines = 0;
  double takings = 0;
};
// Reads the oper file directly rather than through the window. It counts every record and adds up
// the summ field as a float. The result is the reference that the report's totals are compared
// against.
JournalSums FileSums() {
  TDunorTable t;
  OpenTable(t, schema::file::kOper);
  JournalSums s;
  for (t.First(); !t.Eof(); t.Next()) {
    ++s.lines;
    s.takings += t.FieldByName(schema::field::kSumm)->AsFloat();
  }
  return s;
}

// Formats a value with the report's own cell formatting for the takings column. Expected texts
// built this way match the shown ones whatever the number format is, for example a decimal comma.
QString Money(double v) {
  sales::Row r;
  r.takings = v;
  return Q(sales::CellText(sales::Grouping::kItem, r, sales::kTakingsColumn));
}

// Selects a grouping by its visible caption. If the combo does not offer that caption, it records
// a failure that names the caption and leaves the selection as it was.
void Choose(QWidget* w, const char* caption) {
  auto* combo = Child<QComboBox>(w, "cbGrouping");
  const int i = combo->findText(QString::fromUtf8(caption));
  QVERIFY2(i >= 0, caption);
  combo->setCurrentIndex(i);
}

// Sets the date, hour, minute and second of one bound of the period. The suffix "From" or "To"
// picks the widgets. For example, SetBound(w, "To", 2, 23, 59, 59) puts Today()-2 into eDateTo and
// 23, 59, 59 into eHTo, eMTo and eSTo.
void SetBound(QWidget* w, const char* suffix, int daysAgo, int h, int m, int s) {
  Child<TDateEdit>(w, QStringLiteral("eDate%1").arg(suffix).toLatin1())->SetDayNumber(rtl::Today() - daysAgo);
  Child<TSpinEdit>(w, QStringLiteral("eH%1").arg(suffix).toLatin1())->setValue(h);
  Child<TSpinEdit>(w, QStringLiteral("eM%1").arg(suffix).toLatin1())->setValue(m);
  Child<TSpinEdit>(w, QStringLiteral("eS%1").arg(suffix).toLatin1())->setValue(s);
}

// The fields of a CSV line split at `separator` (no quoted fields in the demo).
QList<QStringList> CsvRows(const QByteArray& bytes, QChar separator) {
  // The bytes are decoded as UTF-8 and split at CRLF with empty parts skipped, so a final CRLF
  // adds no empty row. Callers strip the BOM before calling.
  QList<QStringList> rows;
  for (const QString& line : QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    rows << line.split(separator);
  return rows;
}

}  // namespace

// Each test function gets a fresh program under test through init and cleanup. The print server is
// started once and shared by every test in the run.
class SalesReportWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // If the server cannot start, QFAIL in initTestCase fails the case with the exception text, and
  // QtTest then runs none of the test functions.
  void initTestCase() {
    try {
      cups_ = std::make_unique<PrintServer>();
      cups_->AddQueue("office");
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
  }
  void cleanupTestCase() { cups_.reset(); }
  // A new program per test, so the window, its tables and the record of shown dialogs do not carry
  // over from one test to the next.
  void init() { run_ = std::make_unique<ProgramUnderTest<TfMain>>(); }
  void cleanup() { run_.reset(); }

  // Menu item N5 opens the report as a modal window. The ModalScript handler checks it while it is
  // open, and reject() closes it so that trigger() can return.
  void theMenuOpensTheWholeJournalByMenuItem() {
    TfMain& m = *run_->window;
    const JournalSums sums = FileSums();
    // 42 lines are three shifts of 14.
    QCOMPARE(sums.lines, 42);
    ModalScript script;
    script.On<TfSalesReport>([&](TfSalesReport* w) {
      QCOMPARE(w->windowTitle(), QString("Отчеты о продажах"));
      auto* combo = Child<QComboBox>(w, "cbGrouping");
      QCOMPARE(combo->accessibleName(), QString("Группировка"));
      // Named so for screen readers too, not after its current item.
      QCOMPARE(QAccessible::queryAccessibleInterface(combo)->text(QAccessible::Name), QString("Группировка"));
      // The accessible Value is the current item, while the Name stays the combo's own label.
      QCOMPARE(QAccessible::queryAccessibleInterface(combo)->text(QAccessible::Value), QString("Блюда"));
      QStringList offered;
      for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
      QCOMPARE(offered, (QStringList{"Блюда", "Категории", "Официанты", "Часы", "Дни", "Смены"}));
      QCOMPARE(combo->currentText(), QString("Блюда"));
      QCOMPARE(Child<QLabel>(w, "lCaption")->text(), QString("Продажи по блюдам, весь журнал"));
      // The whole journal shows as its first and last day.
      QCOMPARE(Child<TDateEdit>(w, "eDateFrom")->text(), Day(3));
      QCOMPARE(Child<TDateEdit>(w, "eDateTo")->text(), Day(1));
      QCOMPARE(Child<TSpinEdit>(w, "eHTo")->text() + ":" + Child<TSpinEdit>(w, "eMTo")->text() + ":" +
                   Child<TSpinEdit>(w, "eSTo")->text(),
               QString("23:59:59"));
      QCOMPARE(Titles(w), (QStringList{"Блюдо", "Строк", "Порций", "Выручка", "Доля"}));
      // The portions cell is compared with itself, so it is not checked. The takings must equal
      // the file's summ total, and the share of the total row must be 100,0 %.
      QCOMPARE(TotalRow(w), (QStringList{"Итого", "42", TotalRow(w)[2], Money(sums.takings), "100,0 %"}));
      // The group count in the chart's description is the row count minus the total row.
      QVERIFY(Child<SalesChart>(w, "chart")
                  ->accessibleDescription()
                  .startsWith(
                      QString("Выручка по блюдам, групп: %1; больше всего — ").arg(Rows(w)->model()->rowCount() - 1)));
      w->reject();
    });
    Child<QAction>(&m, "N5")->trigger();
    // Finished tells whether the handler ran to its end. Failure carries the first failed
    // comparison made inside it.
    QVERIFY2(script.Finished(), qPrintable(script.Failure()));
  }

  // For every grouping, the line counts of the groups must add up to the number of records in the
  // file, and the total takings must match the file. No line may be missed or counted twice.
  void everyGroupingCountsEveryLineOnce() {
    TfSalesReport w(*run_->window, sales::WholeJournal());
    w.show();
    const JournalSums sums = FileSums();
    const struct {
      const char* caption;
      const char* title;
      QStringList groups;  // empty: not checked
    } cases[] = {
        {"Категории", "Категория", {}},
        {"Официанты", "Официант", {}},
        {"Часы", "Час", {}},
        {"Дни", "День", {Day(3), Day(2), Day(1), "Итого"}},
        {"Смены", "Смена", {"1", "2", "3", "Итого"}},
        {"Блюда", "Блюдо", {}},
    };
    for (const auto& c : cases) {
      Choose(&w, c.caption);
      QCOMPARE(Titles(&w).first(), QString(c.title));
      if (!c.groups.isEmpty()) QCOMPARE(Column(&w, 0), c.groups);
      int lines = 0;
      const QStringList counts = Column(&w, sales::kLinesColumn);
      // Stopping at r + 1 < size leaves out the last row, the total, which would otherwise double
      // the sum.
      for (int r = 0; r + 1 < counts.size(); ++r) lines += counts[r].toInt();
      QCOMPARE(lines, sums.lines);
      QCOMPARE(TotalRow(&w)[sales::kTakingsColumn], Money(sums.takings));
      // Only the shift grouping has seven columns, the five common ones plus the first and last
      // settlement. Every other grouping has five.
      QCOMPARE(w.Shown().by == sales::Grouping::kShift, Titles(&w).size() == 7);
    }
    // The categories of the demo menu and the waiters' names, as groups.
    Choose(&w, "Категории");
    // The order of the categories is not checked, so the column is sorted first. "Итого" sorts
    // among the category names.
    QStringList categories = Column(&w, 0);
    categories.sort();
    QCOMPARE(categories, (QStringList{"БАР", "Итого", "КУХНЯ", "ПРОЧЕЕ"}));
  }

  void theShiftsShowTheirFirstAndLastSettlement() {
    TfSalesReport w(*run_->window, sales::WholeJournal());
    w.show();
    Choose(&w, "Смены");
    QCOMPARE(Titles(&w),
             (QStringList{"Смена", "Строк", "Порций", "Выручка", "Доля", "Первый расчет", "Последний расчет"}));
    QCOMPARE(Column(&w, sales::kLinesColumn), (QStringList{"14", "14", "14", "42"}));
    const QStringList first = Column(&w, sales::kFirstColumn), last = Column(&w, sales::kLastColumn);
    // Shift index 0 is shift 1, which lies on Day(3). Shift 1 lies on Day(2) and shift 2 on
    // Day(1).
    for (int shift = 0; shift < 3; ++shift) {
      // The first settlement of each shift starts during hour 10 of that shift's day.
      QVERIFY2(first[shift].startsWith(Day(3 - shift) + " 10:"), qPrintable(first[shift]));
      QVERIFY2(last[shift].startsWith(Day(3 - shift) + " "), qPrintable(last[shift]));
      QVERIFY(first[shift] < last[shift]);
    }
  }

  // Typed bounds take effect only when bBuild is clicked. From noon to the end of Day(2), only
  // shift 2 remains, with fewer than its 14 lines.
  void aPeriodTypedInNarrowsTheFigures() {
    TfSalesReport w(*run_->window, sales::WholeJournal());
    w.show();
    Choose(&w, "Смены");
    // The middle day, from noon to the end of the day.
    SetBound(&w, "From", 2, 12, 0, 0);
    SetBound(&w, "To", 2, 23, 59, 59);
    Child<QPushButton>(&w, "bBuild")->click();
    QCOMPARE(Column(&w, 0).first(), QString("2"));
    const int lines = Column(&w, sales::kLinesColumn).first().toInt();
    QVERIFY(lines > 0 && lines < 14);
    QCOMPARE(Child<QLabel>(&w, "lCaption")->text(),
             QString("Продажи по сменам, с %1 12:00:00 по %1 23:59:59").arg(Day(2)));
    // A new grouping keeps the period.
    Choose(&w, "Дни");
    QCOMPARE(Column(&w, 0), (QStringList{Day(2), "Итого"}));
    QCOMPARE(Column(&w, sales::kLinesColumn).first().toInt(), lines);
    // Neither the build nor the regrouping may show any dialog.
    QCOMPARE(run_->dialogs.Shown().size(), size_t{0});
  }

  // Each bad input must show exactly one message and leave the table and the caption as the
  // whole-journal report built at opening. The valid bounds typed before the bad field are never
  // applied either.
  void aPeriodThatIsNoneIsRefusedAndTheFiguresStay() {
    TfSalesReport w(*run_->window, sales::WholeJournal());
    w.show();
    const QStringList before = TotalRow(&w);
    const struct {
      const char* what;
      std::function<void()> type;
      QString message;
    } cases[] = {
        {"no start date", [&] { Child<TDateEdit>(&w, "eDateFrom")->setText(""); },
         "«С: Дата»: «» — не дата (нужна дата вида 31.12.2026)."},
        {"no such hour", [&] { Child<TSpinEdit>(&w, "eHTo")->setText("24"); },
         "«По: Часы»: «24» — нужно целое число от 0 до 23."},
        {"backwards",
         [&] {
           // From is 10:00:00 and To is 9:59:59 on the same day, so the start lies after the end.
           // The message prints the hour without a leading zero.
           SetBound(&w, "From", 1, 10, 0, 0);
           SetBound(&w, "To", 1, 9, 59, 59);
         },
         QString("Начало периода (%1 10:00:00) позже его конца (%1 9:59:59). Отчет не изменен.").arg(Day(1))},
    };
    for (const auto& c : cases) {
      // Each case starts from valid bounds, so only the one field the case types in is wrong.
      SetBound(&w, "From", 3, 0, 0, 0);
      SetBound(&w, "To", 1, 23, 59, 59);
      // Clearing the dialog record lets the comparison below see this case's messages only.
      run_->dialogs.Clear();
      c.type();
      Child<QPushButton>(&w, "bBuild")->click();
      QCOMPARE(run_->dialogs.Texts(DialogKind::Message), QStringList{c.message});
      QCOMPARE(TotalRow(&w), before);
      QCOMPARE(Child<QLabel>(&w, "lCaption")->text(), QString("Продажи по блюдам, весь журнал"));
    }
  }

  // Clicking a sort indicator on any column, in either direction, must keep the total row last.
  void sortingAnyColumnKeepsTheTotalLast() {
    TfSalesReport w(*run_->window, sales::WholeJournal());
    w.show();
    Choose(&w, "Часы");
    const QStringList timeOrder = Column(&w, 0);
    QHeaderView* header = Rows(&w)->horizontalHeader();
    for (int column : {sales::kTakingsColumn, sales::kGroupColumn, sales::kLinesColumn}) {
      for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        header->setSortIndicator(column, order);
        QCOMPARE(Column(&w, 0).last(), QString("Итого"));
        std::vector<double> values;
        // Cell texts become numbers by replacing the decimal comma with a point. pop_back then
        // drops the total row's value.
        for (const QString& t : Column(&w, column)) values.push_back(QString(t).replace(',', '.').toDouble());
        values.pop_back();
        // The group column is not compared as numbers. The hours must come back in the order the
        // report first showed them, reversed for descending.
        if (column == sales::kGroupColumn) {
          QStringList groups = Column(&w, 0);
          groups.removeLast();
          QStringList expected = timeOrder;
          expected.removeLast();
          if (order == Qt::DescendingOrder) std::reverse(expected.begin(), expected.end());
          QCOMPARE(groups, expected);  // hours sort in time order, not as texts
        } else {
          // is_sorted over reverse iterators checks that the values fall from first to last.
          QVERIFY(order == Qt::AscendingOrder ? std::is_sorted(values.begin(), values.end())
                                              : std::is_sorted(values.rbegin(), values.rend()));
        }
      }
    }
  }

  // N4 opens the journal. Its SaveButton opens the report from inside the journal's modal window,
  // and the same script handles both windows.
  void theJournalsReportButtonTakesItsPeriod() {
    TfMain& m = *run_->window;
    int filtered = 0;
    {
      ModalScript script;
      script.On<TfOper>([&](TfOper* w) {
        Child<QPushButton>(w, "SaveButton")->click();  // before any filter: the whole journal
        w->reject();
      });
      script.On<TfSalesReport>([&](TfSalesReport* w) {
        QCOMPARE(Child<QLabel>(w, "lCaption")->text(), QString("Продажи по блюдам, весь журнал"));
        QCOMPARE(TotalRow(w)[sales::kLinesColumn], QString("42"));
        w->reject();
      });
      Child<QAction>(&m, "N4")->trigger();
      QVERIFY2(script.Finished(), qPrintable(script.Failure()));
    }
    // The filter from noon of Day(2) to 11:59:59 of Day(1) is applied with Button1. The count of
    // matching records is taken while the filter is active.
    ModalScript filtering;
    filtering.On<TfOper>([&](TfOper* w) {
      SetBound(w, "From", 2, 12, 0, 0);
      SetBound(w, "To", 1, 11, 59, 59);
      Child<QPushButton>(w, "Button1")->click();
      filtered = m.tOper.RecordCount();
      // Fields typed but not applied do not count: the report takes the filter's bounds.
      SetBound(w, "From", 3, 0, 0, 0);
      Child<QPushButton>(w, "SaveButton")->click();
      w->reject();
    });
    filtering.On<TfSalesReport>([&](TfSalesReport* w) {
      QCOMPARE(Child<QLabel>(w, "lCaption")->text(),
               QString("Продажи по блюдам, с %1 12:00:00 по %2 11:59:59").arg(Day(2), Day(1)));
      QCOMPARE(TotalRow(w)[sales::kLinesColumn], QString::number(filtered));
      QCOMPARE(Child<TDateEdit>(w, "eDateFrom")->text(), Day(2));
      QCOMPARE(Child<TSpinEdit>(w, "eHFrom")->text(), QString("12"));
      w->reject();
    });
    Child<QAction>(&m, "N4")->trigger();
    QVERIFY2(filtering.Finished(), qPrintable(filtering.Failure()));
    // Between 0 and 42 means the filter really cut the journal.
    QVERIFY(filtered > 0 && filtered < 42);
    // The journal keeps its own filter.
    QCOMPARE(m.tOper.RecordCount(), filtered);
  }

  // The waiters grouping is sorted by name ascending before export, and the CSV must follow the
  // shown order.
  void theCsvReadsBackAsShown() {
    TfSalesReport w(*run_->window, sales::WholeJournal());
    w.show();
    Choose(&w, "Официанты");
    Rows(&w)->horizontalHeader()->setSortIndicator(sales::kGroupColumn, Qt::AscendingOrder);
    const QString path = QDir::current().absoluteFilePath("официанты");
    // The save dialog is answered with a name that has no extension. The file appears with ".csv"
    // added.
    run_->dialogs.AnswerFile(path);
    Child<QPushButton>(&w, "bCsv")->click();
    QCOMPARE(run_->dialogs.Texts(DialogKind::SaveFile).size(), 1);
    // The name offered by the save dialog ends in the grouping key and today's ISO date.
    QVERIFY(run_->dialogs.Texts(DialogKind::SaveFile)
                .first()
                .endsWith(QString("продажи-waiter-%1.csv").arg(Q(rtl::DateToIso(rtl::Today())))));
    QFile file(path + ".csv");
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the UTF-8 BOM. mid(3) removes it before the lines are split.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QList<QStringList> rows = CsvRows(bytes.mid(3), ';');
    QCOMPARE(rows.first(), (QStringList{"Официант", "Строк", "Порций", "Выручка", "Доля, %"}));
    // One header row, three waiters and the total row.
    QCOMPARE(rows.size(), 5);
    QAbstractItemModel* model = Rows(&w)->model();
    double takings = 0;
    for (int r = 0; r < 4; ++r) {
      QCOMPARE(rows[r + 1][0], model->index(r, 0).data().toString());
      QCOMPARE(rows[r + 1][1], model->index(r, sales::kLinesColumn).data().toString());
      QCOMPARE(rows[r + 1][3], model->index(r, sales::kTakingsColumn).data().toString());
      // The CSV share is the bare number, with the unit moved to the header "Доля, %". The table
      // shows it with " %".
      QCOMPARE(rows[r + 1][4] + " %", model->index(r, sales::kShareColumn).data().toString());
      // Only the three waiter rows are summed. The total row must equal their sum in the report's
      // own formatting.
      if (r < 3) takings += QString(rows[r + 1][3]).replace(',', '.').toDouble();
    }
    QCOMPARE((QStringList{rows[1][0], rows[2][0], rows[3][0]}), (QStringList{"Анна", "Борис", "Вера"}));
    QCOMPARE(rows[4][0], QString("Итого"));
    QCOMPARE(Money(takings), rows[4][3]);
    // Cancelled: nothing written, nothing said.
    QVERIFY(file.remove());
    run_->dialogs.CancelFile();
    Child<QPushButton>(&w, "bCsv")->click();
    QVERIFY(!QFile::exists(path + ".csv"));
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message), QStringList());
    // Zero unanswered means the queued cancel was used by this second click.
    QCOMPARE(run_->dialogs.Unanswered(), 0);
  }

  // The folder in the path does not exist. A single error must name the path and end with the
  // fixed closing sentence, with the system's reason between the two.
  void aCsvThatCannotBeWrittenSaysWhy() {
    TfSalesReport w(*run_->window, sales::WholeJournal());
    w.show();
    const QString path = QDir::current().absoluteFilePath("нет-такой-папки/отчет.csv");
    run_->dialogs.AnswerFile(path);
    Child<QPushButton>(&w, "bCsv")->click();
    const QStringList errors = run_->dialogs.Texts(DialogKind::Error);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors.first().startsWith("Не удалось сохранить «" + path + "»: "), qPrintable(errors.first()));
    QVERIFY(errors.first().endsWith(". Файл не записан."));
  }

  void printingWithoutAPrinterWritesAPdfWithTheChart() {
    TfSalesReport w(*run_->window, sales::WholeJournal());
    w.show();
    Choose(&w, "Официанты");
    // Forcing the PDF destination makes the print take the no-printer branch, whatever printers
    // the test machine has.
    w.fRep.SetPrintDestination(report::PrintDestination::PdfFile);
    Child<QPushButton>(&w, "bPrint")->click();
    const QStringList said = run_->dialogs.Texts(DialogKind::Message);
    QCOMPARE(said.size(), 1);
    const QString prefix =
        "Принтер не найден. Отчёт сохранён в файл «" + QDir::current().absoluteFilePath("print/report-");
    QVERIFY2(said.first().startsWith(prefix), qPrintable(said.first()));
    // The file path is the text after "«" with the last character, the closing "»", chopped off.
    const QString pdf = said.first().mid(said.first().indexOf("«") + 1).chopped(1);
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains("Отчет о продажах") && text.contains("Продажи по официантам, весь журнал"),
             qPrintable(text));
    QVERIFY2(text.contains("Итого"), qPrintable(text));
    // Each waiter twice: a bar of the chart and a row of the table.
    for (const char* waiter : {"Анна", "Борис", "Вера"})
      QVERIFY2(text.count(QString::fromUtf8(waiter)) == 2, qPrintable(QString::fromUtf8(waiter) + " in\n" + text));
  }

  void printingGoesToTheDefaultPrinter() {
    // lpadmin -d makes "office" the default queue of the test's own print server. The report must
    // print there and name that queue.
    cups_->Admin({"lpadmin", "-d", "office"});
    TfSalesReport w(*run_->window, sales::WholeJournal());
    w.show();
    Choose(&w, "Дни");
    // The job count is taken before the click, so exactly one new job must appear.
    const qsizetype before = cups_->Jobs().size();
    Child<QPushButton>(&w, "bPrint")->click();
    QCOMPARE(run_->dialogs.Texts(DialogKind::Message), QStringList{"Отчёт отправлен на принтер «office»"});
    QCOMPARE(cups_->Jobs().size(), before + 1);
    // The new job is read back as a PDF, and its text must contain each of the three days.
    const QString text = PdfText(cups_->Jobs().back());
    QVERIFY2(text.contains("Продажи по дням, весь журнал"), qPrintable(text));
    for (int ago = 1; ago <= 3; ++ago) QVERIFY2(text.contains(Day(ago)), qPrintable(Day(ago) + " in\n" + text));
  }

  void aJournalWithoutShiftNumbersOffersNoShifts() {
    // The main window is dropped before the file is rewritten. The new window then opens the
    // old-format journal.
    run_->window.reset();
    WriteOldJournal();
    run_->window = std::make_unique<TfMain>();
    TfSalesReport w(*run_->window, sales::WholeJournal());
    w.show();
    auto* combo = Child<QComboBox>(&w, "cbGrouping");
    const int shifts = combo->findText("Смены");
    QVERIFY(shifts >= 0);
    // The shift item stays in the list but is disabled. Its tooltip and the combo's accessible
    // description carry the same reason.
    QVERIFY(!static_cast<QStandardItemModel*>(combo->model())->item(shifts)->isEnabled());
    QCOMPARE(combo->itemData(shifts, Qt::ToolTipRole).toString(), Q(sales::NoShiftNumbers()));
    QCOMPARE(combo->accessibleDescription(), "Смены: " + Q(sales::NoShiftNumbers()));
    // The other groupings still count all 42 lines of the old journal.
    Choose(&w, "Дни");
    QCOMPARE(TotalRow(&w)[sales::kLinesColumn], QString("42"));
  }

 private:
  // oper.d as it was before shift numbers: the demo's lines without nsmena.
  static void WriteOldJournal() {
    // The cursor takes the fields of the kSmena table definition. For each demo record, every one
    // of those fields is copied by name.
    TDunorTable demo;
    OpenTable(demo, schema::file::kOper);
    TDunorCursor old;
    old.DefineFields(schema::FieldsOf(*schema::FindTable(schema::file::kSmena)));
    for (demo.First(); !demo.Eof(); demo.Next()) {
      dunor::RecordBuffer buf = old.AllocRecordBuffer();
      for (int i = 0; i < old.FieldCount(); ++i) {
        const TDunorField& f = *old.Fields(i);
        const TField* from = demo.FieldByName(f.FieldName);
        if (f.FieldType == dtString) {
          // Strings are converted from UTF-8 to the ANSI encoding before they are stored.
          old.SetString(buf.Data(), f, rtl::Utf8ToAnsi(from->AsString()));
        } else if (f.FieldType == dtDouble) {
          const double v = from->AsFloat();
          std::memcpy(buf.Data() + f.Offset, &v, sizeof v);
        } else {
          const int32_t v = from->AsInteger();
          std::memcpy(buf.Data() + f.Offset, &v, sizeof v);
        }
      }
      std::string error;
      QVERIFY2(old.PostRecord(buf.Data(), nullptr, error), error.c_str());
    }
    std::string error;
    // The result replaces the oper file on disk. Both writes report failure through the error
    // string, which becomes the failure message.
    QVERIFY2(old.SaveToFile(schema::file::kOper, 0, false, "", error), error.c_str());
  }

  // Shared by every test. A default queue set by one test stays set for the tests that follow.
  std::unique_ptr<PrintServer> cups_;
  // Replaced by init before each test and destroyed by cleanup after it.
  std::unique_ptr<ProgramUnderTest<TfMain>> run_;
};

QTEST_MAIN(SalesReportWindowTest)
#include "sales_report_window_test.moc"
