/*
 * A line edit with a focus-less button inside its right edge: a click or Alt+Down calls the
 * subclass's ShowPopup, and PlacePopup puts the popup on screen. UpdateButton runs at
 * construction, on each resize and on each read-only change, so the button's visibility, geometry
 * and the text margin stay in step.
 */
#include "button_edit.h"

#include <algorithm>

#include <QKeyEvent>
#include <QScreen>
#include <QToolButton>

namespace {
constexpr int kButtonWidth = 16;
}  // namespace

ButtonEdit::ButtonEdit(const QString& buttonText, const QString& buttonAccessibleName, QWidget* parent)
    : QLineEdit(parent), button_(new QToolButton(this)) {
  button_->setObjectName(QStringLiteral("popupButton"));
  button_->setText(buttonText);
  button_->setAccessibleName(buttonAccessibleName);
  button_->setToolTip(buttonAccessibleName);
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setCursor(Qt::ArrowCursor);
  button_->setAutoRaise(true);
  connect(button_, &QToolButton::clicked, this, [this] { ShowPopup(); });
  UpdateButton();
}

void ButtonEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  // Hides or shows the button as soon as setReadOnly flips.
  if (event->type() == QEvent::ReadOnlyChange) UpdateButton();
}

void ButtonEdit::PlacePopup(QWidget* popup) const {
  popup->adjustSize();
  QPoint at = mapToGlobal(QPoint(0, height()));
  if (const QScreen* s = screen()) {
    const QRect area = s->availableGeometry();
    // Not enough room below the usable screen area, so the popup goes above the edit's top edge
    // instead.
    if (at.y() + popup->height() > area.bottom()) at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
    if (at.x() + popup->width() > area.right()) at.setX(area.right() - popup->width());
    // The left and top clamps come last, so a popup larger than the screen keeps its top-left
    // corner visible.
    at.setX(std::max(at.x(), area.left()));
    at.setY(std::max(at.y(), area.top()));
  }
  popup->move(at);
}

void ButtonEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  UpdateButton();
}

void ButtonEdit::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier) && !isReadOnly()) {
    ShowPopup();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void ButtonEdit::UpdateButton() {
  const bool shown = !isReadOnly();
  button_->setVisible(shown);
  const int w = shown ? kButtonWidth : 0;
  // Inset one pixel from the right, top and bottom; a 100×22 edit, for example, gets its button at
  // x 83, y 1, sized 16×20.
  button_->setGeometry(width() - kButtonWidth - 1, 1, kButtonWidth, height() - 2);
  // Text never runs under the button.
  setTextMargins(0, 0, w, 0);
}
