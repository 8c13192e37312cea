/*
 * Gives NamedComboBox its own accessibility interface through a factory that Qt asks whenever it
 * needs one for an object, installed once by the first box constructed. The interface names the
 * box by its accessibleName when set, falls back to the current item otherwise, and offers the
 * popup's view as its only child.
 */
#include "named_combo_box.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

namespace {

class NamedComboAccessible : public QAccessibleWidget {
 public:
  explicit NamedComboAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    // An unnamed box is named by its current item, and the Value is always the current item, named
    // or not.
    if (t == QAccessible::Name && !Combo()->accessibleName().isEmpty()) return Combo()->accessibleName();
    if (t == QAccessible::Name || t == QAccessible::Value) return Combo()->currentText();
    return QAccessibleWidget::text(t);
  }
  // The list of choices, as Qt's own combo box offers it.
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(Combo()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == Combo()->view() ? 0 : -1;
  }
  QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
  void doAction(const QString& action) override {
    // Both actions open the popup, so a screen reader's press and show-menu act alike.
    if (action == showMenuAction() || action == pressAction()) Combo()->showPopup();
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QComboBox* Combo() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* NamedComboFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("NamedComboBox") && object && object->isWidgetType())
    return new NamedComboAccessible(static_cast<QWidget*>(object));
  return nullptr;
}

}  // namespace

NamedComboBox::NamedComboBox(QWidget* parent) : QComboBox(parent) {
  // A function-local static is initialised only once, so the comma expression installs the factory
  // on the first construction and later boxes add nothing.
  static const bool installed = (QAccessible::installFactory(NamedComboFactory), true);
  (void)installed;
}
