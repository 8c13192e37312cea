// Printing: page lists, copies, and the PDF written into print/ when there is
// no printer.
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "fr_report.h"
#include "memory_row_source.h"
#include "page_list.h"
#include "test_util.h"

using namespace report_test;

// Each test starts with a freshly prepared report that prints to PDF in a temporary folder, and
// the folder is torn down afterwards.
class PrintTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void withoutPrinterThePrintoutIsAPdfInPrintFolder();
  void defaultDestinationFallsBackToPdfWhenNoPrinter();
  void everyPrintoutGetsItsOwnFile();
  void pdfHoldsEachSelectedPageOncePerCopy();
  void pageListSelectsPages_data();
  void pageListSelectsPages();
  void badPageListsAreRefused_data();
  void badPageListsAreRefused();
  void copiesOrderFollowsCollation();
  void badCopiesAreRefused();
  void printBeforePrepareSaysNotPrepared();
  void unusablePrintFolderIsReported();
  void exportToPdfWritesTheFile();
  void exportToUnwritablePathIsReported();

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<WorkingFolder> folder_;
  // rows_ is declared before frZal_, which keeps a pointer to it. That makes the source outlive
  // the data set in both construction and destruction.
  report::MemoryRowSource rows_{{"bname", "kol"}};
  TfrDBDataSet frZal_{"frZal", &rows_};
  std::unique_ptr<TfrReport> rep_;
};

namespace {

// Pages of a PDF as QPdfWriter writes them: one "/Type /Page" object each.
int PdfPageCount(const QByteArray& pdf) {
  // The negative lookahead skips the "/Type /Pages" tree node, so only the leaf page objects are
  // counted.
  static const QRegularExpression page("/Type\\s*/Page(?!s)");
  int n = 0;
  for (auto it = page.globalMatch(pdf); it.hasNext(); it.next()) ++n;
  return n;
}

}  // namespace

void PrintTest::init() {
  dir_ = std::make_unique<QTemporaryDir>();
  // The copy lets LoadFromFile below find the template by its bare file name.
  QVERIFY(QFile::copy(TemplatePath("zakkuh.frf"), dir_->filePath("zakkuh.frf")));
  folder_ = std::make_unique<WorkingFolder>(dir_->path());
  rows_.Clear();
  rows_.AddRow({"Солянка", "2"});
  rep_ = std::make_unique<TfrReport>();
  rep_->AddDataSet(frZal_);
  // PdfFile forces PDF output, so the results do not depend on the printers the machine has.
  rep_->SetPrintDestination(report::PrintDestination::PdfFile);
  rep_->LoadFromFile("zakkuh.frf");
  rep_->FindObject("stol").SetMemo("12");
  // Preparing here means every test starts with a prepared report, unless the test reloads the
  // template itself.
  rep_->PrepareReport();
}

void PrintTest::cleanup() {
  // The report is released before the working folder and the temporary directory are removed.
  rep_.reset();
  folder_.reset();
  dir_.reset();
}

void PrintTest::withoutPrinterThePrintoutIsAPdfInPrintFolder() {
  report::PrintResult r = rep_->PrintPreparedReport("1", 1);
  QVERIFY(!r.printed);
  QString path = U(r.pdfPath);
  // Either form of the path is accepted, because the temporary path may differ from its canonical
  // form, for example through a symlink.
  QVERIFY2(path.startsWith(QDir(dir_->path()).canonicalPath() + "/print/zakkuh-") ||
               path.startsWith(dir_->path() + "/print/zakkuh-"),
           qPrintable(path));
  QVERIFY(path.endsWith(".pdf"));
  QVERIFY(ReadAll(path).startsWith("%PDF"));
  QCOMPARE(U(r.message), "Принтер не найден. Отчёт сохранён в файл «" + path + "»");
}

void PrintTest::defaultDestinationFallsBackToPdfWhenNoPrinter() {
  // Skipped on a machine with a default printer, since the fallback to PDF cannot happen there.
  if (!QPrinterInfo::defaultPrinter().isNull()) QSKIP("this machine has a default printer");
  rep_->SetPrintDestination(report::PrintDestination::DefaultPrinterOrPdf);
  report::PrintResult r = rep_->PrintPreparedReport("1", 1);
  QVERIFY(!r.printed);
  QVERIFY(ReadAll(U(r.pdfPath)).startsWith("%PDF"));
  QVERIFY(U(r.message).contains(U(r.pdfPath)));
}

void PrintTest::everyPrintoutGetsItsOwnFile() {
  // Two printouts in a row must not overwrite each other; the test checks that the print folder
  // then holds exactly two files.
  std::string a = rep_->PrintPreparedReport("1", 1).pdfPath;
  std::string b = rep_->PrintPreparedReport("1", 1).pdfPath;
  QVERIFY(a != b);
  QCOMPARE(QDir("print").entryList(QDir::Files).size(), 2);
}

void PrintTest::pdfHoldsEachSelectedPageOncePerCopy() {
  // Two copies of one selected page give a PDF of two pages.
  QCOMPARE(PdfPageCount(ReadAll(U(rep_->PrintPreparedReport("1", 1).pdfPath))), 1);
  QCOMPARE(PdfPageCount(ReadAll(U(rep_->PrintPreparedReport("1", 2).pdfPath))), 2);
}

void PrintTest::pageListSelectsPages_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<QList<int>>("pages");
  // The expected pages are 0-based indices, sorted, without duplicates. Blank around items is
  // allowed, and a range is cut off at the page count, so with 5 pages "4-9" gives 3 and 4.
  QTest::newRow("one") << "1" << QList<int>{0};
  QTest::newRow("empty is all") << "" << QList<int>{0, 1, 2, 3, 4};
  QTest::newRow("list and range") << " 4, 1-2 " << QList<int>{0, 1, 3};
  QTest::newRow("overlap") << "2-3,3" << QList<int>{1, 2};
  QTest::newRow("beyond the end") << "4-9" << QList<int>{3, 4};
}

void PrintTest::pageListSelectsPages() {
  QFETCH(QString, list);
  QFETCH(QList<int>, pages);
  std::vector<int> got = report::ParsePageList(list.toStdString(), 5);
  QCOMPARE(QList<int>(got.begin(), got.end()), pages);
}

void PrintTest::badPageListsAreRefused_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<QString>("message");
  for (const char* bad : {"0", "a", "1,,2", "3-1", "1-2-3", "-1"})
    QTest::newRow(bad) << bad
                       << QString("Неверный список страниц «%1» (ожидается, например, «1» или «1,3-5»)").arg(bad);
  // Unlike a range that runs past the end, a single page beyond the count is refused, with its own
  // message.
  QTest::newRow("no such page") << "7"
                                << "В отчёте нет страниц «7» (всего страниц: 5)";
}

void PrintTest::badPageListsAreRefused() {
  QFETCH(QString, list);
  QFETCH(QString, message);
  QCOMPARE(ErrorOf([&] { report::ParsePageList(list.toStdString(), 5); }), message);
}

void PrintTest::copiesOrderFollowsCollation() {
  // Without collation each page repeats once per copy before the next page; with collation the
  // whole set repeats.
  QCOMPARE(report::PrintSequence({0, 1}, 2, false), (std::vector<int>{0, 0, 1, 1}));
  QCOMPARE(report::PrintSequence({0, 1}, 2, true), (std::vector<int>{0, 1, 0, 1}));
}

void PrintTest::badCopiesAreRefused() {
  QCOMPARE(ErrorOf([&] { rep_->PrintPreparedReport("1", 0); }),
           QString("Неверное число копий: 0 (должно быть от 1 до 999)"));
  // The copies are refused before anything is written, so the print folder is never even created.
  QVERIFY(!QDir("print").exists());
}

void PrintTest::printBeforePrepareSaysNotPrepared() {
  // Loading the template again drops the prepared result, so printing must now fail.
  rep_->LoadFromFile("zakkuh.frf");
  QCOMPARE(ErrorOf([&] { rep_->PrintPreparedReport("1", 1); }), QString("Отчёт не подготовлен"));
}

void PrintTest::unusablePrintFolderIsReported() {
  // A plain file named print takes the folder's name, so the folder cannot be created there.
  QFile blocker("print");
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QCOMPARE(ErrorOf([&] { rep_->PrintPreparedReport("1", 1); }),
           QString("Не удалось создать папку «%1/print»").arg(QDir::currentPath()));
}

void PrintTest::exportToPdfWritesTheFile() {
  rep_->ExportToPdf("ticket.pdf");
  QVERIFY(ReadAll("ticket.pdf").startsWith("%PDF"));
}

void PrintTest::exportToUnwritablePathIsReported() {
  // Any warning logged by the failed write is accepted, so it does not fail the test.
  QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
  QCOMPARE(ErrorOf([&] { rep_->ExportToPdf("no/such/folder/x.pdf"); }),
           QString("Не удалось записать файл «%1/no/such/folder/x.pdf»").arg(QDir::currentPath()));
}

QTEST_MAIN(PrintTest)
#include "print_test.moc"
