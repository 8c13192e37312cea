/*
 * A line edit that steps an integer between a minimum and a maximum with two auto-repeating arrow
 * buttons in its right margin. The text stays free to edit. TypedValue reads it only when it is
 * plain digits within the range. The buttons, the Up and Down keys and the wheel all go through
 * StepBy, which clamps. PlaceButtons runs again after each resize, because the buttons are placed
 * by hand.
 */
#include "spin_edit.h"

#include <algorithm>

#include <QKeyEvent>
#include <QToolButton>
#include <QWheelEvent>

namespace {

constexpr int kButtonWidth = 14;

QToolButton* StepButton(QWidget* parent, const char* name, Qt::ArrowType arrow, const QString& accessibleName) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setArrowType(arrow);
  b->setAccessibleName(accessibleName);
  b->setToolTip(accessibleName);
  // With no focus of their own, the buttons leave the caret and the typing in the edit when
  // clicked.
  b->setFocusPolicy(Qt::NoFocus);
  b->setCursor(Qt::ArrowCursor);
  b->setAutoRaise(true);
  b->setAutoRepeat(true);
  return b;
}

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent)
    : QLineEdit(parent),
      up_(StepButton(this, "stepUp", Qt::UpArrow, QStringLiteral("Больше"))),
      down_(StepButton(this, "stepDown", Qt::DownArrow, QStringLiteral("Меньше"))) {
  setAccessibleName(QStringLiteral("Число"));
  // Room for any number a field might hold, and more, so a slip shows.
  setMaxLength(12);
  connect(up_, &QToolButton::clicked, this, [this] { StepBy(1); });
  connect(down_, &QToolButton::clicked, this, [this] { StepBy(-1); });
  setValue(0);
  PlaceButtons();
}

void TSpinEdit::setRange(int minimum, int maximum) {
  minimum_ = minimum;
  // A maximum below the minimum collapses to the minimum, so std::clamp never gets an inverted
  // range.
  maximum_ = std::max(minimum, maximum);
  // Text that is still a valid number in the new range is kept as typed.
  if (!TypedValue()) setValue(value());
}

void TSpinEdit::setValue(int value) { setText(QString::number(std::clamp(value, minimum_, maximum_))); }

std::optional<int> TSpinEdit::TypedValue() const {
  const QString t = text().trimmed();
  // Digits only: a sign, a separator or an exponent is not a count.
  if (t.isEmpty() || t.size() > 10) return std::nullopt;
  for (QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  const long long v = t.toLongLong();
  if (v < minimum_ || v > maximum_) return std::nullopt;
  return static_cast<int>(v);
}

void TSpinEdit::StepBy(int steps) {
  if (isReadOnly()) return;
  const std::optional<int> now = TypedValue();
  // Unreadable text steps from just outside the range: with range 1..99, up gives 0 + 1 = 1 and
  // down gives 100 - 1 = 99. long long keeps minimum - 1 from overflowing.
  const long long from = now ? *now : (steps > 0 ? minimum_ - 1LL : maximum_ + 1LL);
  setValue(static_cast<int>(std::clamp<long long>(from + steps, minimum_, maximum_)));
  selectAll();
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    StepBy(event->key() == Qt::Key_Up ? 1 : -1);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TSpinEdit::wheelEvent(QWheelEvent* event) {
  // Without focus the event is ignored and goes to the parent, so scrolling a form does not change
  // the numbers it passes over.
  if (!hasFocus()) {
    event->ignore();
    return;
  }
  const int delta = event->angleDelta().y();
  if (delta != 0) StepBy(delta > 0 ? 1 : -1);
  event->accept();
}

void TSpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  PlaceButtons();
}

void TSpinEdit::PlaceButtons() {
  // Two pixels of frame are left out. With a height of 25, the up button gets 11 and the down
  // button 12.
  const int half = (height() - 2) / 2;
  up_->setGeometry(width() - kButtonWidth - 1, 1, kButtonWidth, half);
  down_->setGeometry(width() - kButtonWidth - 1, 1 + half, kButtonWidth, height() - 2 - half);
  // The right margin keeps typed digits from running under the buttons.
  setTextMargins(0, 0, kButtonWidth, 0);
}
