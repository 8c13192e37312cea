#include "spin_edit.h"

#include <limits>

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
  setRange(0, std::numeric_limits<int>::max());
  setAccessibleName(QStringLiteral("Число"));
  // Typed text that leaves the range or is empty falls back to the last
  // valid value when the edit loses focus.
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}
