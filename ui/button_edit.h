// A one-line edit with a small button inside its right edge that opens a
// popup (the calculator, the calendar). The button takes no focus, hides while
// the edit is read-only, and carries its own accessible name.
#pragma once

#include <QLineEdit>

class QToolButton;

class ButtonEdit : public QLineEdit {
  Q_OBJECT

 public:
  // Object name of the button, for tests: "popupButton".
  QToolButton* PopupButton() const { return button_; }

 protected:
  ButtonEdit(const QString& buttonText, const QString& buttonAccessibleName, QWidget* parent);

  // Called when the button is clicked (or Alt+Down is pressed).
  virtual void ShowPopup() = 0;

  // Places `popup` under the edit, moved up or left where the screen ends.
  void PlacePopup(QWidget* popup) const;

  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UpdateButton();

  QToolButton* button_;
};
