// TfrDBDataSet: a table offered to report templates under a name. A master
// data band of a template names its data set ("dataSet": "frZal"); the report
// finds the data set among those added to it with TfrReport::AddDataSet and
// walks the rows of its RowSource.
//
//   report::MemoryRowSource rows({"bname", "kol"});
//   TfrDBDataSet frZal("frZal", &rows);
//   fRep.AddDataSet(frZal);
//
// The row source is not owned and must outlive its use by a report. The data
// set itself may die first: a report forgets a destroyed data set.
#pragma once

#include <QObject>
#include <string>

#include "row_source.h"

class TfrDBDataSet : public QObject {
 public:
  explicit TfrDBDataSet(QObject* parent = nullptr) : QObject(parent) {}
  TfrDBDataSet(std::string name, report::RowSource* source, QObject* parent = nullptr)
      : QObject(parent), name_(std::move(name)), source_(source) {}

  // Compared without regard to case with the names in templates.
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  report::RowSource* DataSource() const { return source_; }
  void SetDataSource(report::RowSource* source) { source_ = source; }

 private:
  std::string name_;
  report::RowSource* source_ = nullptr;
};
