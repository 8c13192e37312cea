// The filter language on hostile texts: the lexer and parser on the raw
// bytes, then the whole road a user's filter takes (compile, bind to a
// table's fields, test every record) on a small table holding each kind of
// field. Any failure must be the language's own error.
#include <memory>
#include <string>

#include "DunorTbl.h"
#include "filter/DunorParser.h"
#include "fuzz_targets.h"
#include "rtl/format_settings.h"

namespace {

// Every kind of field a filter can name, with records that hold empty
// values, texts that differ in case, and a Cyrillic text.
std::unique_ptr<TDunorTable> SmallTable() {
  auto t = std::make_unique<TDunorTable>("tFuzz");
  t->FieldDefs.Add("name", ftString, 40);
  t->FieldDefs.Add("code", ftString, 5);
  t->FieldDefs.Add("price", ftFloat);
  t->FieldDefs.Add("qty", ftInteger);
  t->FieldDefs.Add("big", ftLargeint);
  t->FieldDefs.Add("day", ftDate);
  t->FieldDefs.Add("t", ftTime);
  t->FieldDefs.Add("at", ftDateTime);
  t->FieldDefs.Add("flag", ftBoolean);
  t->FieldDefs.Add("note", ftMemo);
  t->FieldDefs.Add("pic", ftBlob);
  t->Open();
  struct Row {
    const char* name;
    const char* code;
    double price;
    int qty;
    const char* time;
  };
  const Row rows[] = {{"Anna", "x1", 12.5, 5, "10:00:00"},
                      {"anna", "X1", 0, 0, ""},
                      {"", "", -3, -7, "23:59:59"},
                      {"Чай зелёный", "чай", 1e300, 2147483647, "0:00:01"}};
  for (const Row& r : rows) {
    t->Append();
    t->FieldByName("name")->SetAsString(r.name);
    t->FieldByName("code")->SetAsString(r.code);
    t->FieldByName("price")->SetAsFloat(r.price);
    t->FieldByName("qty")->SetAsInteger(r.qty);
    t->FieldByName("big")->SetAsInteger(r.qty);
    t->FieldByName("day")->SetAsInteger(r.qty > 0 ? 739000 + r.qty % 1000 : 0);
    t->FieldByName("t")->SetAsString(r.time);
    t->FieldByName("flag")->SetAsBoolean(r.qty > 0);
    if (r.qty == 5) t->FieldByName("note")->SetAsString("memo");
    t->Post();
  }
  return t;
}

}  // namespace

int FuzzFilter(const uint8_t* data, size_t size) {
  static rtl::ScopedFormatSettings russian(rtl::RussianFormatSettings());
  static std::unique_ptr<TDunorTable> table = SmallTable();
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    TDunorParser parser;
    parser.Tokenize(text);
    TDunorCFieldList conditions;
    int32_t at = parser.ParseConditions(conditions, 0);
    if (at > 0) parser.ParseConditions(conditions, at + 1);
  } catch (const EParserError&) {}
  for (TFilterOptions options : {TFilterOptions{0}, TFilterOptions{foCaseInsensitive}}) {
    table->FilterOptions = options;
    try {
      table->SetFilter(text);
      table->SetFiltered(true);
      int seen = 0;
      for (table->First(); !table->Eof(); table->Next()) ++seen;
      FUZZ_CHECK(seen <= 4, "a filter let through more records than the table holds");
    } catch (const EDatabaseError&) {}
    table->SetFiltered(false);
    table->SetFilter("");
  }
  return 0;
}
