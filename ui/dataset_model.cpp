#include "dataset_model.h"

#include <algorithm>

#include "DunorTbl.h"

// The data link is the only listener on the engine side; it turns every
// notice into a call on the model.
class DataSetModel::Link final : public TDataLink {
 public:
  explicit Link(DataSetModel& model) : model_(model) {}

  void ActiveChanged() override { model_.Sync(true); }
  void LayoutChanged() override { model_.Sync(true); }
  // First, Last, SetRecNo and every rebuild (filter, range, insert, delete,
  // post) arrive here: the rows may be others now.
  void DataSetChanged() override { model_.Sync(false); }
  // Next and Prior only move: the rows are the same.
  void DataSetScrolled() override {
    model_.currentRow_ = model_.CurrentRow();
    emit model_.CurrentRowChanged(model_.currentRow_);
  }
  void RecordChanged(TField*) override { model_.RepaintRow(model_.CurrentRow()); }
  void EditingChanged() override { model_.RepaintRow(model_.CurrentRow()); }

 private:
  DataSetModel& model_;
};

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent), link_(std::make_unique<Link>(*this)) {}

// The link leaves its source before the model's members go, so no notice
// reaches a half-destroyed model.
DataSetModel::~DataSetModel() { link_.reset(); }

void DataSetModel::SetDataSource(TDataSource* source) {
  if (source == link_->DataSource()) return;
  link_->SetDataSource(source);  // tells ActiveChanged, which syncs
}

TDataSource* DataSetModel::DataSource() const { return link_->DataSource(); }
TDataSet* DataSetModel::DataSet() const { return link_->DataSet(); }

void DataSetModel::SetColumns(std::vector<GridColumn> columns) {
  beginResetModel();
  columns_ = std::move(columns);
  shown_.clear();  // the pointers into columns_ are gone
  endResetModel();
  Sync(true);
}

std::vector<DataSetModel::Shown> DataSetModel::Resolve() const {
  std::vector<Shown> out;
  TDataSet* ds = DataSet();
  const bool active = ds && ds->Active();
  if (!columns_.empty()) {
    for (const GridColumn& c : columns_) {
      Shown s;
      s.column = &c;
      s.field = active ? ds->FindField(c.FieldName) : nullptr;
      if (s.field) s.fieldIndex = s.field->Index;
      out.push_back(s);
    }
  } else if (active) {
    for (const auto& f : ds->Fields()) {
      if (!f->Visible) continue;
      out.push_back({f.get(), f->Index, nullptr});
    }
  }
  return out;
}

void DataSetModel::Sync(bool forceReset) {
  std::vector<Shown> next = Resolve();
  TDataSet* ds = DataSet();
  const int rows = ds && ds->Active() ? ds->RecordCount() : 0;
  const bool columnsChanged = next.size() != shown_.size() ||
                              !std::equal(next.begin(), next.end(), shown_.begin(), [](const Shown& a, const Shown& b) {
                                return a.field == b.field && a.fieldIndex == b.fieldIndex && a.column == b.column;
                              });
  if (forceReset || columnsChanged || rows != rows_) {
    // A reset costs the view nothing per row, so it is cheaper than working
    // out where a record went.
    beginResetModel();
    shown_ = std::move(next);
    rows_ = rows;
    endResetModel();
    if (columnsChanged) emit ColumnsChanged();
  } else if (rows_ > 0 && !shown_.empty()) {
    // Same shape, possibly other rows (a filter of equal size): repaint; a
    // view only reads what it shows.
    emit dataChanged(index(0, 0), index(rows_ - 1, static_cast<int>(shown_.size()) - 1));
  }
  currentRow_ = CurrentRow();
  emit CurrentRowChanged(currentRow_);
}

void DataSetModel::RepaintRow(int row) {
  if (row < 0 || row >= rows_ || shown_.empty()) return;
  emit dataChanged(index(row, 0), index(row, static_cast<int>(shown_.size()) - 1));
}

TField* DataSetModel::LiveField(int column) const {
  if (column < 0 || column >= static_cast<int>(shown_.size())) return nullptr;
  const Shown& s = shown_[static_cast<size_t>(column)];
  TDataSet* ds = DataSet();
  if (!s.field || !ds || !ds->Active() || s.fieldIndex < 0 || s.fieldIndex >= ds->FieldCount()) return nullptr;
  // Compared, never followed: a field freed by a close is not touched.
  return ds->Fields()[static_cast<size_t>(s.fieldIndex)].get() == s.field ? s.field : nullptr;
}

TField* DataSetModel::ColumnField(int column) const { return LiveField(column); }

int DataSetModel::ColumnWidth(int column) const {
  if (column < 0 || column >= static_cast<int>(shown_.size())) return 0;
  const GridColumn* c = shown_[static_cast<size_t>(column)].column;
  return c ? std::max(c->Width, 0) : 0;
}

QString DataSetModel::ColumnTitle(int column) const {
  if (column < 0 || column >= static_cast<int>(shown_.size())) return {};
  const GridColumn* c = shown_[static_cast<size_t>(column)].column;
  if (c && !c->Title.isEmpty()) return c->Title;
  if (TField* f = LiveField(column)) return QString::fromStdString(f->DisplayName());
  return c ? QString::fromStdString(c->FieldName) : QString();
}

int DataSetModel::CurrentRow() const {
  TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return -1;
  const int recNo = ds->RecNo();
  return recNo >= 1 && recNo <= rows_ ? recNo - 1 : -1;
}

TFieldValue DataSetModel::RowValue(int row, const std::string& fieldName) const {
  const TDataSet* ds = DataSet();
  if (!ds || !ds->Active()) return TFieldValue::Null();
  TField* f = ds->FindField(fieldName);
  return f ? ds->RowValue(row, *f) : TFieldValue::Null();
}

QString DataSetModel::CellText(int row, int column) const {
  TField* f = LiveField(column);
  if (!f || row < 0 || row >= rows_) return {};
  ++cellReads_;
  highestRowRead_ = std::max(highestRowRead_, row);
  // The current row through the field: an unposted edit and calculated
  // fields live only there.
  if (row == CurrentRow()) return QString::fromStdString(f->DisplayText());
  // A view changed while controls were disabled may be shorter than rows_;
  // RowValue answers null there.
  return QString::fromStdString(f->DisplayTextOf(DataSet()->RowValue(row, *f)));
}

QVariant DataSetModel::CellColour(const QModelIndex& index, int role) const {
  if (!OnGetCellParams) return {};
  CellParams p;
  p.Field = LiveField(index.column());
  p.Row = index.row();
  OnGetCellParams(p);
  const QColor& c = role == Qt::BackgroundRole ? p.Background : p.Foreground;
  return c.isValid() ? QVariant(c) : QVariant();
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_ || index.column() >= columnCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return CellText(index.row(), index.column());
    case Qt::TextAlignmentRole: {
      const TField* f = LiveField(index.column());
      const Qt::Alignment h = !f                               ? Qt::AlignLeft
                              : f->Alignment == taRightJustify ? Qt::AlignRight
                              : f->Alignment == taCenter       ? Qt::AlignHCenter
                                                               : Qt::AlignLeft;
      return QVariant::fromValue(static_cast<int>(h | Qt::AlignVCenter));
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: return CellColour(index, role);
    default: return {};
  }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) return QAbstractTableModel::headerData(section, orientation, role);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return ColumnTitle(section);
    case Qt::TextAlignmentRole: return QVariant::fromValue(static_cast<int>(Qt::AlignCenter));
    default: return {};
  }
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
