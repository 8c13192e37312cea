/*
 * Presents a sales::Report as a flat Qt table whose last row is the total, taken from
 * report_.total and drawn in bold. kSortRole supplies typed values for sorting. SalesRowsProxy
 * sorts by that role with locale-aware text comparison and keeps the total last. GroupOrder maps
 * the sorted view back to indices into the report's rows. SetReport resets the whole model, so
 * views reread everything.
 */
#include "sales_report_model.h"

#include <QFont>

#include "sales_export.h"

void SalesReportModel::SetReport(sales::Report report) {
  // The reset must begin before report_ is replaced, so views and the proxy drop indices pointing
  // into the old rows.
  beginResetModel();
  report_ = std::move(report);
  endResetModel();
}

int SalesReportModel::rowCount(const QModelIndex& parent) const {
  // For 12 groups this gives 13 rows, row 12 being the total; an empty report still has its total
  // row.
  return parent.isValid() ? 0 : static_cast<int>(report_.rows.size()) + 1;
}

int SalesReportModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : sales::ColumnCount(report_.by);
}

QVariant SalesReportModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const bool total = index.row() == TotalRow();
  const sales::Row& row = total ? report_.total : report_.rows.at(static_cast<size_t>(index.row()));
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      if (total && column == sales::kGroupColumn) return QString::fromStdString(sales::TotalCaption());
      // The total has no first or last settlement, so these cells are empty.
      if (total && column >= sales::kFirstColumn) return QString();
      return QString::fromStdString(sales::CellText(report_.by, row, column));
    case Qt::TextAlignmentRole:
      // The same left or right split as the printout's Left.
      return column == sales::kGroupColumn || column >= sales::kFirstColumn
                 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                 : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::FontRole: {
      if (!total) return {};
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    case kSortRole:
      switch (column) {
        case sales::kGroupColumn:
          // For time groupings the row index is the report's own order; sorting the caption text
          // would follow characters instead.
          if (report_.by == sales::Grouping::kHour || report_.by == sales::Grouping::kDay ||
              report_.by == sales::Grouping::kShift)
            return index.row();
          return QString::fromStdString(sales::CellText(report_.by, row, column));
        // Wrapped as qlonglong so the proxy compares it as a number.
        case sales::kLinesColumn: return static_cast<qlonglong>(row.lines);
        case sales::kPortionsColumn: return row.portions;
        case sales::kTakingsColumn: return row.takings;
        case sales::kShareColumn: return row.share;
        case sales::kFirstColumn: return row.firstSettled;
        case sales::kLastColumn: return row.lastSettled;
      }
      return {};
    default: return {};
  }
}

QVariant SalesReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Rows have no header, and columns have only display and accessible text.
  if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
  return QString::fromStdString(sales::ColumnTitle(report_.by, section));
}

SalesRowsProxy::SalesRowsProxy(QObject* parent) : QSortFilterProxyModel(parent) {
  setSortRole(SalesReportModel::kSortRole);
  setSortLocaleAware(true);
}

std::vector<int> SalesRowsProxy::GroupOrder() const {
  // Assumes the source model is a SalesReportModel.
  const auto* model = static_cast<const SalesReportModel*>(sourceModel());
  std::vector<int> order;
  for (int r = 0; r < rowCount(); ++r) {
    // Each proxy row is mapped back to its source row, and the total is skipped.
    const int source = mapToSource(index(r, 0)).row();
    if (source != model->TotalRow()) order.push_back(source);
  }
  return order;
}

bool SalesRowsProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  // The total is the largest going up and the smallest going down: last either way.
  const int total = static_cast<const SalesReportModel*>(sourceModel())->TotalRow();
  // Descending: the total counts as smaller than every row, so it sorts last. Ascending: this
  // yields false and the next line makes every row smaller than the total, so it again sorts last.
  if (left.row() == total) return sortOrder() == Qt::DescendingOrder;
  if (right.row() == total) return sortOrder() == Qt::AscendingOrder;
  return QSortFilterProxyModel::lessThan(left, right);
}
