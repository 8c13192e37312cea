// A sales report (sales_report.h) as a Qt table model: one row per group and
// the total row "Итого" last, the columns of sales::ColumnTitle, texts as
// sales::CellText gives them. SalesRowsProxy sorts it by any column and keeps
// the total row last whichever way.
//
//   SalesReportModel model;
//   SalesRowsProxy sorted;
//   sorted.setSourceModel(&model);
//   view->setModel(&sorted);
//   model.SetReport(report);
//   sorted.GroupOrder();   // the groups as shown, for printing and CSV
#pragma once

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <vector>

#include "sales_report.h"

class SalesReportModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // What the proxy sorts by: numbers by value, a group in the report's own
  // order for hours, days and shifts, else its caption.
  static constexpr int kSortRole = Qt::UserRole + 1;

  explicit SalesReportModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

  void SetReport(sales::Report report);
  const sales::Report& Report() const { return report_; }
  // The row of the total: the last one.
  int TotalRow() const { return static_cast<int>(report_.rows.size()); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  sales::Report report_;
};

class SalesRowsProxy : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit SalesRowsProxy(QObject* parent = nullptr);
  // The report's rows (indices into Report().rows) in the order shown,
  // without the total.
  std::vector<int> GroupOrder() const;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};
