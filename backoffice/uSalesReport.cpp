/*
 * Shows a sales report built from the journal for one period. The window has period bounds, a
 * grouping choice, buttons to build, print and save CSV, a caption, a sortable table and a chart.
 * The constructor opens the journal, shows the period it was given and builds the report grouped
 * by item. Build keeps that period in period_ and resets the table's sort. Changing the grouping
 * rebuilds with period_, not with the fields, so edited bounds take effect only through
 * "&Сформировать". Printing and CSV both take the model's report in the proxy's group order, so
 * they follow the order on screen.
 */
#include "uSalesReport.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSaveFile>
#include <QSplitter>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <limits>

#include "dialog_service.h"
#include "form_parts.h"
#include "form_values.h"
#include "handler.h"
#include "named_combo_box.h"
#include "office_messages.h"
#include "period_bounds.h"
#include "refusal.h"
#include "rtl/datetime.h"
#include "sales_export.h"
#include "sales_printout.h"
#include "uMain.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The day of a period's bound, refused when the field holds none.
int32_t BoundDay(const TDateEdit* edit) {
  // A day number of 0 or below is refused. The message names the field and the text it holds.
  const int32_t day = edit->DayNumber();
  if (day <= 0)
    throw Refusal(office::msg::NotADateOfPeriod(edit->accessibleName().toStdString(), edit->text().toStdString()));
  return day;
}

}  // namespace

TfSalesReport::TfSalesReport(TfMain& main, const office::Period& period)
    : QDialog(&main, kCloseButtonOnly), period_(period), main_(main) {
  main_.OpenJournal();
  setObjectName("fSalesReport");
  setWindowTitle(QStringLiteral("Отчеты о продажах"));
  resize(980, 600);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  auto* top = new QHBoxLayout(panel);
  top->addWidget(PeriodBound(panel, QStringLiteral("С"), "From", eDateFrom, eHFrom, eMFrom, eSFrom));
  top->addWidget(PeriodBound(panel, QStringLiteral("По"), "To", eDateTo, eHTo, eMTo, eSTo));

  auto* grouping = new QVBoxLayout;
  cbGrouping = new NamedComboBox(panel);
  cbGrouping->setObjectName("cbGrouping");
  for (sales::Grouping by : sales::Groupings())
    cbGrouping->addItem(QString::fromUtf8(sales::GroupingCaption(by)), static_cast<int>(by));
  // When the journal lacks shift numbers, the shift grouping stays listed but cannot be chosen,
  // and its tooltip and description say why.
  if (!sales::HasShiftNumbers(*main_.tOper.Cursor())) {
    // Offered greyed out, so that the choice is not missing without a word.
    const int shifts = cbGrouping->findData(static_cast<int>(sales::Grouping::kShift));
    static_cast<QStandardItemModel*>(cbGrouping->model())->item(shifts)->setEnabled(false);
    cbGrouping->setItemData(shifts, Q(sales::NoShiftNumbers()), Qt::ToolTipRole);
    cbGrouping->setAccessibleDescription(QStringLiteral("Смены: ") + Q(sales::NoShiftNumbers()));
  }
  grouping->addWidget(Caption(panel, QStringLiteral("Группировка:"), {}, cbGrouping));
  grouping->addWidget(cbGrouping);
  grouping->addStretch();
  top->addLayout(grouping);

  auto* buttons = new QVBoxLayout;
  bBuild = PushButton(panel, "bBuild", QStringLiteral("&Сформировать"));
  bBuild->setDefault(true);  // Enter in a bound's field takes the period: nothing is stored
  bPrint = PushButton(panel, "bPrint", QStringLiteral("&Печать"));
  bCsv = PushButton(panel, "bCsv", QStringLiteral("Сохранить &CSV"));
  for (QPushButton* b : {bBuild, bPrint, bCsv}) buttons->addWidget(b);
  buttons->addStretch();
  top->addLayout(buttons);
  top->addStretch();

  lCaption = new QLabel(this);
  lCaption->setObjectName("lCaption");
  lCaption->setAccessibleDescription(QStringLiteral("Что показано"));
  lCaption->setContentsMargins(8, 0, 8, 4);

  tvRows = new QTableView(this);
  tvRows->setObjectName("tvRows");
  tvRows->setAccessibleName(QStringLiteral("Продажи"));
  sorted_.setSourceModel(&model_);
  tvRows->setModel(&sorted_);
  tvRows->setSelectionBehavior(QAbstractItemView::SelectRows);
  tvRows->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tvRows->verticalHeader()->hide();
  tvRows->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  tvRows->setAlternatingRowColors(true);
  // No column sorted yet: the report's own order until a title is clicked.
  tvRows->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  tvRows->setSortingEnabled(true);

  chart = new SalesChart(this);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName("Splitter1");
  split->addWidget(tvRows);
  split->addWidget(chart);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  layout->addWidget(lCaption);
  layout->addWidget(split, 1);

  connect(bBuild, &QPushButton::clicked, this, Guarded([this] { bBuildClick(); }));
  connect(bPrint, &QPushButton::clicked, this, Guarded([this] { bPrintClick(); }));
  connect(bCsv, &QPushButton::clicked, this, Guarded([this] { bCsvClick(); }));
  ShowPeriod(period_);
  // The first build runs before currentIndexChanged is connected, so adding items to the combo
  // does not trigger extra builds.
  Build(period_, sales::Grouping::kItem);
  connect(cbGrouping, &QComboBox::currentIndexChanged, this, Guarded([this] { Build(period_, Chosen()); }));
  eDateFrom->setFocus();
}

sales::Grouping TfSalesReport::Chosen() const {
  return static_cast<sales::Grouping>(cbGrouping->currentData().toInt());
}

void TfSalesReport::ShowPeriod(const office::Period& period) {
  // An open end shows as the journal's first or last day: the same lines.
  int32_t first = rtl::Today(), last = rtl::Today();
  sales::JournalDays(*main_.tOper.Cursor(), first, last);
  // A from-day of 0 or below means an open start. A to-day equal to the largest int32_t means an
  // open end.
  const bool open = period.fromDay <= 0, endless = period.toDay == std::numeric_limits<int32_t>::max();
  eDateFrom->SetDayNumber(open ? first : period.fromDay);
  eDateTo->SetDayNumber(endless ? last : period.toDay);
  int h = 0, m = 0, s = 0, ms = 0;
  // An open start shows 00:00:00. An open end decodes kMsPerDay - 1 as 23:59:59, and the leftover
  // milliseconds have no field to show them.
  rtl::DecodeTime(open ? 0 : period.fromMs, h, m, s, ms);
  eHFrom->setValue(h);
  eMFrom->setValue(m);
  eSFrom->setValue(s);
  rtl::DecodeTime(endless ? rtl::kMsPerDay - 1 : period.toMs, h, m, s, ms);
  eHTo->setValue(h);
  eMTo->setValue(m);
  eSTo->setValue(s);
}

void TfSalesReport::Build(const office::Period& period, sales::Grouping by) {
  sales::Report report = sales::BuildReport(*main_.tOper.Cursor(), by, period);
  // period_ is set only after BuildReport returns, so a throwing build keeps the previous period
  // for later rebuilds.
  period_ = period;
  lCaption->setText(Q("Продажи " + sales::ByGroups(by) + ", " + sales::PeriodText(period)));
  chart->SetReport(report);
  model_.SetReport(std::move(report));
  tvRows->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // The source order comes back, because the new report's rows replace those the old sort applied
  // to.
  sorted_.sort(-1);
  tvRows->resizeColumnsToContents();
}

void TfSalesReport::bBuildClick() {
  office::Period p;
  p.fromDay = BoundDay(eDateFrom);
  p.fromMs = office::TimeOfDay(WholeIn(eHFrom), WholeIn(eMFrom), WholeIn(eSFrom));
  p.toDay = BoundDay(eDateTo);
  p.toMs = office::TimeOfDay(WholeIn(eHTo), WholeIn(eMTo), WholeIn(eSTo));
  // Equal bounds are allowed. A from-time later than the to-time on the same day is refused; for
  // example, day 10 at 10:00 to day 10 at 09:00.
  if (p.fromDay > p.toDay || (p.fromDay == p.toDay && p.fromMs > p.toMs))
    throw Refusal(office::msg::PeriodBackwards(rtl::DateToText(p.fromDay) + " " + rtl::TimeToText(p.fromMs),
                                               rtl::DateToText(p.toDay) + " " + rtl::TimeToText(p.toMs)));
  Build(p, Chosen());
}

void TfSalesReport::bPrintClick() {
  PrepareSalesReport(fRep, model_.Report(), sorted_.GroupOrder(), sales::PeriodText(period_));
  // The message returned by the print is shown whether or not the print succeeded.
  Dialogs().Message(Q(fRep.PrintPreparedReport("", 1).message));
}

void TfSalesReport::bCsvClick() {
  // The default name sits in the current directory and is built from the grouping's keyword and
  // today's date in ISO form.
  QString path = QDir::current().absoluteFilePath(
      QStringLiteral("продажи-%1-%2.csv")
          .arg(QString::fromUtf8(sales::Keyword(model_.Report().by)), Q(rtl::DateToIso(rtl::Today()))));
  if (!Dialogs().AskSaveFile(Q(office::msg::SaveCsvTitle()), QStringLiteral("CSV (*.csv)"), path)) return;
  // ".csv" is added only when the chosen name has no suffix, so a name such as "report.txt" is
  // kept as typed.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
  const std::string csv = sales::SpreadsheetCsv(model_.Report(), sorted_.GroupOrder());
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
  // leaves any existing file as it was.
  QSaveFile file(path);
  // A failure to open, write or commit throws, giving both the path and the file's error text.
  if (!file.open(QIODevice::WriteOnly) || file.write(csv.data(), static_cast<qint64>(csv.size())) < 0 || !file.commit())
    throw std::runtime_error(office::msg::CsvNotSaved(path.toStdString(), file.errorString().toStdString()));
}
