// The data-aware grid of both programs: a read-only QTableView over a
// TDataSource, one row per record of the dataset's view, one column per
// field. Whole rows are selected, one at a time, and the selected row is the
// dataset's current record both ways: moving the dataset moves the
// selection (and scrolls it into view), and a click or a key that moves the
// selection moves the dataset.
//
//   auto* grid = new TDBGrid(this);
//   grid->SetColumns({{"Name", "Наименование", 256}, {"Price", "Цена", 43}});
//   grid->SetDataSource(&sMenu);
//   grid->OnDblClick = [this] { EditCurrentItem(); };
//   grid->OnGetCellParams = [grid](CellParams& p) {
//     if (grid->RowValue(p.Row, "inmenu").Int == 0) p.Foreground = QColor(0xC0C0C0);
//   };
//
// Rows have one fixed height and cells are read only when painted, so a view
// of a million records opens and scrolls at once. Titles are centred.
// Handlers run under RunHandler (handler.h): an exception shows the error
// box and ends that handler; a move the dataset refuses puts the selection
// back on the dataset's current record. Enter is the grid's own key and
// never reaches a window's default button. The accessible name is "Список"
// until the window sets its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QTableView>

#include "dataset_model.h"

class TDBGrid : public QTableView {
  Q_OBJECT

 public:
  explicit TDBGrid(QWidget* parent = nullptr);
  ~TDBGrid() override;

  // Not owned; see DataSetModel::SetDataSource.
  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return model_->DataSource(); }
  TDataSet* DataSet() const { return model_->DataSet(); }

  // Empty (the default): every visible field, titled by its DisplayName.
  void SetColumns(std::vector<GridColumn> columns);
  const std::vector<GridColumn>& Columns() const { return model_->Columns(); }
  // The field of a column, or null.
  TField* ColumnField(int column) const { return model_->ColumnField(column); }
  // The field of the current cell's column, or null.
  TField* SelectedField() const;
  // Any row's value without moving the dataset (for cell-colour handlers).
  TFieldValue RowValue(int row, const std::string& fieldName) const { return model_->RowValue(row, fieldName); }
  DataSetModel* Model() const { return model_; }

  // A click on a cell, after the dataset moved to its row; the column's field.
  std::function<void(TField* field)> OnCellClick;
  // A double click on a cell, after the dataset moved to its row; in an
  // empty grid, a double click anywhere.
  std::function<void()> OnDblClick;
  // Every key pressed in the grid, before the grid moves by it; `text` is
  // what the key types ("\r" for Enter).
  std::function<void(int key, const QString& text)> OnKeyPress;
  // Colours of each cell while it is painted; see CellParams.
  std::function<void(CellParams& params)> OnGetCellParams;

  // Qt's type-to-find reads every row of the model; typed keys go to
  // OnKeyPress instead.
  void keyboardSearch(const QString&) override {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // Puts the selection on `row` (none for -1) without moving the dataset.
  void FollowDataset(int row);
  // The user moved the selection: move the dataset there.
  void MoveDataset(int row);
  void ApplyColumnWidths();
  int DefaultColumnWidth(int column) const;
  void ApplyRowHeight();

  DataSetModel* model_;
  bool following_ = false;
  std::vector<int> savedWidths_;
};
