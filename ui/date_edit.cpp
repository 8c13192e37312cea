/*
 * Converts between QDate and rtl day numbers, and gives TDateEdit its date accessors and calendar
 * popup. The edit's text is the only store of the date: Date and DayNumber parse it through
 * rtl::TextToDate on every call, and SetDate and SetDayNumber write it back through
 * rtl::DateToText. ShowPopup opens a CalendarPopup on the parsed date, or on today. The popup
 * writes the picked day back through SetDate and then closes, which deletes it.
 */
#include "date_edit.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "rtl/datetime.h"

int32_t QDateToDayNumber(const QDate& date) {
  int32_t day = 0;
  // An invalid QDate and a date that rtl::TryEncodeDate rejects both give 0, the null day number.
  if (!date.isValid() || !rtl::TryEncodeDate(date.year(), date.month(), date.day(), day)) return 0;
  return day;
}

QDate DayNumberToQDate(int32_t dayNumber) {
  int y, m, d;
  // A number that rtl::DecodeDate rejects gives a default QDate, which is invalid.
  if (!rtl::DecodeDate(dayNumber, y, m, d)) return {};
  return QDate(y, m, d);
}

namespace {

class CalendarPopup final : public QFrame {
 public:
  CalendarPopup(TDateEdit* edit, const QDate& start) : QFrame(edit, Qt::Popup), calendar_(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("calendarPopup"));
    setAccessibleName(QStringLiteral("Календарь"));
    // This is what frees the popup. ShowPopup keeps no pointer to it, so every close, by a pick or
    // by Esc, destroys it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    calendar_->setObjectName(QStringLiteral("calendar"));
    calendar_->setAccessibleName(QStringLiteral("Календарь"));
    calendar_->setFirstDayOfWeek(Qt::Monday);
    calendar_->setGridVisible(true);
    calendar_->setSelectedDate(start);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(1, 1, 1, 1);
    box->addWidget(calendar_);
    // Mouse picks and Enter run this same lambda. The edit's text is set before the popup closes.
    auto take = [this, edit](QDate d) {
      edit->SetDate(d);
      close();
    };
    connect(calendar_, &QCalendarWidget::clicked, this, take);
    connect(calendar_, &QCalendarWidget::activated, this, take);
  }

  void Open() {
    show();
    // Focus goes to the calendar so that the arrow keys and Enter act on its days at once.
    calendar_->setFocus(Qt::PopupFocusReason);
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // Esc closes without calling SetDate, so the text stays as it was.
    if (e->key() == Qt::Key_Escape) {
      close();
      return;
    }
    QFrame::keyPressEvent(e);
  }

 private:
  QCalendarWidget* calendar_;
};

}  // namespace

TDateEdit::TDateEdit(QWidget* parent) : ButtonEdit(QStringLiteral("▾"), QStringLiteral("Календарь"), parent) {
  setAccessibleName(QStringLiteral("Дата"));
}

QDate TDateEdit::Date() const { return DayNumberToQDate(DayNumber()); }

int32_t TDateEdit::DayNumber() const {
  int32_t day = 0;
  if (!rtl::TextToDate(text().toStdString(), day)) return 0;
  return day;
}

void TDateEdit::SetDate(const QDate& date) { SetDayNumber(QDateToDayNumber(date)); }

void TDateEdit::SetDayNumber(int32_t dayNumber) { setText(QString::fromStdString(rtl::DateToText(dayNumber))); }

void TDateEdit::ShowPopup() {
  const QDate current = Date();
  // An empty or unreadable text gives an invalid date, so the calendar then starts on today.
  auto* popup = new CalendarPopup(this, current.isValid() ? current : QDate::currentDate());
  PlacePopup(popup);
  popup->Open();
}
