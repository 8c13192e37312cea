/*
 * Converts one field of a dataset's current record between its stored form and the types callers
 * ask for. Reads use the dataset's GetFieldNumber or GetFieldText where possible, and otherwise
 * Value(). Writes build a TFieldValue and hand it to SetFieldData. Stored text is ANSI and is
 * converted to and from UTF-8 at the edges, while blob and graphic bytes pass unconverted. Text
 * that does not convert is reported through the dataset's DatabaseError, naming the UTF-8 text.
 */
#include "db/Field.h"

#include <cmath>

#include "DunorConst.h"
#include "db/DataSet.h"
#include "rtl/cp1251.h"
#include "rtl/datetime.h"
#include "rtl/numconv.h"

namespace {

bool IsStringType(TFieldType t) { return t == ftString; }
bool IsIntegerType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}
bool IsFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency; }

}  // namespace

TField::TField(TDataSet* dataSet, std::string fieldName, TFieldType type, int size, TFieldKind kind)
    : dataSet_(dataSet), fieldName_(std::move(fieldName)), type_(type), size_(size), kind_(kind) {
  // Numeric fields are right-aligned, and float fields get the six-decimal format that
  // DisplayTextOf looks for.
  if (IsIntegerType(type) || IsFloatType(type)) Alignment = taRightJustify;
  if (type == ftFloat) DisplayFormat = "0.######";
}

TFieldValue TField::Value() const {
  TFieldValue v;
  // A failed read stands for a null field; on success IsNull is cleared whatever GetFieldData left
  // in it.
  if (!dataSet_->GetFieldData(*this, v)) return TFieldValue::Null();
  v.IsNull = false;
  return v;
}

int64_t TField::AsLargeInt() const {
  // Whole numbers come straight from the record where the dataset can: a
  // null reads as 0 either way.
  if (IsIntegerType(type_) || type_ == ftDate || type_ == ftTime) {
    int64_t n = 0;
    if (dataSet_->GetFieldNumber(*this, &n, nullptr)) return n;
  }
  TFieldValue v = Value();
  if (v.IsNull) return 0;
  // Rounds half away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (IsFloatType(type_) || type_ == ftDateTime) return static_cast<int64_t>(std::llround(v.Float));
  if (IsStringType(type_) || type_ == ftMemo || type_ == ftFmtMemo) {
    int64_t n = 0;
    if (!rtl::TextToInt64(v.Text, n)) dataSet_->DatabaseError(DBConst::InvalidInteger(rtl::AnsiToUtf8(v.Text)));
    return n;
  }
  // Remaining types, such as boolean, hold their value in Int.
  return v.Int;
}

int32_t TField::AsInteger() const { return static_cast<int32_t>(AsLargeInt()); }

double TField::AsFloat() const {
  if (IsFloatType(type_)) {
    double d = 0;
    // Only float types try the numeric fast path; integers end at the Int conversion below.
    if (dataSet_->GetFieldNumber(*this, nullptr, &d)) return d;
  }
  TFieldValue v = Value();
  if (v.IsNull) return 0;
  if (IsFloatType(type_) || type_ == ftDateTime) return v.Float;
  if (IsStringType(type_) || type_ == ftMemo || type_ == ftFmtMemo) {
    double d = 0;
    if (!rtl::TextToFloat(v.Text, d)) dataSet_->DatabaseError(DBConst::InvalidFloat(rtl::AnsiToUtf8(v.Text)));
    return d;
  }
  return static_cast<double>(v.Int);
}

bool TField::AsBoolean() const {
  TFieldValue v = Value();
  if (v.IsNull) return false;
  if (IsStringType(type_)) {
    const std::string u = rtl::AnsiUpperCase(v.Text);
    // Case is ignored, so "yes" and "Y" read true; any other text, including "no", reads false
    // without an error.
    return u == "TRUE" || u == "T" || u == "YES" || u == "Y" || u == "1";
  }
  if (IsFloatType(type_) || type_ == ftDateTime) return v.Float != 0;
  return v.Int != 0;
}

double TField::AsDateTime() const {
  TFieldValue v = Value();
  if (v.IsNull) return 0;
  switch (type_) {
    // A date is a day count and a time is milliseconds within the day, so both become
    // milliseconds: day 2 gives 2 * kMsPerDay.
    case ftDate: return static_cast<double>(v.Int) * rtl::kMsPerDay;
    case ftTime: return static_cast<double>(v.Int);
    case ftDateTime: return v.Float;
    default: {
      double dt = 0;
      // Other types are parsed from their text, converted back to ANSI for the parser.
      const std::string text = AsString();
      if (!rtl::TextToDateTime(rtl::Utf8ToAnsi(text), dt)) dataSet_->DatabaseError(DBConst::InvalidDateTime(text));
      return dt;
    }
  }
}

std::string TField::AsString() const {
  // Texts go straight from the record to UTF-8 where the dataset can.
  if (type_ == ftString) {
    std::string utf8;
    if (dataSet_->GetFieldText(*this, utf8)) return utf8;
  }
  return TextOf(Value());
}

std::string TField::TextOf(const TFieldValue& v) const {
  if (v.IsNull) return {};
  switch (type_) {
    case ftString:
    case ftMemo:
    case ftFmtMemo: return rtl::AnsiToUtf8(v.Text);
    case ftBlob:
    case ftGraphic: return v.Text;
    // Any non-zero Int reads as True.
    case ftBoolean: return v.Int ? "True" : "False";
    case ftFloat:
    case ftCurrency: return rtl::FloatToText(v.Float);
    case ftDate: return rtl::DateToText(static_cast<int32_t>(v.Int));
    case ftTime: return rtl::TimeToText(static_cast<int32_t>(v.Int));
    case ftDateTime: return rtl::DateTimeToText(v.Float);
    default: return std::to_string(v.Int);
  }
}

std::string TField::DisplayText() const { return DisplayTextOf(Value()); }

std::string TField::DisplayTextOf(const TFieldValue& v) const {
  // Only the default six-decimal format is applied here; a float field with another DisplayFormat
  // falls through to TextOf.
  if (IsFloatType(type_) && DisplayFormat == "0.######") return v.IsNull ? std::string() : rtl::FormatFloat6(v.Float);
  // Memo, blob and graphic fields show a placeholder rather than their content, and nothing when
  // null.
  if (type_ == ftMemo || type_ == ftFmtMemo) return v.IsNull ? std::string() : "(MEMO)";
  if (type_ == ftBlob) return v.IsNull ? std::string() : "(BLOB)";
  if (type_ == ftGraphic) return v.IsNull ? std::string() : "(GRAPHIC)";
  return TextOf(v);
}

void TField::SetValue(const TFieldValue& v) { dataSet_->SetFieldData(*this, v); }

void TField::SetAsInteger(int64_t v) {
  if (IsFloatType(type_) || type_ == ftDateTime) return SetValue(TFieldValue::OfFloat(static_cast<double>(v)));
  if (IsStringType(type_) || type_ == ftMemo || type_ == ftFmtMemo)
    return SetValue(TFieldValue::OfText(std::to_string(v)));
  // Booleans store 1 or 0, so 5 is written as 1.
  if (type_ == ftBoolean) return SetValue(TFieldValue::OfInt(v != 0));
  SetValue(TFieldValue::OfInt(v));
}

void TField::SetAsFloat(double v) {
  if (IsFloatType(type_) || type_ == ftDateTime) return SetValue(TFieldValue::OfFloat(v));
  if (IsStringType(type_) || type_ == ftMemo || type_ == ftFmtMemo)
    return SetValue(TFieldValue::OfText(rtl::Utf8ToAnsi(rtl::FloatToText(v))));
  // Integer-backed types, dates and times included, get the rounded value: 2.5 becomes 3.
  SetValue(TFieldValue::OfInt(static_cast<int64_t>(std::llround(v))));
}

void TField::SetAsBoolean(bool v) {
  // Only ftString stores the words; memos go through SetAsInteger and store "1" or "0".
  if (IsStringType(type_)) return SetValue(TFieldValue::OfText(v ? "True" : "False"));
  SetAsInteger(v ? 1 : 0);
}

void TField::SetAsDateTime(double v) {
  const int64_t ms = std::llround(v);
  switch (type_) {
    // Milliseconds are split by kMsPerDay: a date keeps the whole days and a time keeps the
    // remainder. Both truncate toward zero for negative values.
    case ftDate: return SetValue(TFieldValue::OfInt(ms / rtl::kMsPerDay));
    case ftTime: return SetValue(TFieldValue::OfInt(ms % rtl::kMsPerDay));
    case ftDateTime: return SetValue(TFieldValue::OfFloat(v));
    default: return SetAsString(rtl::DateTimeToText(v));
  }
}

void TField::SetAsString(const std::string& utf8) {
  const std::string ansi = rtl::Utf8ToAnsi(utf8);
  if (type_ == ftString || type_ == ftMemo || type_ == ftFmtMemo) return SetValue(TFieldValue::OfText(ansi));
  // Blob and graphic bytes are stored exactly as given.
  if (type_ == ftBlob || type_ == ftGraphic) return SetValue(TFieldValue::OfText(utf8));
  // For the remaining types, empty text clears the field instead of failing to parse.
  if (ansi.empty()) return Clear();
  // The error names the caller's UTF-8 text, not the ANSI copy.
  auto fail = [&](std::string (*message)(std::string_view)) { dataSet_->DatabaseError(message(utf8)); };
  switch (type_) {
    case ftFloat:
    case ftCurrency: {
      double d = 0;
      if (!rtl::TextToFloat(ansi, d)) fail(DBConst::InvalidFloat);
      return SetValue(TFieldValue::OfFloat(d));
    }
    case ftDate: {
      int32_t day = 0;
      if (!rtl::TextToDate(ansi, day)) fail(DBConst::InvalidDate);
      return SetValue(TFieldValue::OfInt(day));
    }
    case ftTime: {
      int32_t ms = 0;
      if (!rtl::TextToTime(ansi, ms)) fail(DBConst::InvalidTime);
      return SetValue(TFieldValue::OfInt(ms));
    }
    case ftDateTime: {
      double dt = 0;
      if (!rtl::TextToDateTime(ansi, dt)) fail(DBConst::InvalidDateTime);
      return SetValue(TFieldValue::OfFloat(dt));
    }
    case ftBoolean: {
      const std::string u = rtl::AnsiUpperCase(ansi);
      // Accepts the same words as AsBoolean, without regard to case, plus their false
      // counterparts; any other text fails.
      if (u == "TRUE" || u == "T" || u == "YES" || u == "Y" || u == "1") return SetValue(TFieldValue::OfInt(1));
      if (u == "FALSE" || u == "F" || u == "NO" || u == "N" || u == "0") return SetValue(TFieldValue::OfInt(0));
      fail(DBConst::InvalidBoolean);
      return;
    }
    default: {
      int64_t n = 0;
      const bool ok = rtl::TextToInt64(ansi, n);
      // A smallint takes -32768 to 32767, a word 0 to 65535, ftLargeint any int64, and other types
      // the int32 range. For example, "70000" into a smallint fails.
      const bool fits = type_ == ftLargeint   ? ok
                        : type_ == ftSmallint ? ok && n >= INT16_MIN && n <= INT16_MAX
                        : type_ == ftWord     ? ok && n >= 0 && n <= UINT16_MAX
                                              : ok && n >= INT32_MIN && n <= INT32_MAX;
      if (!fits) fail(DBConst::InvalidInteger);
      return SetValue(TFieldValue::OfInt(n));
    }
  }
}
