// Field objects of our dataset framework: one per column of a dataset, typed
// access to the current record's value, display text, read-only and
// validation hooks. A field reads and writes through its dataset, which
// decides which record buffer the current state means.
//
//   TField* price = table.FieldByName("price");
//   double p = price->AsFloat();
//   table.Edit(); price->SetAsFloat(p * 1.1); table.Post();
//
// Texts are UTF-8 here; the engine's slots hold code page 1251.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TDataSet;

enum TFieldType : uint8_t {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftDate,
  ftTime,
  ftDateTime,
  ftAutoInc,
  ftLargeint,
  ftBlob,
  ftMemo,
  ftFmtMemo,
  ftGraphic,
};
enum TFieldKind : uint8_t { fkData, fkCalculated, fkLookup };
enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// One value as the framework moves it between fields and datasets.
struct TFieldValue {
  bool IsNull = true;
  int64_t Int = 0;   // integers, Boolean (0/1), Date (day number), Time (ms)
  double Float = 0;  // Float, Currency, DateTime
  std::string Text;  // String (code page 1251) and BLOB-kind bytes

  static TFieldValue Null() { return {}; }
  static TFieldValue OfInt(int64_t v) {
    TFieldValue x;
    x.IsNull = false;
    x.Int = v;
    return x;
  }
  static TFieldValue OfFloat(double v) {
    TFieldValue x;
    x.IsNull = false;
    x.Float = v;
    return x;
  }
  static TFieldValue OfText(std::string v) {
    TFieldValue x;
    x.IsNull = false;
    x.Text = std::move(v);
    return x;
  }
  bool operator==(const TFieldValue&) const = default;
};

class TField {
 public:
  TField(TDataSet* dataSet, std::string fieldName, TFieldType type, int size, TFieldKind kind = fkData);
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet* DataSet() const { return dataSet_; }
  const std::string& FieldName() const { return fieldName_; }
  TFieldType DataType() const { return type_; }
  int Size() const { return size_; }
  TFieldKind FieldKind() const { return kind_; }
  // 1-based position among the data fields; 0 or less for calculated and lookup fields.
  int FieldNo = 0;
  int Index = 0;  // position in the dataset's field list

  std::string DisplayLabel;  // empty: the field name
  const std::string& DisplayName() const { return DisplayLabel.empty() ? fieldName_ : DisplayLabel; }
  int DisplayWidth = 0;
  std::string DisplayFormat;  // for float fields: "0.######" style patterns
  TAlignment Alignment = taLeftJustify;
  bool ReadOnly = false;
  bool Visible = true;
  std::string DefaultExpression;
  std::function<void(TField&)> OnValidate;
  std::function<void(TField&)> OnChange;

  // --- reading the current record
  TFieldValue Value() const;
  bool IsNull() const { return Value().IsNull; }
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  double AsDateTime() const;  // day number * 86 400 000 + ms
  std::string AsString() const;
  std::string DisplayText() const;
  // The display text of `value` as if it were this field's value: grids show
  // rows other than the current one with it.
  std::string DisplayTextOf(const TFieldValue& value) const;

  // --- writing (the dataset checks the state)
  void SetValue(const TFieldValue& v);
  void Clear() { SetValue(TFieldValue::Null()); }
  void SetAsInteger(int64_t v);
  void SetAsFloat(double v);
  void SetAsBoolean(bool v);
  void SetAsDateTime(double v);
  // Converted by the field's type; a text that does not convert raises the
  // framework's conversion error. An empty text clears the field.
  void SetAsString(const std::string& utf8);

  // Offset of a calculated field's slot in the calc area.
  int CalcIndex = -1;

 private:
  std::string TextOf(const TFieldValue& v) const;

  TDataSet* dataSet_;
  std::string fieldName_;
  TFieldType type_;
  int size_;
  TFieldKind kind_;
};

struct TFieldDef {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  bool Required = false;
};

class TFieldDefs {
 public:
  void Add(std::string name, TFieldType type, int size = 0, bool required = false) {
    items_.push_back({std::move(name), type, size, required});
  }
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  const TFieldDef& operator[](int i) const { return items_[static_cast<size_t>(i)]; }
  const std::vector<TFieldDef>& Items() const { return items_; }

 private:
  std::vector<TFieldDef> items_;
};
