#include "uOper.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dialog_service.h"
#include "form_parts.h"
#include "form_values.h"
#include "handler.h"
#include "office_messages.h"
#include "uMain.h"

namespace {

// One bound: "Дата:" with its edit, "Время:" with hours, minutes, seconds.
QGroupBox* Bound(QWidget* parent, const QString& title, const char* suffix, TDateEdit*& date, TSpinEdit*& h,
                 TSpinEdit*& m, TSpinEdit*& s) {
  auto* box = new QGroupBox(title, parent);
  box->setObjectName(QStringLiteral("GroupBox%1").arg(suffix));
  auto* rows = new QVBoxLayout(box);
  QFont captionFont("Arial");
  captionFont.setPixelSize(13);
  captionFont.setBold(true);
  QFont colonFont("Arial");
  colonFont.setPixelSize(16);
  colonFont.setBold(true);

  auto* dateRow = new QHBoxLayout;
  date = new TDateEdit(box);
  date->setObjectName(QStringLiteral("eDate%1").arg(suffix));
  date->setFixedSize(105, 21);
  QLabel* dateCaption = Caption(box, QStringLiteral("Дата:"), {}, date);
  dateCaption->setFont(captionFont);
  date->setAccessibleName(title + QStringLiteral(": Дата"));
  dateRow->addWidget(dateCaption);
  dateRow->addWidget(date);
  dateRow->addStretch();

  auto* timeRow = new QHBoxLayout;
  QLabel* timeCaption = new QLabel(QStringLiteral("Время:"), box);
  timeCaption->setFont(captionFont);
  timeRow->addWidget(timeCaption);
  const struct {
    TSpinEdit** edit;
    const char* prefix;
    int max;
    const char* name;
  } parts[] = {{&h, "eH", 23, "Часы"}, {&m, "eM", 59, "Минуты"}, {&s, "eS", 59, "Секунды"}};
  for (const auto& part : parts) {
    if (part.edit != &h) {
      auto* colon = new QLabel(QStringLiteral(":"), box);
      colon->setFont(colonFont);
      colon->setStyleSheet(QStringLiteral("color: maroon;"));
      timeRow->addWidget(colon);
    }
    auto* edit = new TSpinEdit(box);
    edit->setObjectName(QStringLiteral("%1%2").arg(part.prefix, suffix));
    edit->setRange(0, part.max);
    edit->setValue(0);
    edit->setFixedSize(41, 21);
    edit->setAccessibleName(title + QStringLiteral(": ") + QString::fromUtf8(part.name));
    *part.edit = edit;
    timeRow->addWidget(edit);
  }
  timeCaption->setBuddy(h);
  timeRow->addStretch();
  rows->addLayout(dateRow);
  rows->addLayout(timeRow);
  return box;
}

}  // namespace

TfOper::TfOper(TfMain& main) : QDialog(&main, kCloseButtonOnly), main_(main) {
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
  bounds->addWidget(Bound(panel, QStringLiteral("С"), "From", eDateFrom, eHFrom, eMFrom, eSFrom));
  bounds->addWidget(Bound(panel, QStringLiteral("По"), "To", eDateTo, eHTo, eMTo, eSTo));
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
  p.fromMs = office::TimeOfDay(WholeIn(eHFrom), WholeIn(eMFrom), WholeIn(eSFrom));
  p.toMs = office::TimeOfDay(WholeIn(eHTo), WholeIn(eMTo), WholeIn(eSTo));
  return p;
}

void TfOper::Button1Click() {
  main_.OperPeriod = Bounds();
  main_.tOper.SetFiltered(true);
}

void TfOper::SaveButtonClick() { Dialogs().Message(QString::fromStdString(office::msg::ReportNotAvailable())); }
