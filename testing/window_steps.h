// Steps and readings the window tests of both programs share: a table file
// read back as rows of text, what a grid shows, clicking a row by its text,
// typing into a field.
//
//   QCOMPARE(FileRows("menu.d", {"menuid", "name"}).last(), QString("15 Оливье"));
//   ClickRow(Child<TDBGrid>(&w, "RxDBGrid2"), "Супы");
//   Fill(Child<QLineEdit>(d, "eName"), "Салаты");
#pragma once

#include <initializer_list>
#include <string>

#include <QLineEdit>
#include <QStringList>
#include <QtTest>

#include "DunorTbl.h"
#include "cafe_folder.h"
#include "db_grid.h"
#include "keyboard.h"

inline QString Q(const std::string& s) { return QString::fromStdString(s); }

// The named fields of every record of a table file, blank-separated.
inline QStringList FileRows(const std::string& file, std::initializer_list<const char*> fields) {
  TDunorTable t;
  OpenTable(t, file);
  QStringList out;
  for (t.First(); !t.Eof(); t.Next()) {
    QStringList row;
    for (const char* f : fields) row << Q(t.FieldByName(f)->AsString());
    out << row.join(' ');
  }
  return out;
}

// The texts of one column of a grid, top to bottom.
inline QStringList ColumnTexts(TDBGrid* grid, int column) {
  QStringList out;
  for (int r = 0; r < grid->Model()->rowCount(); ++r) out << grid->Model()->CellText(r, column);
  return out;
}

// Clicks the cell of `grid` in the row whose first column reads `text`.
inline void ClickRow(TDBGrid* grid, const QString& text) {
  const QStringList rows = ColumnTexts(grid, 0);
  const int row = static_cast<int>(rows.indexOf(text));
  QVERIFY2(row >= 0, qPrintable(text + " not in " + rows.join(", ")));
  const QRect cell = grid->visualRect(grid->Model()->index(row, 0));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

// Empties a field and types `text` into it as keys.
inline void Fill(QLineEdit* edit, const QString& text) {
  edit->clear();
  TypeText(edit, text);
}
