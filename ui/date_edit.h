// A one-line edit for a date in the regional short date format
// (rtl::Formats()), with a calendar popup behind the button at the right.
// An empty or unreadable text is the null date: an invalid QDate, day
// number 0, earlier than every real date. The default accessible name is
// "Дата"; the window that places the edit gives it its label's caption.
//
//   auto* eDate = new TDateEdit(this);
//   eDate->SetDate(QDate::currentDate());     // "01.02.2024" under Russian settings
//   if (eDate->Date().isNull()) ...;
//   int32_t day = eDate->DayNumber();         // for a date field of a table
#pragma once

#include <cstdint>

#include <QDate>

#include "button_edit.h"

// Between QDate and the engine's day numbers (1 January 0001 is day 1).
// Dates outside 1..9999 and invalid QDates give 0; 0 and other numbers that
// are no day give an invalid QDate.
int32_t QDateToDayNumber(const QDate& date);
QDate DayNumberToQDate(int32_t dayNumber);

class TDateEdit : public ButtonEdit {
  Q_OBJECT

 public:
  explicit TDateEdit(QWidget* parent = nullptr);

  // The date read from the text; invalid when it is empty or unreadable.
  QDate Date() const;
  int32_t DayNumber() const;
  // An invalid date empties the text.
  void SetDate(const QDate& date);
  void SetDayNumber(int32_t dayNumber);

 protected:
  // A calendar on the current date (today when the text holds none); a click
  // or Enter on a day takes it, Esc closes without a change.
  void ShowPopup() override;
};
