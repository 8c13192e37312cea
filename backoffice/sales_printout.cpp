/*
 * Builds the printout of a sales report as a JSON layout for the report engine and then fills it.
 * SalesReportTemplate lays out a title band with the heading, caption, print time and chart
 * picture, then a row of column titles, a data band bound to the data set named by kDataSet, a
 * summary row and a footer. PrepareSalesReport puts the cell texts into an in-memory row source,
 * registers it under that same name and loads the template. It then fills the caption, print time,
 * chart and totals through their object names and prepares the report. Template and data take
 * their columns from the same Columns call, so fields and cells line up.
 */
#include "sales_printout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "memory_row_source.h"
#include "rtl/datetime.h"
#include "sales_chart.h"
#include "sales_export.h"

namespace {

// Millimetres, like every position and size in the layout; the right margin of 15 is written
// directly in the page object.
constexpr double kLeftMargin = 15;
constexpr double kPrintable = 180;  // A4 less the margins
// The title band is 22 + kChartHeight tall because the chart starts at top 20, leaving 2 mm below
// it.
constexpr double kChartHeight = 90;
// Serves as both the data band's height and the height its cells are given.
constexpr double kRowHeight = 5;
// The same name must appear in the cell expressions, in the data band's dataSet and in the
// TfrDBDataSet of PrepareSalesReport, or the band finds no rows.
constexpr const char* kDataSet = "frSales";

// `column` is a sales column index; `width` is the slot, of which the cell itself takes 1 mm less.
struct PrintColumn {
  int column;
  double width;
};

// Widths in millimetres that fill the printable width.
std::vector<PrintColumn> Columns(sales::Grouping by) {
  using namespace sales;
  // Shift widths add up to 16+14+16+26+18+45+45 = 180, the other groupings' to 90+16+18+30+26 =
  // 180, both exactly kPrintable.
  if (by == Grouping::kShift)
    return {{kGroupColumn, 16}, {kLinesColumn, 14}, {kPortionsColumn, 16}, {kTakingsColumn, 26},
            {kShareColumn, 18}, {kFirstColumn, 45}, {kLastColumn, 45}};
  return {{kGroupColumn, 90}, {kLinesColumn, 16}, {kPortionsColumn, 18}, {kTakingsColumn, 30}, {kShareColumn, 26}};
}

// The group caption and the columns from kFirstColumn on are left-aligned; the figures in between
// are right-aligned.
bool Left(int column) { return column == sales::kGroupColumn || column >= sales::kFirstColumn; }

QJsonObject Object(double left, double top, double width, double height, const QString& text) {
  return QJsonObject{{"left", left}, {"top", top}, {"width", width}, {"height", height}, {"text", text}};
}

QJsonObject Font(double size, bool bold = false) { return QJsonObject{{"size", size}, {"bold", bold}}; }

QJsonObject Band(const char* type, double height, const QJsonArray& objects) {
  return QJsonObject{{"type", type}, {"height", height}, {"objects", objects}};
}

// One object per column, a millimetre apart, and a line across all of them
// at `rule` ("top", "bottom", or none); `text` gives each one's text and name.
QJsonArray Cells(sales::Grouping by, double height, bool bold, const char* rule,
                 const std::function<void(QJsonObject&, int column)>& text) {
  QJsonArray cells;
  if (rule) {
    // The rule object spans the full width and is inset by 0.25 mm, so its frame line stays inside
    // the band.
    QJsonObject line = Object(0, 0.25, kPrintable, height - 0.5, QString());
    line["frame"] = QJsonArray{rule};
    cells.append(line);
  }
  double left = 0;
  for (const PrintColumn& c : Columns(by)) {
    // Each cell starts 0.5 mm down and is 1 mm narrower and shorter than its slot, leaving a 1 mm
    // gap between neighbours.
    QJsonObject o = Object(left, 0.5, c.width - 1, height - 1, QString());
    o["align"] = Left(c.column) ? "left" : "right";
    o["font"] = Font(9, bold);
    // The callback runs after the defaults, so it can override the alignment or font as well as
    // set text and name.
    text(o, c.column);
    cells.append(o);
    left += c.width;
  }
  return cells;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::string SalesReportTemplate(sales::Grouping by) {
  QJsonObject title = Object(0, 0, kPrintable, 8, QStringLiteral("Отчет о продажах"));
  title["font"] = Font(14, true);
  QJsonObject caption = Object(0, 9, kPrintable, 5, QString());
  caption["name"] = "caption";
  caption["wordWrap"] = true;
  caption["font"] = Font(10);
  QJsonObject printed = Object(0, 14, kPrintable, 4, QString());
  printed["name"] = "printed";
  printed["font"] = Font(8);
  QJsonObject chart = Object(0, 20, kPrintable, kChartHeight, QStringLiteral("Диаграмма выручки"));
  chart["type"] = "picture";
  chart["name"] = "chart";

  auto titles =
      Cells(by, 6, true, "bottom", [by](QJsonObject& o, int column) { o["text"] = Q(sales::ColumnTitle(by, column)); });
  // A field reference per column; for column 2 this yields [frSales."c2"], matching the field name
  // "c2" given in PrepareSalesReport.
  auto cells = Cells(by, kRowHeight, false, nullptr, [](QJsonObject& o, int column) {
    o["text"] = QStringLiteral("[%1.\"c%2\"]").arg(kDataSet).arg(column);
    // Only the group caption wraps and stretches, so a long name makes its row taller instead of
    // being cut off.
    if (column == sales::kGroupColumn) {
      o["wordWrap"] = true;
      o["stretch"] = true;
    }
  });
  auto totals =
      Cells(by, 6, true, "top", [](QJsonObject& o, int column) { o["name"] = QStringLiteral("total%1").arg(column); });
  QJsonObject page = Object(0, 0, kPrintable, 4, QStringLiteral("Страница [PAGE#]"));
  page["align"] = "right";
  page["font"] = Font(8);

  QJsonObject data = Band("masterData", kRowHeight, cells);
  data["dataSet"] = kDataSet;
  const QJsonObject layout{
      {"format", "garc-report"},
      {"version", 1},
      {"pages", QJsonArray{QJsonObject{
                    {"width", 210},
                    {"height", 297},
                    {"margins", QJsonObject{{"left", kLeftMargin}, {"top", 12}, {"right", 15}, {"bottom", 12}}},
                    {"bands", QJsonArray{Band("title", 22 + kChartHeight, {title, caption, printed, chart}),
                                         Band("pageHeader", 7, titles), data, Band("summary", 7, totals),
                                         Band("pageFooter", 6, {page})}}}}}};
  return QJsonDocument(layout).toJson().toStdString();
}

void PrepareSalesReport(TfrReport& rep, const sales::Report& report, const std::vector<int>& order,
                        const std::string& periodText) {
  const std::vector<PrintColumn> columns = Columns(report.by);
  std::vector<std::string> fields;
  // Field names come from the column indices, so for shifts they are c0 through c6 in Columns
  // order.
  for (const PrintColumn& c : columns) fields.push_back("c" + std::to_string(c.column));
  report::MemoryRowSource rows(fields);
  // Rows are added in `order`, which is how the printout follows the sort shown in the window.
  for (int i : order) {
    std::vector<std::string> values;
    for (const PrintColumn& c : columns)
      values.push_back(sales::CellText(report.by, report.rows.at(static_cast<size_t>(i)), c.column));
    rows.AddRow(std::move(values));
  }
  TfrDBDataSet frSales(kDataSet, &rows);
  rep.AddDataSet(frSales);
  rep.LoadFromText(SalesReportTemplate(report.by), "report.frf");
  rep.FindObject("caption").SetMemo("Продажи " + sales::ByGroups(report.by) + ", " + periodText);
  rep.FindObject("printed").SetMemo("Напечатано " + rtl::DateTimeToText(rtl::Now()));
  // The lambda holds its own copy of `report`, so the painter can still draw after this function
  // has returned.
  rep.FindPicture("chart").SetPicture(
      [report](QPainter& p, const QRectF& box, double pxPerMm) { PaintSalesChart(p, box, pxPerMm, report); });
  // Same rule as the table's total row: the total caption under the group, blanks from
  // kFirstColumn on, and the total's cell text elsewhere.
  for (const PrintColumn& c : columns)
    rep.FindObject("total" + std::to_string(c.column))
        .SetMemo(c.column == sales::kGroupColumn   ? sales::TotalCaption()
                 : c.column >= sales::kFirstColumn ? std::string()
                                                   : sales::CellText(report.by, report.total, c.column));
  rep.PrepareReport();
  // Both frSales and `rows` are locals, so the data set is unregistered before they go out of
  // scope.
  rep.RemoveDataSet(frSales);
}
