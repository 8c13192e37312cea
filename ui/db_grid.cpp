#include "db_grid.h"

#include <algorithm>

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "DunorTbl.h"
#include "handler.h"

namespace {

// Character widths of a column whose field sets no DisplayWidth.
int DefaultChars(const TField* f) {
  if (!f) return 10;
  if (f->DisplayWidth > 0) return f->DisplayWidth;
  switch (f->DataType()) {
    case ftString: return std::clamp(f->Size(), 4, 40);
    case ftBoolean: return 5;
    case ftTime: return 8;
    case ftDateTime: return 18;
    default: return 10;
  }
}

}  // namespace

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent), model_(new DataSetModel(this)) {
  model_->OnGetCellParams = [this](CellParams& p) {
    if (OnGetCellParams) OnGetCellParams(p);
  };
  setModel(model_);
  setEditTriggers(NoEditTriggers);
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setTabKeyNavigation(false);  // Tab leaves the grid for the next control
  setWordWrap(false);
  setSortingEnabled(false);
  setHorizontalScrollMode(ScrollPerPixel);
  setAccessibleName(QStringLiteral("Список"));

  // A fixed height is what keeps a million rows cheap: the view then never
  // measures a row.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->hide();
  ApplyRowHeight();
  horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);

  connect(model_, &DataSetModel::CurrentRowChanged, this, &TDBGrid::FollowDataset);
  connect(model_, &DataSetModel::ColumnsChanged, this, &TDBGrid::ApplyColumnWidths);
  // A reset that keeps the columns (new rows) keeps the widths the user dragged.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    savedWidths_.clear();
    for (int c = 0; c < horizontalHeader()->count(); ++c) savedWidths_.push_back(columnWidth(c));
  });
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    if (static_cast<int>(savedWidths_.size()) != model_->columnCount()) return;
    for (int c = 0; c < model_->columnCount(); ++c) setColumnWidth(c, savedWidths_[static_cast<size_t>(c)]);
  });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            if (!following_ && current.isValid()) MoveDataset(current.row());
          });
  connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
    if (OnCellClick && index.isValid()) RunHandler([&] { OnCellClick(model_->ColumnField(index.column())); });
  });
}

TDBGrid::~TDBGrid() {
  // The model outlives the view's children teardown; it must not call back
  // into a half-destroyed grid.
  model_->disconnect(this);
  model_->OnGetCellParams = nullptr;
}

void TDBGrid::SetDataSource(TDataSource* source) { model_->SetDataSource(source); }

void TDBGrid::SetColumns(std::vector<GridColumn> columns) { model_->SetColumns(std::move(columns)); }

TField* TDBGrid::SelectedField() const {
  const QModelIndex i = currentIndex();
  return i.isValid() ? model_->ColumnField(i.column()) : nullptr;
}

void TDBGrid::FollowDataset(int row) {
  following_ = true;
  if (row < 0 || row >= model_->rowCount() || model_->columnCount() == 0) {
    selectionModel()->clear();
  } else {
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? std::min(current.column(), model_->columnCount() - 1) : 0;
    const QModelIndex target = model_->index(row, column);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(target);
  }
  following_ = false;
}

void TDBGrid::MoveDataset(int row) {
  TDataSet* ds = model_->DataSet();
  if (!ds || !ds->Active() || ds->RecNo() == row + 1) return;
  const bool moved = RunHandler([&] { ds->SetRecNo(row + 1); });
  // The view is still in the middle of its click or key: put the selection
  // back after it has finished with it.
  if (!moved || model_->CurrentRow() != row)
    QTimer::singleShot(0, this, [this] { FollowDataset(model_->CurrentRow()); });
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
  if (OnKeyPress) RunHandler([&] { OnKeyPress(event->key(), event->text()); });
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void TDBGrid::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  // The view takes a double click whose first press it did not see (the
  // rows were reset in between) as a press; the user still double-clicked.
  QTableView::mouseDoubleClickEvent(event);
  if (!OnDblClick || event->button() != Qt::LeftButton) return;
  // An empty list has no row to hit: a double click anywhere in it counts,
  // so that a window can open its editor for the first record.
  const bool onRow = index.isValid() && currentIndex().row() == index.row();
  if (onRow || model_->rowCount() == 0) RunHandler([&] { OnDblClick(); });
}

void TDBGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) ApplyRowHeight();
}

void TDBGrid::ApplyRowHeight() {
  const int height = fontMetrics().height() + 6;
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(height);
}

int TDBGrid::DefaultColumnWidth(int column) const {
  const int cells = DefaultChars(model_->ColumnField(column)) * fontMetrics().averageCharWidth() + 8;
  const int title = horizontalHeader()->fontMetrics().horizontalAdvance(model_->ColumnTitle(column)) + 16;
  return std::max(cells, title);
}

void TDBGrid::ApplyColumnWidths() {
  for (int c = 0; c < model_->columnCount(); ++c) {
    const int configured = model_->ColumnWidth(c);
    setColumnWidth(c, configured > 0 ? configured : DefaultColumnWidth(c));
  }
}
