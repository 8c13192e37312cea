// Helpers shared by the report tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>
#include <functional>
#include <string>

#include "report_error.h"

namespace report_test {

inline QString U(const std::string& s) { return QString::fromStdString(s); }

// A template with one roll page 80 mm wide (no margins) holding `bands`, a
// JSON array body such as R"({"type": "title", "height": 5})".
inline std::string RollTemplate(const std::string& bands) {
  return R"({"format": "garc-report", "version": 1, "pages": [{"width": 80, "height": 0,
    "margins": {"left": 0, "top": 0, "right": 0, "bottom": 0}, "bands": [)" +
         bands + "]}]}";
}

// A text object JSON at (left, top) of a band.
inline std::string Memo(double left, double top, double width, const std::string& text, const std::string& extra = "") {
  return "{\"left\": " + std::to_string(left) + ", \"top\": " + std::to_string(top) +
         ", \"width\": " + std::to_string(width) + ", \"height\": 4, \"text\": \"" + text + "\"" +
         (extra.empty() ? "" : ", " + extra) + "}";
}

// Runs `action` and returns the message of the ReportError it throws; fails
// the test when it throws nothing or something else.
inline QString ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const report::ReportError& e) {
    return QString::fromUtf8(e.what());
  } catch (const std::exception& e) {
    return "unexpected exception: " + QString::fromUtf8(e.what());
  }
  return "no exception";
}

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QString TemplatePath(const char* name) { return QStringLiteral(GARC_TEMPLATES_DIR "/") + name; }

// Makes `dir` the working folder for its lifetime.
class WorkingFolder {
 public:
  explicit WorkingFolder(const QString& dir) : old_(QDir::currentPath()) { QDir::setCurrent(dir); }
  ~WorkingFolder() { QDir::setCurrent(old_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  QString old_;
};

}  // namespace report_test
