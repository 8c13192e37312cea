// The one adapter between a TDataSource and Qt's item views: a read-only
// table model whose rows are the rows of the dataset's view and whose
// columns are fields. The engine's data-link notices become Qt model resets,
// data changes and the CurrentRowChanged signal here and nowhere else.
//
//   DataSetModel model;
//   model.SetColumns({{"name", "Наименование", 256}, {"price", "Цена", 43}});
//   model.SetDataSource(&sMenu);
//   view.setModel(&model);
//   connect(&model, &DataSetModel::CurrentRowChanged, ...);
//
// The model is virtual: it keeps no copy of the rows and reads a cell only
// when a view asks for it (TDataSet::RowValue for any row, the field itself
// for the current row, so an unposted edit and calculated fields show
// there).
//
// Rows are 0-based view positions: row r is the record with RecNo r + 1.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include "DunorTbl.h"

// One column of a grid: the field it shows (letter case ignored), its title
// (empty: the field's DisplayName) and its width in pixels (0: a width from
// the field's display width or type and the title).
struct GridColumn {
  std::string FieldName;
  QString Title;
  int Width = 0;
};

// What a cell-colour handler receives and may change. The colours start
// invalid, meaning the view's own; a handler sets the ones it wants.
struct CellParams {
  TField* Field = nullptr;  // the column's field; null when it names no field
  int Row = -1;             // 0-based row of the view
  QColor Background;
  QColor Foreground;
};

class DataSetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit DataSetModel(QObject* parent = nullptr);
  ~DataSetModel() override;

  // The source is not owned; the model lets go of it when it or its
  // dataset is destroyed.
  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const;
  TDataSet* DataSet() const;

  // Empty: every visible field of the dataset, titled by DisplayName.
  void SetColumns(std::vector<GridColumn> columns);
  const std::vector<GridColumn>& Columns() const { return columns_; }
  // The field of a shown column, or null (inactive dataset, unknown name).
  TField* ColumnField(int column) const;
  // The configured width of a shown column; 0 for the default.
  int ColumnWidth(int column) const;
  QString ColumnTitle(int column) const;

  // The dataset's current row (RecNo - 1), or -1 when there is none
  // (closed, empty, inserting).
  int CurrentRow() const;
  // The value of any field in a row without moving the dataset; null out
  // of range. Cell-colour handlers read their conditions with it.
  TFieldValue RowValue(int row, const std::string& fieldName) const;
  // The text a cell shows.
  QString CellText(int row, int column) const;

  // Asked for each cell's colours while it is painted.
  std::function<void(CellParams&)> OnGetCellParams;

  // Cells read from the dataset since the model was made (a measure that
  // tests use to prove the model stays virtual).
  int64_t CellReads() const { return cellReads_; }
  int HighestRowRead() const { return highestRowRead_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The dataset moved to another row (or to none: -1), or its rows were
  // reloaded; a view follows with its current index.
  void CurrentRowChanged(int row);
  // The shown columns changed (another dataset, reopened, new column list);
  // emitted after the model reset that carries the change.
  void ColumnsChanged();

 private:
  class Link;
  friend class Link;

  struct Shown {
    TField* field = nullptr;
    int fieldIndex = -1;                 // position in the dataset's field list when resolved
    const GridColumn* column = nullptr;  // null for an automatic column
  };

  // Resolves the shown columns against the dataset and resets the model
  // when they or the row count differ from what the view has; otherwise
  // only repaints. Then tells the current row.
  void Sync(bool forceReset);
  std::vector<Shown> Resolve() const;
  // The shown field when it is still the dataset's live field, else null:
  // a close frees fields, and a change made while controls were disabled
  // arrives late.
  TField* LiveField(int column) const;
  void RepaintRow(int row);
  QVariant CellColour(const QModelIndex& index, int role) const;

  std::unique_ptr<Link> link_;
  std::vector<GridColumn> columns_;
  std::vector<Shown> shown_;
  int rows_ = 0;
  int currentRow_ = -1;

  // A cell is painted with both colours: one handler call serves both.
  mutable int paramsRow_ = -1, paramsColumn_ = -1;
  mutable CellParams params_;
  mutable int64_t cellReads_ = 0;
  mutable int highestRowRead_ = -1;
};
