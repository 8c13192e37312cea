// Preparing reports over data sets and rendering them as plain text.
#include <QImage>
#include <QPainter>
#include <QTest>
#include <memory>

#include "fr_report.h"
#include "memory_row_source.h"
#include "paint_render.h"
#include "test_util.h"

using namespace report_test;

class RenderTest : public QObject {
  Q_OBJECT

 private slots:
  void dataBandRendersEveryRowInOrder();
  void textIsPlacedInColumnsByPositionAndAlignment();
  void expressionFormsEvaluate();
  void missingFieldSaysWhichFieldAndDataSet();
  void dataSetNamesIgnoreCase();
  void dataSetWithoutSourceIsAnError();
  void destroyedDataSetIsForgotten();
  void emptyDataSetPrintsHeaderOnly();
  void longPageBreaksAndRepeatsHeaderAndFooter();
  void rollPageNeverBreaks();
  void stretchingTextPushesTheNextRowDown();
  void failedPrepareKeepsThePreviousResult();
  void exportBeforePrepareSaysNotPrepared();
  void billTemplateShowsLinesAndSums();
  void dayReportListsRowsAndSums();
  void pictureIsDrawnIntoItsBoxAndClipped();
  void pictureWithoutDrawingShowsItsText();
};

namespace {

// A roll template with a title, one masterData band over frZal and a summary. bname is written in
// the quoted field form and kol in the plain form, with kol right-aligned in a 10 mm box at 40 mm.
std::string LinesTemplate() {
  return RollTemplate(R"({"type": "title", "height": 4, "objects": [)" + Memo(0, 0, 60, "Заказ") + R"(]},
    {"type": "masterData", "dataSet": "frZal", "height": 4, "objects": [)" +
                      Memo(0, 0, 40, "[frZal.\\\"bname\\\"]") + "," +
                      Memo(40, 0, 10, "[frZal.kol]", R"("align": "right")") + R"(]},
    {"type": "summary", "height": 4, "objects": [)" +
                      Memo(0, 0, 60, "Конец") + "]}");
}

}  // namespace

void RenderTest::dataBandRendersEveryRowInOrder() {
  report::MemoryRowSource rows({"bname", "kol"});
  for (int i = 1; i <= 5; ++i) rows.AddRow({"Блюдо " + std::to_string(i), std::to_string(i * 10)});
  TfrDBDataSet ds("frZal", &rows);
  TfrReport rep;
  rep.AddDataSet(ds);
  rep.LoadFromText(LinesTemplate(), "lines.frf");
  rep.PrepareReport();
  // At 2 mm per character the kol box covers columns 20 to 25, so "10" ends at column 25. For
  // example, "Блюдо 1" (7 characters) plus 16 spaces plus "10" makes 25.
  QCOMPARE(U(rep.ExportToText()), QString("Заказ\n"
                                          "Блюдо 1                10\n"
                                          "Блюдо 2                20\n"
                                          "Блюдо 3                30\n"
                                          "Блюдо 4                40\n"
                                          "Блюдо 5                50\n"
                                          "Конец\n"));
  // The source is at its end afterwards, which shows that the report walked through every row.
  QVERIFY(rows.Eof());
}

void RenderTest::textIsPlacedInColumnsByPositionAndAlignment() {
  // 2 mm per character: left 10 mm is column 5; a right-aligned 20 mm box at
  // 40 mm ends at column 30; a centred 20 mm box at 60 mm centres in 30..40.
  TfrReport rep;
  // The "x" object comes last in the template but prints first on the line, so placement follows
  // position, not the order in the file.
  rep.LoadFromText(RollTemplate(R"({"type": "title", "height": 5, "objects": [)" + Memo(10, 0, 20, "ab") + "," +
                                Memo(40, 0, 20, "cd", R"("align": "right")") + "," +
                                Memo(60, 0, 20, "ef", R"("align": "center")") + "," + Memo(0, 0, 4, "x") + "]}"),
                   "cols.frf");
  rep.PrepareReport();
  QCOMPARE(U(rep.ExportToText()), QString("x    ab                     cd    ef\n"));
}

void RenderTest::expressionFormsEvaluate() {
  report::MemoryRowSource rows({"name", "Цена"});
  rows.AddRow({"чай", "30"});
  TfrDBDataSet ds("d", &rows);
  TfrReport rep;
  rep.AddDataSet(ds);
  rep.LoadFromText(
      RollTemplate(R"({"type": "masterData", "dataSet": "d", "height": 4, "objects": [)" +
                   Memo(0, 0, 80, "[[[LINE#]] [d.name]/[d.\\\"NAME\\\"]/[ d . Цена ]/[\\\"[x]\\\"]/[page#]") + "]}"),
      "expr.frf");
  rep.PrepareReport();
  QCOMPARE(U(rep.ExportToText()), QString("[1] чай/чай/30/[x]/1\n"));
}

void RenderTest::missingFieldSaysWhichFieldAndDataSet() {
  report::MemoryRowSource rows({"bname"});
  rows.AddRow({"чай"});
  TfrDBDataSet ds("frZal", &rows);
  TfrReport rep;
  rep.AddDataSet(ds);
  rep.LoadFromText(LinesTemplate(), "lines.frf");
  // The source lacks kol, so preparing fails, and the message names both the field and the data
  // set.
  QCOMPARE(ErrorOf([&] { rep.PrepareReport(); }), QString("В наборе данных «frZal» нет поля «kol»"));
}

void RenderTest::dataSetNamesIgnoreCase() {
  report::MemoryRowSource rows({"bname", "kol"});
  rows.AddRow({"чай", "1"});
  // "FRZAL" matches the template's "frZal". Adding the same data set twice is accepted as well.
  TfrDBDataSet ds("FRZAL", &rows);
  TfrReport rep;
  rep.AddDataSet(ds);
  rep.AddDataSet(ds);
  rep.LoadFromText(LinesTemplate(), "lines.frf");
  rep.PrepareReport();
  QVERIFY(U(rep.ExportToText()).contains("чай"));
}

void RenderTest::dataSetWithoutSourceIsAnError() {
  // A data set with only a name and no row source fails when the report is prepared, not when it
  // is added.
  TfrDBDataSet ds;
  ds.SetName("frZal");
  TfrReport rep;
  rep.AddDataSet(ds);
  rep.LoadFromText(LinesTemplate(), "lines.frf");
  QCOMPARE(ErrorOf([&] { rep.PrepareReport(); }), QString("Набор данных «frZal» не связан с таблицей"));
}

void RenderTest::destroyedDataSetIsForgotten() {
  report::MemoryRowSource rows({"bname", "kol"});
  TfrReport rep;
  {
    TfrDBDataSet ds("frZal", &rows);
    rep.AddDataSet(ds);
  }
  rep.LoadFromText(LinesTemplate(), "lines.frf");
  QCOMPARE(ErrorOf([&] { rep.PrepareReport(); }),
           QString("Шаблон отчёта «lines.frf» ссылается на набор данных «frZal», которого нет в отчёте"));
}

void RenderTest::emptyDataSetPrintsHeaderOnly() {
  report::MemoryRowSource rows({"bname", "kol"});
  TfrDBDataSet ds("frZal", &rows);
  TfrReport rep;
  rep.AddDataSet(ds);
  rep.LoadFromText(LinesTemplate(), "lines.frf");
  rep.PrepareReport();
  // With no rows the data band prints nothing, while the title and the summary still appear.
  QCOMPARE(U(rep.ExportToText()), QString("Заказ\nКонец\n"));
}

void RenderTest::longPageBreaksAndRepeatsHeaderAndFooter() {
  // 40 mm page, 5 mm margins: 30 mm for a 4 mm header, a 4 mm footer and
  // 22 mm of 4 mm rows, so five rows a page.
  std::string t = R"({"format": "garc-report", "version": 1, "pages": [{"width": 80, "height": 40,
    "margins": {"left": 5, "top": 5, "right": 5, "bottom": 5}, "bands": [
    {"type": "pageHeader", "height": 4, "objects": [)" +
                  Memo(0, 0, 60, "Шапка") + R"(]},
    {"type": "masterData", "dataSet": "d", "height": 4, "objects": [)" +
                  Memo(0, 0, 60, "[d.n]") + R"(]},
    {"type": "pageFooter", "height": 4, "objects": [)" +
                  Memo(0, 0, 60, "стр. [PAGE#]") + "]}]}]}";
  report::MemoryRowSource rows({"n"});
  for (int i = 1; i <= 12; ++i) rows.AddRow({std::to_string(i)});
  TfrDBDataSet ds("d", &rows);
  TfrReport rep;
  rep.AddDataSet(ds);
  rep.LoadFromText(t, "long.frf");
  rep.PrepareReport();
  QCOMPARE(rep.PageCount(), 3);
  // Pages are separated by "\f", and the footer shows each page's number.
  QCOMPARE(U(rep.ExportToText()), QString("Шапка\n1\n2\n3\n4\n5\nстр. 1\n\f\n"
                                          "Шапка\n6\n7\n8\n9\n10\nстр. 2\n\f\n"
                                          "Шапка\n11\n12\n\nстр. 3\n"));
}

void RenderTest::rollPageNeverBreaks() {
  report::MemoryRowSource rows({"bname", "kol"});
  for (int i = 0; i < 500; ++i) rows.AddRow({"x" + std::to_string(i), "1"});
  TfrDBDataSet ds("frZal", &rows);
  TfrReport rep;
  rep.AddDataSet(ds);
  rep.LoadFromText(LinesTemplate(), "lines.frf");
  rep.PrepareReport();
  QCOMPARE(rep.PageCount(), 1);
  QString text = U(rep.ExportToText());
  // 502 lines: the title, 500 rows and the summary, all on the single roll page.
  QCOMPARE(text.count('\n'), 502);
  QVERIFY(text.contains("x499"));
}

void RenderTest::stretchingTextPushesTheNextRowDown() {
  std::string t = RollTemplate(R"({"type": "masterData", "dataSet": "d", "height": 5, "objects": [)" +
                               Memo(0, 0, 20, "[d.n]", R"("wordWrap": true, "stretch": true)") + "," +
                               Memo(20, 0, 10, "[d.k]") + "]}");
  report::MemoryRowSource rows({"n", "k"});
  rows.AddRow({"Очень длинное название блюда дня", "A"});
  rows.AddRow({"Чай", "B"});
  TfrDBDataSet ds("d", &rows);
  TfrReport rep;
  rep.AddDataSet(ds);
  rep.LoadFromText(t, "wrap.frf");
  rep.PrepareReport();
  // The 20 mm name box holds 10 columns, so the name wraps onto four lines and the band grows with
  // it. "A" stays on the first line at column 10, and "Чай" starts only below the wrapped text.
  QCOMPARE(U(rep.ExportToText()), QString("Очень     A\nдлинное\nназвание\nблюда дня\nЧай       B\n"));
}

void RenderTest::failedPrepareKeepsThePreviousResult() {
  report::MemoryRowSource rows({"bname", "kol"});
  rows.AddRow({"чай", "1"});
  TfrDBDataSet ds("frZal", &rows);
  TfrReport rep;
  rep.AddDataSet(ds);
  rep.LoadFromText(LinesTemplate(), "lines.frf");
  rep.PrepareReport();
  std::string before = rep.ExportToText();
  rep.RemoveDataSet(ds);
  // This preparation fails because the data set was removed. The text exported afterwards must
  // still be the earlier result.
  ErrorOf([&] { rep.PrepareReport(); });
  QCOMPARE(rep.ExportToText(), before);
}

void RenderTest::exportBeforePrepareSaysNotPrepared() {
  TfrReport rep;
  rep.LoadFromText(LinesTemplate(), "lines.frf");
  QCOMPARE(ErrorOf([&] { rep.ExportToText(); }), QString("Отчёт не подготовлен"));
  // PDF export checks for a prepared report just as text export does.
  QCOMPARE(ErrorOf([&] { rep.ExportToPdf("x.pdf"); }), QString("Отчёт не подготовлен"));
}

void RenderTest::billTemplateShowsLinesAndSums() {
  report::MemoryRowSource rows({"bname", "kol", "price", "summ", "type"});
  rows.AddRow({"Коньяк", "1", "100", "100", "БАР"});
  rows.AddRow({"Шашлык", "2", "100", "200", "КУХНЯ"});
  rows.AddRow({"Салат", "1", "50,5", "50,5", "КУХНЯ"});
  TfrDBDataSet frZal("frZal", &rows);
  TfrReport rep;
  rep.AddDataSet(frZal);
  rep.LoadFromFile(TemplatePath("check.frf").toStdString());
  // Each of these named objects in check.frf gets literal text through SetMemo before the report
  // is prepared.
  const char* values[][2] = {{"date", "01.02.2024"}, {"time", "14:05:09"},    {"garc", "Анна"},
                             {"stol", "12"},         {"summkuh", "250,5 р."}, {"summbar", "100 р."},
                             {"summpr", "0 р."},     {"summit", "350,5 р."}};
  for (auto& v : values) rep.FindObject(v[0]).SetMemo(std::string(v[1]));
  rep.PrepareReport();
  QString text = U(rep.ExportToText());
  QStringList lines = text.split('\n');
  // Only the start and the end of a line are matched, so the tests do not depend on the exact
  // spacing between a label and its value.
  auto has = [&](const QString& a, const QString& b) {
    for (const QString& l : lines)
      if (l.startsWith(a) && l.endsWith(b)) return true;
    return false;
  };
  QVERIFY2(has("Стол:", "12"), qPrintable(text));
  QVERIFY2(has("Официант:", "Анна"), qPrintable(text));
  QVERIFY2(has("Дата:     01.02.2024", "14:05:09"), qPrintable(text));
  QVERIFY2(has("Коньяк", "1    100     100"), qPrintable(text));
  QVERIFY2(has("Шашлык", "2    100     200"), qPrintable(text));
  QVERIFY2(has("Салат", "1   50,5    50,5"), qPrintable(text));
  QVERIFY2(has("Кухня:", "250,5 р."), qPrintable(text));
  QVERIFY2(has("Бар:", "100 р."), qPrintable(text));
  QVERIFY2(has("Прочее:", "0 р."), qPrintable(text));
  QVERIFY2(has("ИТОГО:", "350,5 р."), qPrintable(text));
  // The bill lines must keep the order of the source rows.
  QVERIFY2(text.indexOf("Коньяк") < text.indexOf("Шашлык") && text.indexOf("Шашлык") < text.indexOf("Салат"),
           qPrintable(text));
}

void RenderTest::dayReportListsRowsAndSums() {
  report::MemoryRowSource rows({"name", "kol", "price", "summ", "type", "menuid"});
  for (int i = 0; i < 60; ++i) rows.AddRow({"Позиция " + std::to_string(i), "5", "10", "50", "БАР", "1"});
  TfrDBDataSet fDayRep("fDayRep", &rows);
  report::MemoryRowSource waiters({"name", "lines", "summ"});
  waiters.AddRow({"Анна", "40", "2000"});
  waiters.AddRow({"Борис", "20", "1000"});
  TfrDBDataSet fDayGarc("fDayGarc", &waiters);
  TfrReport rep;
  rep.AddDataSet(fDayRep);
  rep.AddDataSet(fDayGarc);
  rep.LoadFromFile(TemplatePath("dayrep.frf").toStdString());
  rep.FindObject("date").SetMemo("01.02.2024 23:10:00");
  rep.FindObject("vsego").SetMemo("3000");
  rep.PrepareReport();
  // The receipt roll of the ticket and the bill: one page as long as the shift.
  QCOMPARE(rep.PageCount(), 1);
  QString text = U(rep.ExportToText());
  for (int i = 0; i < 60; ++i) QVERIFY(text.contains(QString("Позиция %1 ").arg(i)));
  // The item heading appears once, not once per row.
  QCOMPARE(text.count("Блюдо"), 1);
  QVERIFY(text.contains("01.02.2024 23:10:00"));
  QVERIFY(text.indexOf("Всего:") > text.indexOf("Позиция 59"));
  // The takings by waiter under their own heading, after the items.
  QVERIFY(text.indexOf("Выручка по официантам") > text.indexOf("Позиция 59"));
  QVERIFY2(QRegularExpression("Анна\\s+40\\s+2000").match(text).hasMatch(), qPrintable(text));
  QVERIFY(text.indexOf("Борис") > text.indexOf("Анна"));
}

namespace {

// A page 40 × 30 mm with a picture object 20 × 10 mm at (5, 8), painted at
// 4 pixels to the millimetre onto a white image.
QImage PaintPicture(TfrReport& rep, const std::function<void(TfrReport&)>& setUp) {
  // A page 40 mm wide, painted at 4 px per mm, gives a 160 px wide image. Margins left 5 and top 8
  // put the 20 × 10 mm picture at pixels (20, 32), with a size of 80 × 40.
  rep.LoadFromText(R"({"format": "garc-report", "version": 1, "pages": [{"width": 40, "height": 30,
      "margins": {"left": 5, "top": 8, "right": 5, "bottom": 2}, "bands": [{"type": "title", "height": 12,
      "objects": [{"type": "picture", "name": "chart", "width": 20, "height": 10, "text": "Рисунок"}]}]}]})",
                   "picture.frf");
  // The hook runs after loading and before preparing, which is where SetPicture must be called.
  setUp(rep);
  rep.PrepareReport();
  QImage image(160, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  report::PaintPage(painter, rep.Prepared().pages.front(), 4, 4);
  return image;
}

}  // namespace

void RenderTest::pictureIsDrawnIntoItsBoxAndClipped() {
  QRectF box;
  double scale = 0;
  TfrReport rep;
  const QImage image = PaintPicture(rep, [&](TfrReport& r) {
    r.FindPicture("chart").SetPicture([&](QPainter& p, const QRectF& b, double pxPerMm) {
      box = b;
      scale = pxPerMm;
      // The fill goes past the box on purpose, so that the pixels checked below prove the drawing
      // was clipped.
      p.fillRect(QRectF(0, 0, 1000, 1000), Qt::black);  // the whole page, were it not clipped
    });
  });
  // The box arrives in pixels rather than millimetres: 5 mm × 4 = 20 and 8 mm × 4 = 32.
  QCOMPARE(box, QRectF(20, 32, 80, 40));
  QCOMPARE(scale, 4.0);
  const struct {
    QPoint at;
    bool black;
  } points[] = {{{21, 33}, true}, {{99, 71}, true}, {{19, 33}, false}, {{101, 50}, false}, {{50, 73}, false}};
  for (const auto& p : points)
    QVERIFY2((image.pixel(p.at) == qRgb(0, 0, 0)) == p.black, qPrintable(QString("%1,%2").arg(p.at.x()).arg(p.at.y())));
  // Plain-text output has no drawing, so it shows the object's text instead.
  QCOMPARE(U(rep.ExportToText()), QString("Рисунок\n"));
}

void RenderTest::pictureWithoutDrawingShowsItsText() {
  TfrReport rep;
  const QImage image = PaintPicture(rep, [](TfrReport&) {});
  bool inked = false;
  // With no drawing set, some ink must fall inside the 80 × 40 pixel box: the painted text.
  for (int y = 32; y < 72 && !inked; ++y)
    for (int x = 20; x < 100 && !inked; ++x) inked = image.pixel(x, y) != qRgb(255, 255, 255);
  QVERIFY(inked);
}

QTEST_MAIN(RenderTest)
#include "render_test.moc"
