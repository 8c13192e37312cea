// An edit for a whole number in a range (portions, hours, minutes), with
// two small step buttons, the Up and Down keys and the mouse wheel. What the
// user types stays exactly as typed: the field never swaps it for another
// number behind the user's back (a spin box would put back its last valid
// value when "0" or "" is typed, and drop the "." of "2.5"). Reading it is
// explicit: TypedValue() is the number shown, or nothing when the text is no
// whole number within the range, so the window can refuse it.
//
//   auto* eKol = new TSpinEdit(this);
//   eKol->setRange(1, 999);
//   eKol->setValue(1);
//   std::optional<int> kol = eKol->TypedValue();   // nothing for "0", "", "2.5", "-5"
//
// The window that places it gives it its label's caption as accessible name;
// until then it reads "Число".
#pragma once

#include <optional>

#include <QLineEdit>

class QToolButton;

class TSpinEdit : public QLineEdit {
  Q_OBJECT

 public:
  // Range 0 to 2147483647, showing 0.
  explicit TSpinEdit(QWidget* parent = nullptr);

  void setRange(int minimum, int maximum);
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }

  // Shows `value`, brought into the range.
  void setValue(int value);
  // The number shown when it is a whole number within the range.
  std::optional<int> TypedValue() const;
  // TypedValue(), or the minimum when the text holds none.
  int value() const { return TypedValue().value_or(minimum_); }

  // One step up or down from the number shown (from the range's end nearest
  // to it when the text holds none), kept within the range.
  void StepBy(int steps);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceButtons();

  int minimum_ = 0;
  int maximum_ = 2147483647;
  QToolButton* up_;
  QToolButton* down_;
};
