// Loading templates, finding and filling their text objects, and the
// messages for missing and broken templates.
#include <QTemporaryDir>
#include <QTest>

#include "fr_report.h"
#include "memory_row_source.h"
#include "template_reader.h"
#include "test_util.h"

using namespace report_test;

// QtTest runs each private slot as one test; a slot ending in _data fills the rows that QFETCH
// reads in the slot of the same name without that suffix.
class TemplateTest : public QObject {
  Q_OBJECT

 private slots:
  void defaultTemplateLoadsWithItsObjectsAndDataSet_data();
  void defaultTemplateLoadsWithItsObjectsAndDataSet();
  void defaultTemplateNamesItsDataSetWhenItIsMissing_data();
  void defaultTemplateNamesItsDataSetWhenItIsMissing();
  void findObjectIgnoresCase();
  void setMemoReplacesTheWholeTextLiterally();
  void missingTemplateSaysWhichFile();
  void failedLoadKeepsThePreviousTemplate();
  void missingObjectSaysWhichObjectAndTemplate();
  void findObjectBeforeLoadSaysNoTemplate();
  void objectsOfLaterPagesAreNotFound();
  void brokenTemplateNamesThePlaceAtFault_data();
  void brokenTemplateNamesThePlaceAtFault();
  void oversizedFileIsRefused();
  void pictureObjectsAreFoundAsPicturesOnly();
};

namespace {

// One shipped template: its file under TemplatePath, the data set name it refers to, and the text
// objects it must have on its first page.
struct DefaultTemplate {
  const char* file;
  const char* dataSet;
  QStringList objects;
};

// AddDefaultRows walks exactly three entries, so a template added here is only tested once that
// count changes with it.
const DefaultTemplate kDefaults[] = {
    {"zakkuh.frf", "frZal", {"date", "time", "garc", "stol", "mark"}},
    {"check.frf", "frZal", {"date", "time", "garc", "stol", "summkuh", "summbar", "summpr", "summit"}},
    {"dayrep.frf", "fDayRep", {"date", "kuh", "bar", "usl", "vsego", "garc", "nsmena", "first", "last", "vyruchka"}},
};

// Each row is named after the template file and carries only its index, so both tests driven by it
// cover the same templates.
void AddDefaultRows() {
  QTest::addColumn<int>("index");
  for (int i = 0; i < 3; ++i) QTest::newRow(kDefaults[i].file) << i;
}

}  // namespace

void TemplateTest::defaultTemplateLoadsWithItsObjectsAndDataSet_data() { AddDefaultRows(); }

// Each object's text becomes its own name in angle brackets, so the export proves every object is
// printed whatever its template text was.
void TemplateTest::defaultTemplateLoadsWithItsObjectsAndDataSet() {
  QFETCH(int, index);
  const DefaultTemplate& d = kDefaults[index];
  TfrReport rep;
  rep.LoadFromFile(TemplatePath(d.file).toStdString());
  for (const QString& name : d.objects) {
    TfrMemoView v = rep.FindObject(name.toStdString());
    QCOMPARE(U(v.Name()), name);
    v.SetMemo("<" + name.toStdString() + ">");
  }
  // The dish name fills both bname and name, so the final check passes whichever column the
  // template prints.
  report::MemoryRowSource rows({"bname", "kol", "price", "summ", "name", "type"});
  rows.AddRow({"Суп дня", "2", "150", "300", "Суп дня", "КУХНЯ"});
  // The set takes the name the template refers to; without it PrepareReport throws, as the next
  // test checks.
  TfrDBDataSet ds(d.dataSet, &rows);
  rep.AddDataSet(ds);
  // The day report's second list: the takings by waiter.
  report::MemoryRowSource waiters({"name", "lines", "summ"});
  waiters.AddRow({"Вера", "3", "450"});
  // Added for all three templates, so a data set a template never uses must not make PrepareReport
  // fail.
  TfrDBDataSet byWaiter("fDayGarc", &waiters);
  rep.AddDataSet(byWaiter);
  rep.PrepareReport();
  QCOMPARE(rep.PageCount(), 1);
  QString text = U(rep.ExportToText());
  for (const QString& name : d.objects) QVERIFY2(text.contains("<" + name + ">"), qPrintable(name + " in\n" + text));
  QVERIFY2(text.contains("Суп дня"), qPrintable(text));
}

void TemplateTest::defaultTemplateNamesItsDataSetWhenItIsMissing_data() { AddDefaultRows(); }

// With no data set added, PrepareReport must name the template path as loaded and the data set
// listed in kDefaults.
void TemplateTest::defaultTemplateNamesItsDataSetWhenItIsMissing() {
  QFETCH(int, index);
  const DefaultTemplate& d = kDefaults[index];
  TfrReport rep;
  rep.LoadFromFile(TemplatePath(d.file).toStdString());
  QCOMPARE(ErrorOf([&] { rep.PrepareReport(); }),
           QString("Шаблон отчёта «%1» ссылается на набор данных «%2», которого нет в отчёте")
               .arg(TemplatePath(d.file), d.dataSet));
}

// The lookup ignores case, but Name() gives the spelling stored in the template, not the one asked
// for.
void TemplateTest::findObjectIgnoresCase() {
  TfrReport rep;
  rep.LoadFromFile(TemplatePath("check.frf").toStdString());
  QCOMPARE(U(rep.FindObject("SummIt").Name()), QString("summit"));
}

void TemplateTest::setMemoReplacesTheWholeTextLiterally() {
  TfrReport rep;
  rep.LoadFromText(RollTemplate(R"({"type": "title", "height": 5, "objects": [)" +
                                Memo(0, 0, 60, "Стол: [PAGE#]", R"("name": "stol")") + "]}"),
                   "t.frf");
  TfrMemoView stol = rep.FindObject("stol");
  QCOMPARE(U(stol.Memo()), QString("Стол: [PAGE#]"));
  // The new text names frZal, yet no data set is added and the export shows it verbatim, so text
  // set this way is printed, not evaluated.
  stol.SetMemo(std::string("12 [frZal.\"x\"]"));
  // Finding the object again shows SetMemo changed the loaded template, not just the view held in
  // stol.
  QCOMPARE(U(rep.FindObject("stol").Memo()), QString("12 [frZal.\"x\"]"));
  rep.PrepareReport();
  // One title band on the roll page gives one line, ending in the newline RenderText puts after
  // every line.
  QCOMPARE(U(rep.ExportToText()), QString("12 [frZal.\"x\"]\n"));
}

void TemplateTest::missingTemplateSaysWhichFile() {
  QTemporaryDir dir;
  // The empty temporary folder becomes the working folder, so the bare name resolves there; the
  // message gives the name as passed and the full path from QDir::currentPath().
  WorkingFolder wf(dir.path());
  TfrReport rep;
  QCOMPARE(ErrorOf([&] { rep.LoadFromFile("zakkuh.frf"); }),
           QString("Шаблон отчёта «zakkuh.frf» не найден (нет файла «%1/zakkuh.frf»)").arg(QDir::currentPath()));
  QVERIFY(!rep.IsLoaded());
}

void TemplateTest::failedLoadKeepsThePreviousTemplate() {
  TfrReport rep;
  rep.LoadFromFile(TemplatePath("check.frf").toStdString());
  QVERIFY(rep.IsLoaded());
  // Only the state after these two failures matters, so their messages are ignored: one is a
  // missing file, the other unparsable text.
  ErrorOf([&] { rep.LoadFromFile("/nonexistent/dayrep.frf"); });
  ErrorOf([&] { rep.LoadFromText("{", "broken.frf"); });
  QCOMPARE(U(rep.TemplateName()), TemplatePath("check.frf"));
  QCOMPARE(U(rep.FindObject("summkuh").Name()), QString("summkuh"));
}

void TemplateTest::missingObjectSaysWhichObjectAndTemplate() {
  QTemporaryDir dir;
  // Copied into the new working folder, the template loads by bare name, so the message names it
  // as check.frf rather than a full path.
  QVERIFY(QFile::copy(TemplatePath("check.frf"), dir.filePath("check.frf")));
  WorkingFolder wf(dir.path());
  TfrReport rep;
  rep.LoadFromFile("check.frf");
  QCOMPARE(ErrorOf([&] { rep.FindObject("itogo"); }),
           QString("В шаблоне отчёта «check.frf» на первой странице нет объекта «itogo»"));
}

void TemplateTest::findObjectBeforeLoadSaysNoTemplate() {
  TfrReport rep;
  QCOMPARE(ErrorOf([&] { rep.FindObject("date"); }), QString("Шаблон отчёта не загружен"));
  QCOMPARE(ErrorOf([&] { rep.PrepareReport(); }), QString("Шаблон отчёта не загружен"));
}

// FindObject searches the first page only: page 1 has no bands, and the object named late on page
// 2 is reported missing.
void TemplateTest::objectsOfLaterPagesAreNotFound() {
  std::string page1 = R"({"width": 80, "height": 0, "bands": []})";
  std::string page2 = R"({"width": 80, "height": 0, "bands": [{"type": "title", "height": 5, "objects": [)" +
                      Memo(0, 0, 50, "x", R"("name": "late")") + "]}]}";
  TfrReport rep;
  rep.LoadFromText(R"({"format": "garc-report", "version": 1, "pages": [)" + page1 + "," + page2 + "]}", "two.frf");
  QCOMPARE(ErrorOf([&] { rep.FindObject("late"); }),
           QString("В шаблоне отчёта «two.frf» на первой странице нет объекта «late»"));
}

void TemplateTest::brokenTemplateNamesThePlaceAtFault_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("detail");
  // Wraps object JSON in one title band of a roll page, so each object row's detail starts with
  // page 1, band 1; objects count from 1 too.
  auto band = [](const std::string& objects) {
    return U(RollTemplate(R"({"type": "title", "height": 5, "objects": [)" + objects + "]}"));
  };
  // The text is 11 bytes long, so the expected byte offset 11 is its very end, where the object is
  // left open.
  QTest::newRow("not json") << "{\"format\": "
                            << "это не JSON (unterminated object, байт 11)";
  QTest::newRow("array") << "[]"
                         << "ожидается объект JSON в фигурных скобках";
  QTest::newRow("no tag") << R"({"version": 1, "pages": []})"
                          << "нет отметки формата \"format\": \"garc-report\"";
  QTest::newRow("version") << R"({"format": "garc-report", "version": 2, "pages": []})"
                           << "версия формата 2 не поддерживается (ожидается 1)";
  QTest::newRow("no pages") << R"({"format": "garc-report", "version": 1, "pages": []})"
                            << "нет ни одной страницы (\"pages\")";
  QTest::newRow("unknown key") << U(RollTemplate(R"({"type": "title", "height": 5, "colour": "red"})"))
                               << "страница 1, полоса 1: неизвестный ключ «colour»";
  QTest::newRow("band type") << U(RollTemplate(R"({"type": "detail", "height": 5})"))
                             << "страница 1, полоса 1: недопустимое значение «type»: «detail»";
  QTest::newRow("band height") << U(RollTemplate(R"({"type": "title"})")) << "страница 1, полоса 1: не задано «height»";
  QTest::newRow("data band without set") << U(RollTemplate(R"({"type": "masterData", "height": 5})"))
                                         << "страница 1, полоса 1: у полосы данных не задан набор данных (\"dataSet\")";
  // left may be 0 but width must be at least 0.1; these two rows pin both lower bounds.
  QTest::newRow("negative left") << band(R"({"left": -1, "width": 5, "height": 4})")
                                 << "страница 1, полоса 1, объект 1: значение «left» должно быть числом от 0 до 5000";
  QTest::newRow("zero width") << band(R"({"width": 0, "height": 4})")
                              << "страница 1, полоса 1, объект 1: значение «width» должно быть числом от 0.1 до 5000";
  QTest::newRow("text not string") << band(R"({"width": 5, "height": 4, "text": 5})")
                                   << "страница 1, полоса 1, объект 1: значение «text» должно быть строкой";
  QTest::newRow("align") << band(R"({"width": 5, "height": 4, "align": "justify"})")
                         << "страница 1, полоса 1, объект 1: недопустимое значение «align»: «justify»";
  QTest::newRow("unclosed bracket") << band(R"({"width": 5, "height": 4, "text": "[frZal.bname"})")
                                    << "страница 1, полоса 1, объект 1: ошибка в тексте «[frZal.bname»: "
                                       "не закрыта квадратная скобка";
  QTest::newRow("unknown expression")
      << band(R"({"width": 5, "height": 4, "text": "[SUM(x)]"})")
      << "страница 1, полоса 1, объект 1: ошибка в тексте «[SUM(x)]»: непонятное выражение [SUM(x)] "
         "(ожидается Набор.\"поле\", \"текст\", PAGE# или LINE#)";
  // Names clash ignoring case and the message gives the second spelling; the picture row below
  // shows pictures and texts share one set of names.
  QTest::newRow("duplicate name")
      << band(R"({"name": "date", "width": 5, "height": 4}, {"name": "DATE", "width": 5, "height": 4})")
      << "страница 1: имя объекта «DATE» встречается на странице дважды";
  QTest::newRow("object type") << band(R"({"type": "chart", "width": 5, "height": 4})")
                               << "страница 1, полоса 1, объект 1: недопустимое значение «type»: «chart»";
  QTest::newRow("stretching picture") << band(R"({"type": "picture", "width": 5, "height": 4, "stretch": true})")
                                      << "страница 1, полоса 1, объект 1: неизвестный ключ «stretch»";
  QTest::newRow("picture named as a text")
      << band(
             R"({"name": "chart", "width": 5, "height": 4}, {"type": "picture", "name": "Chart", "width": 5, "height": 4})")
      << "страница 1: имя объекта «Chart» встречается на странице дважды";
  // Written out in full to give the page a 50 mm height and no margins key, where RollTemplate's
  // page is height 0 with zero margins.
  QTest::newRow("no room") << R"({"format": "garc-report", "version": 1, "pages": [{"width": 80, "height": 50,
            "bands": [{"type": "pageHeader", "height": 30}]}]})"
                           << "страница 1: поля и постоянные полосы не оставляют места на странице";
}

// Every broken text must throw the common prefix plus its row's detail, naming the template by the
// name passed in, and leave the report unloaded.
void TemplateTest::brokenTemplateNamesThePlaceAtFault() {
  QFETCH(QString, text);
  QFETCH(QString, detail);
  TfrReport rep;
  QCOMPARE(ErrorOf([&] { rep.LoadFromText(text.toStdString(), "x.frf"); }),
           "Шаблон отчёта «x.frf» повреждён: " + detail);
  QVERIFY(!rep.IsLoaded());
}

void TemplateTest::oversizedFileIsRefused() {
  QTemporaryDir dir;
  QFile f(dir.filePath("big.frf"));
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(report::kMaxTemplateBytes + 10, ' '));
  f.close();
  TfrReport rep;
  // The expected size is one byte over the limit although the file is ten over; both numbers are
  // literals, so this holds only while kMaxTemplateBytes is 4194304.
  QCOMPARE(ErrorOf([&] { rep.LoadFromFile(dir.filePath("big.frf").toStdString()); }),
           QString("Шаблон отчёта «%1» повреждён: файл слишком велик (4194305 байт, допустимо не более 4194304)")
               .arg(dir.filePath("big.frf")));
}

void TemplateTest::pictureObjectsAreFoundAsPicturesOnly() {
  TfrReport rep;
  rep.LoadFromText(RollTemplate(R"({"type": "title", "height": 10, "objects": [
      {"type": "picture", "name": "chart", "width": 20, "height": 10, "text": "Диаграмма"},
      {"name": "caption", "width": 20, "height": 4}]})"),
                   "p.frf");
  QCOMPARE(U(rep.FindPicture("CHART").Name()), QString("chart"));
  // FindPicture gives a text object and a missing name different messages.
  QCOMPARE(ErrorOf([&] { rep.FindPicture("caption"); }),
           QString("Объект «caption» шаблона отчёта «p.frf» — текст, а не рисунок"));
  QCOMPARE(ErrorOf([&] { rep.FindPicture("legend"); }),
           QString("В шаблоне отчёта «p.frf» на первой странице нет объекта «legend»"));
  // A picture's text is what stands for it in plain text; the program may set it.
  rep.FindObject("chart").SetMemo("Выручка по часам");
  rep.PrepareReport();
  // Only the picture's text appears: the caption was given no text, and RenderRow skips an
  // object's empty lines.
  QCOMPARE(U(rep.ExportToText()), QString("Выручка по часам\n"));
}

QTEST_MAIN(TemplateTest)
#include "template_test.moc"
