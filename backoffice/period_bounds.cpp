/*
 * Builds one bound of a period: a titled group box with a date row and an hours-minutes-seconds
 * row, handing the new edits back through the reference parameters. The suffix keeps the object
 * names apart when two bounds share a window. Every widget is parented to the box, which is
 * parented to parent.
 */
#include "period_bounds.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "form_parts.h"

QGroupBox* PeriodBound(QWidget* parent, const QString& title, const char* suffix, TDateEdit*& date, TSpinEdit*& h,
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
  // The accessible name also labels the field in refusals, since DayIn names fields by it: "С:
  // Дата".
  date->setAccessibleName(title + QStringLiteral(": Дата"));
  dateRow->addWidget(dateCaption);
  dateRow->addWidget(date);
  dateRow->addStretch();

  auto* timeRow = new QHBoxLayout;
  QLabel* timeCaption = new QLabel(QStringLiteral("Время:"), box);
  timeCaption->setFont(captionFont);
  timeRow->addWidget(timeCaption);
  // One entry per time part: the output pointer to fill, the name prefix, the upper bound and the
  // spoken name.
  const struct {
    TSpinEdit** edit;
    const char* prefix;
    int max;
    const char* name;
  } parts[] = {{&h, "eH", 23, "Часы"}, {&m, "eM", 59, "Минуты"}, {&s, "eS", 59, "Секунды"}};
  for (const auto& part : parts) {
    // A maroon colon goes before each part except the hours, giving H : M : S.
    if (part.edit != &h) {
      auto* colon = new QLabel(QStringLiteral(":"), box);
      colon->setFont(colonFont);
      colon->setStyleSheet(QStringLiteral("color: maroon;"));
      timeRow->addWidget(colon);
    }
    auto* edit = new TSpinEdit(box);
    edit->setObjectName(QStringLiteral("%1%2").arg(part.prefix, suffix));
    edit->setRange(0, part.max);
    // Each part starts at 0, so an untouched bound reads as 00:00:00.
    edit->setValue(0);
    edit->setFixedSize(41, 21);
    edit->setAccessibleName(title + QStringLiteral(": ") + QString::fromUtf8(part.name));
    *part.edit = edit;
    timeRow->addWidget(edit);
  }
  // Set after the loop, once h points at the new hours edit.
  timeCaption->setBuddy(h);
  timeRow->addStretch();
  rows->addLayout(dateRow);
  rows->addLayout(timeRow);
  return box;
}
