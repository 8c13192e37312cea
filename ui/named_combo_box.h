// A combo box that screen readers know by its accessible name. Qt names a
// combo box after its current item on Linux and leaves its caption to the
// label beside it, so a robot or a screen reader looking for «Группировка»
// finds only «Блюда». This one is named by its accessibleName (its label's
// caption, form_parts.h Caption) and still offers its current item as its
// value and its list as its child.
//
//   auto* cbGrouping = new NamedComboBox(panel);
//   Caption(panel, "Группировка:", {}, cbGrouping);   // named «Группировка»
#pragma once

#include <QComboBox>

class NamedComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit NamedComboBox(QWidget* parent = nullptr);
};
