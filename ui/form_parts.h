// Small pieces the windows of both programs are built from, so that every
// window names its controls for screen readers and tests the same way.
//
//   QToolBar* bar = ToolBar(this, "ToolBar1", "Группы");
//   sAdd = AddToolButton(bar, "sAdd", "Добавить", ToolIcon::Add);
//   BitBtn1 = PushButton(this, "BitBtn1", "Внести", {109, 380, 81, 25});
//   QLabel* l = Caption(this, "Цена", {8, 40, 60, 13}, ePrice);   // ePrice is then named "Цена"
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "db_grid.h"

// Window kinds: a title and no title-bar buttons (edit windows), or a title
// with only the close button (list windows, the code prompt).
inline constexpr Qt::WindowFlags kNoTitleButtons = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
inline constexpr Qt::WindowFlags kCloseButtonOnly = kNoTitleButtons | Qt::WindowCloseButtonHint;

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

// A read-only grid on `source` showing `columns`, named for screen readers.
TDBGrid* Grid(QWidget* parent, const char* objectName, const QString& accessibleName, std::vector<GridColumn> columns,
              TDataSource* source);

// What a list window shows: a tool bar with "Добавить" and "Удалить" (and
// whatever the window adds to it) over a grid, filling `box`.
struct ListPane {
  QToolBar* bar;
  QToolButton* add;
  QToolButton* del;
  TDBGrid* grid;

  // "Добавить", "Удалить" and a double click in the grid, each under the
  // error handler.
  void Connect(QObject* owner, std::function<void()> onAdd, std::function<void()> onDelete,
               std::function<void()> onOpen) const;
};
struct ListNames {
  const char* bar;
  const char* add;
  const char* del;
  const char* grid;
};
ListPane AddListPane(QWidget* box, const ListNames& names, const QString& accessibleName,
                     std::vector<GridColumn> columns, TDataSource* source);

// An edit window's "Внести" and "Закрыть" (BitBtn1, BitBtn2): "Внести" is
// the default button, pressed by Enter in any field; "Закрыть" (and Esc)
// closes the window without storing.
std::pair<QPushButton*, QPushButton*> StoreAndClose(QDialog* window, QRect store, QRect close);

// A label; when `field` is given it is the label's buddy and takes the
// label's text (without a trailing colon) as its accessible name.
QLabel* Caption(QWidget* parent, const QString& text, QRect geometry = {}, QWidget* field = nullptr);
