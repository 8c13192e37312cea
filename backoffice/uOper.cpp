/*
 * Shows the sales journal in a grid over sOper, beneath a panel with two period bounds, each a
 * date plus hours, minutes and seconds. "&Фильтр" copies the fields into main_.OperPeriod and
 * switches tOper's filter on. The report button passes main_'s ShowSalesReport either that stored
 * period or the whole journal, depending on whether tOper is filtered. The filter and the report
 * share OperPeriod through TfMain, not through the fields, so bounds edited after the last filter
 * do not reach the report.
 */
#include "uOper.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "form_parts.h"
#include "form_values.h"
#include "handler.h"
#include "period_bounds.h"
#include "sales_report.h"
#include "uMain.h"

TfOper::TfOper(TfMain& main) : QDialog(&main, kCloseButtonOnly), main_(main) {
  // The journal is opened before any widget is built, so the grid is bound to sOper only after the
  // journal is open.
  main_.OpenJournal();
  setObjectName("fOper");
  setWindowTitle(QStringLiteral("Журнал реализации"));
  resize(749, 480);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  panel->setFixedHeight(97);
  auto* bounds = new QHBoxLayout(panel);
  bounds->addWidget(PeriodBound(panel, QStringLiteral("С"), "From", eDateFrom, eHFrom, eMFrom, eSFrom));
  bounds->addWidget(PeriodBound(panel, QStringLiteral("По"), "To", eDateTo, eHTo, eMTo, eSTo));
  Button1 = PushButton(panel, "Button1", QStringLiteral("&Фильтр"));
  Button1->setFixedSize(88, 40);
  SaveButton = PushButton(panel, "SaveButton", QStringLiteral("Отчет"));
  SaveButton->setFixedSize(89, 25);
  bounds->addWidget(Button1);
  bounds->addWidget(SaveButton);
  bounds->addStretch();

  RxDBGrid1 = Grid(this, "RxDBGrid1", QStringLiteral("Продажи"),
                   {{"Date", QStringLiteral("Дата"), 57},
                    {"Time", QString(), 0},
                    {"Stol", QStringLiteral("Стол"), 0},
                    {"Bname", QStringLiteral("Наименование"), 172},
                    {"Kol", QStringLiteral("К-во"), 0},
                    {"Price", QStringLiteral("Цена"), 0},
                    {"Summ", QStringLiteral("Сумма"), 0},
                    {"Garc", QStringLiteral("Официант"), 0}},
                   &main_.sOper);
  layout->addWidget(panel);
  layout->addWidget(RxDBGrid1, 1);
  connect(Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
  connect(SaveButton, &QPushButton::clicked, this, Guarded([this] { SaveButtonClick(); }));
  eDateFrom->setFocus();
}

office::Period TfOper::Bounds() const {
  office::Period p;
  p.fromDay = eDateFrom->DayNumber();
  p.toDay = eDateTo->DayNumber();
  // Each bound's time is built from the three spin fields. For example, 13, 5 and 30 give the time
  // of day 13:05:30.
  p.fromMs = office::TimeOfDay(WholeIn(eHFrom), WholeIn(eMFrom), WholeIn(eSFrom));
  p.toMs = office::TimeOfDay(WholeIn(eHTo), WholeIn(eMTo), WholeIn(eSTo));
  return p;
}

void TfOper::Button1Click() {
  // The period is stored before the filter is switched on, and the report later reuses that same
  // stored period.
  main_.OperPeriod = Bounds();
  main_.tOper.SetFiltered(true);
}

void TfOper::SaveButtonClick() {
  // The bounds "&Фильтр" applied last; before the first, the whole journal.
  main_.ShowSalesReport(main_.tOper.Filtered() ? main_.OperPeriod : sales::WholeJournal());
}
