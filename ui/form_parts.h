// Small pieces the windows of both programs are built from, so that every
// window names its controls for screen readers and tests the same way.
//
//   QToolBar* bar = ToolBar(this, "ToolBar1", "Группы");
//   sAdd = AddToolButton(bar, "sAdd", "Добавить", ToolIcon::Add);
//   BitBtn1 = PushButton(this, "BitBtn1", "Внести", {109, 380, 81, 25});
//   QLabel* l = Caption(this, "Цена", {8, 40, 60, 13}, ePrice);   // ePrice is then named "Цена"
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QToolBar>
#include <QToolButton>

enum class ToolIcon { Add, Delete };

// A tool bar that does not float or move, named for screen readers.
QToolBar* ToolBar(QWidget* parent, const char* objectName, const QString& accessibleName);

// A flat 23 × 21 tool button with a drawn picture; the hint is its tooltip
// and its accessible name.
QToolButton* AddToolButton(QToolBar* bar, const char* objectName, const QString& hint, ToolIcon icon);

// A push button named by its caption (mnemonic "&" left out of the name);
// never a dialog's default button, so Enter in a field stores nothing by
// surprise. An empty geometry leaves the placing to a layout.
QPushButton* PushButton(QWidget* parent, const char* objectName, const QString& caption, QRect geometry = {});

// A label; when `field` is given it is the label's buddy and takes the
// label's text (without a trailing colon) as its accessible name.
QLabel* Caption(QWidget* parent, const QString& text, QRect geometry = {}, QWidget* field = nullptr);
