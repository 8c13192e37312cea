/*
 * A left-to-right pocket calculator: Digit and Point build the typed entry, Operator and Equals
 * fold it into the running result through Apply, and Key maps typed characters onto these calls.
 * An error, once set, holds until Clear or the next digit or point.
 */
#include "calculator.h"

#include <cmath>

#include "rtl/format_settings.h"
#include "rtl/numconv.h"

namespace {
// A double holds 15 significant digits reliably.
constexpr int kMaxDigits = 15;
}  // namespace

void Calculator::SetValue(double v) {
  Clear();
  acc_ = v;
  // An infinite or NaN start value goes straight into the error state.
  error_ = !std::isfinite(v);
}

void Calculator::Digit(int d) {
  if (d < 0 || d > 9) return;
  if (error_) Clear();
  int digits = 0;
  for (QChar c : entry_)
    if (c.isDigit()) ++digits;
  // At most 15 typed digits; the leading zero of "0." counts too.
  if (digits >= kMaxDigits) return;
  // A lone "0" is replaced, so "0" then "7" gives "7", not "07".
  if (entry_ == QLatin1String("0"))
    entry_ = QString::number(d);
  else
    entry_ += QChar(u'0' + d);
}

void Calculator::Point() {
  if (error_) Clear();
  // A point typed first becomes "0."; a second point in one entry is ignored.
  if (entry_.isEmpty()) entry_ = QStringLiteral("0");
  if (!entry_.contains(u'.')) entry_ += u'.';
}

void Calculator::Operator(char op) {
  if (error_ || (op != '+' && op != '-' && op != '*' && op != '/')) return;
  // Pressing a second operator in a row only replaces the first.
  if (!entry_.isEmpty()) Apply();
  pending_ = op;
}

void Calculator::Equals() {
  if (error_) return;
  // With nothing typed and no operator, "=" leaves the result as it is; "7 - =" gives 7 − 7 = 0.
  if (!entry_.isEmpty() || pending_ != 0) Apply();
  pending_ = 0;
}

void Calculator::Backspace() {
  if (error_) {
    Clear();
    return;
  }
  // With nothing typed this changes nothing: a shown result is not edited.
  entry_.chop(1);
}

void Calculator::Clear() {
  acc_ = 0;
  pending_ = 0;
  entry_.clear();
  error_ = false;
}

double Calculator::Entry() const {
  // Parsed with '.' directly: the entry is built by this class, not typed
  // as free text.
  bool ok = false;
  const double v = entry_.toDouble(&ok);
  return ok ? v : 0;
}

void Calculator::Apply() {
  // "5 * =" repeats the shown value as the right operand.
  const double right = entry_.isEmpty() ? acc_ : Entry();
  entry_.clear();
  switch (pending_) {
    case '+': acc_ += right; break;
    case '-': acc_ -= right; break;
    case '*': acc_ *= right; break;
    case '/':
      // Leaves the running result unchanged and only sets the error.
      if (right == 0) {
        error_ = true;
        return;
      }
      acc_ /= right;
      break;
    // No pending operator: the typed number becomes the result.
    default: acc_ = right; break;
  }
  if (!std::isfinite(acc_)) error_ = true;
}

QString Calculator::Display() const {
  if (error_) return QStringLiteral("Ошибка");
  const QChar sep = QLatin1Char(rtl::Formats().DecimalSeparator);
  if (!entry_.isEmpty()) {
    QString shown = entry_;
    shown.replace(u'.', sep);
    return shown;
  }
  return QString::fromStdString(rtl::FloatToText(acc_));
}

double Calculator::Value() const {
  if (error_) return 0;
  return entry_.isEmpty() ? acc_ : Entry();
}

bool Calculator::Key(QChar key) {
  if (key.isDigit()) {
    Digit(key.digitValue());
  } else if (key == u'.' || key == u',') {
    Point();
  } else if (key == u'+' || key == u'-' || key == u'*' || key == u'/') {
    Operator(static_cast<char>(key.unicode()));
  } else if (key == u'=') {
    Equals();
  } else if (key == u'c' || key == u'C') {
    Clear();
  } else {
    return false;
  }
  return true;
}
