/*
 * Tests filtering: Filter text parsed into conditions, fields and constants bound only when first
 * needed, LIKE masks, case options, error reporting, the OnFilterRecord handler, and the Find
 * calls that search without narrowing the view. SetUp saves a five-record table with mixed field
 * types, and the Russian format settings in ru_ hold for the whole test. Open loads that file into
 * a fresh table. Names and MaskMatches join names with single spaces, so a result compares as one
 * string. MaskMatches runs TDunorMask directly over cp1251 names, so LIKE results can be checked
 * against the mask itself.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "DunorTbl.h"
#include "rtl/cp1251.h"
#include "rtl/format_settings.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  // Spaces go only between names, never at the end.
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

// A scratch folder with a table of five records:
//   name String(40), price Double, qty Integer, day Date, flag Boolean,
//   code String(5) (a short string), t Time, note BLOB.
class FilterTest : public ::testing::Test {
 protected:
  struct Row {
    const char* name;
    double price;
    int qty;
    int day;
    bool flag;
    const char* code;
    // Times are given as text and set through SetAsString.
    const char* time;
  };

  void SetUp() override {
    dir = ScratchDir("filter");
    file = (dir / "menu.d").string();
    TDunorTable maker;
    maker.FieldDefs.Add("name", ftString, 40);
    maker.FieldDefs.Add("price", ftFloat);
    maker.FieldDefs.Add("qty", ftInteger);
    maker.FieldDefs.Add("day", ftDate);
    maker.FieldDefs.Add("flag", ftBoolean);
    maker.FieldDefs.Add("code", ftString, 5);
    maker.FieldDefs.Add("t", ftTime);
    maker.FieldDefs.Add("note", ftBlob);
    maker.Open();
    // A zero day reads as an empty date. Bob's day is the only one after 01.01.2000.
    const Row rows[] = {
        {"Anna", 12.5, 5, 5, true, "x1", ""},
        {"andrew", 10, 3, 0, false, "X1", "10:00:00"},
        {"Bob", 7, 10, 739000, true, "b", "9:30:00"},
        {"anna", 0, 0, 0, false, "", "23:59:59"},
        {"Чай зелёный", 1, 1, 0, false, "чай", "0:00:01"},
    };
    for (const Row& r : rows) {
      maker.Append();
      maker.FieldByName("name")->SetAsString(r.name);
      maker.FieldByName("price")->SetAsFloat(r.price);
      maker.FieldByName("qty")->SetAsInteger(r.qty);
      maker.FieldByName("day")->SetAsInteger(r.day);
      maker.FieldByName("flag")->SetAsBoolean(r.flag);
      maker.FieldByName("code")->SetAsString(r.code);
      maker.FieldByName("t")->SetAsString(r.time);
      // Only Anna, the record with qty 5, gets a note.
      if (r.qty == 5) maker.FieldByName("note")->SetAsString("abc");
      maker.Post();
    }
    maker.SaveToFile(file);
  }
  void TearDown() override { fs::remove_all(dir); }

  void Open(TDunorTable& t) {
    t.SetTableName(file);
    t.Open();
  }
  static std::string Names(TDunorDataset& t) {
    std::vector<std::string> names;
    // Walks the view from First and leaves the dataset at Eof.
    for (t.First(); !t.Eof(); t.Next()) names.push_back(t.FieldByName("name")->AsString());
    return Joined(names);
  }
  // The names that `pattern` matches, joined as Names() joins them.
  static std::string MaskMatches(const char* pattern, std::initializer_list<const char*> names) {
    // The pattern is converted to cp1251, as the table stores its text.
    const TDunorMask mask(rtl::Utf8ToAnsi(pattern));
    std::vector<std::string> matched;
    for (const char* name : names)
      if (mask.Matches(rtl::Utf8ToAnsi(name))) matched.push_back(name);
    return Joined(matched);
  }
  static std::string Current(TDunorDataset& t) { return t.FieldByName("name")->AsString(); }

  // Comma decimals such as "12,5" and dd.mm.yyyy dates in filter text follow these settings.
  rtl::ScopedFormatSettings ru_{rtl::RussianFormatSettings()};
  fs::path dir;
  std::string file;
};

// All five names in storage order, the unfiltered view.
const char* const kAll = "Anna andrew Bob anna Чай зелёный";

}  // namespace

TEST_F(FilterTest, WorkedExample) {
  TDunorTable t("tMenu");
  Open(t);
  std::vector<std::string> handled;
  // Each call starts with accept already true and the dataset in dsFilter.
  t.OnFilterRecord = [&](TDataSet& ds, bool& accept) {
    EXPECT_TRUE(accept);
    EXPECT_EQ(ds.State(), dsFilter);
    handled.push_back(ds.FieldByName("name")->AsString());
  };
  t.SetFiltered(true);
  // Turning filtering on ran the handler over every record, so that run is cleared before the
  // filter text is set.
  handled.clear();
  t.SetFilter("name LIKE 'A*' AND price > 10");

  // The filtered rebuild has resolved the constants. Only the LIKE condition has a Mask.
  const TDunorCFieldList& c = *t.FilterConditions();
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].LeftField, "name");
  EXPECT_EQ(c[0].Op, coLike);
  EXPECT_EQ(c[0].RightKind, ttString);
  EXPECT_EQ(c[0].Constant, "A*");
  ASSERT_NE(c[0].Mask, nullptr);
  EXPECT_EQ(c[1].LeftField, "price");
  EXPECT_EQ(c[1].Op, coGreater);
  EXPECT_EQ(c[1].RightKind, ttNumber);
  EXPECT_EQ(c[1].Constant, "10");
  EXPECT_EQ(c[1].Mask, nullptr);

  // Only records that passed both conditions reach the handler.
  EXPECT_EQ(Joined(handled), "Anna");
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(Current(t), "Anna");
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(t.FilterRecord, nullptr);
}

TEST_F(FilterTest, TheRebuildKeepsTheCurrentRecordWhenStillVisible) {
  TDunorTable t;
  Open(t);
  t.SetFiltered(true);
  t.SetRecNo(3);  // Bob
  // Bob still qualifies, so he stays current, now at position 2. Under "qty < 3" he leaves, and
  // the first match, anna, becomes current.
  t.SetFilter("qty > 3");
  EXPECT_EQ(Current(t), "Bob");
  EXPECT_EQ(t.RecNo(), 2);
  t.SetFilter("qty < 3");
  EXPECT_EQ(Current(t), "anna");  // Bob left: the first
}

TEST_F(FilterTest, ConditionsSelectTheView) {
  struct Case {
    const char* filter;
    const char* names;
  };
  // "=" compares text with case, while LIKE ignores it and accepts % and _ as well as * and ?. A
  // non-Boolean compared with TRUE, or a text that is not a number, acts as NULL and matches zero.
  // A quoted field name binds the field. "T." prefixes, GROUP BY, a trailing AND and blank text
  // are ignored.
  const Case cases[] = {
      {"name LIKE 'A*' AND price > 10", "Anna"},
      {"name like 'a*'", "Anna andrew anna"},
      {"name LIKE '%ЧАЙ%'", "Чай зелёный"},
      {"name LIKE '_nn_'", "Anna anna"},
      {"name = 'ANNA'", ""},
      {"name = 'anna'", "anna"},
      {"name > 'B'", "andrew Bob anna Чай зелёный"},
      {"qty > 3", "Anna Bob"},
      {"qty >= -5", kAll},
      {"qty <> 3", "Anna Bob anna Чай зелёный"},
      {"qty < 3", "anna Чай зелёный"},
      {"qty <= 3", "andrew anna Чай зелёный"},
      {"flag = TRUE", "Anna Bob"},
      {"flag = FALSE", "andrew anna Чай зелёный"},
      {"flag = NULL", "andrew anna Чай зелёный"},
      {"price = 'abc'", "anna"},
      {"price = NULL", "anna"},
      {"qty = TRUE", "anna"},
      {"qty = day", "Anna anna"},
      {"qty = 'day'", "Anna anna"},
      {"t LIKE '*'", kAll},
      {"t LIKE '0*'", "Чай зелёный"},
      {"t >= '10:00:00'", "andrew anna"},
      {"note LIKE 'not*'", kAll},
      {"code LIKE 'x?'", "Anna andrew"},
      {"code = 'X1'", "andrew"},
      {"qty LIKE 10", "Bob"},
      {"price LIKE 12,5", "Anna"},
      {"'name' = \"Bob\"", "Bob"},
      {"T.qty > 3 AND price < 10", "Bob"},
      {"qty > 3 GROUP BY name", "Anna Bob"},
      {"day > '01.01.2000'", "Bob"},
      {"name LIKE 'a*' AND qty > 0 AND flag = FALSE", "andrew"},
      {"   ", kAll},
      {"qty > 3 AND", "Anna Bob"},
      {"", kAll},
  };
  TDunorTable t;
  Open(t);
  // Filtered is set once, and each SetFilter rebuilds the view.
  t.SetFiltered(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    t.SetFilter(c.filter);
    EXPECT_EQ(t.Filter(), c.filter);
    EXPECT_EQ(Names(t), c.names);
  }
}

TEST_F(FilterTest, LikeKeepsWhatTheMaskMatches) {
  const char* const patterns[] = {"*",   "",     "a*", "*A", "?nn?", "*ё*",  "*Ё*", "*Й*",     "b?b",
                                  "*z*", "%_й%", "__", "*w", "A*a",  "_*Н*", "%",   "*ЗЕЛЁНЫЙ"};
  TDunorTable t;
  Open(t);
  t.SetFiltered(true);
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    t.SetFilter(std::string("name LIKE '") + pattern + "'");
    // LIKE on the name selects exactly what TDunorMask matches, including Cyrillic ё and Ё.
    EXPECT_EQ(Names(t), MaskMatches(pattern, {"Anna", "andrew", "Bob", "anna", "Чай зелёный"}));
  }
}

TEST_F(FilterTest, LikeOverANullTextTestsTheEmptyText) {
  TDunorTable t;
  Open(t);
  t.Edit();
  // Clear turns Anna's name into the null reference, which LIKE tests as the empty text.
  t.FieldByName("name")->Clear();  // Anna's name becomes the null reference
  t.Post();
  t.SetFiltered(true);
  for (const char* pattern : {"%a%", "*", "_*", ""}) {
    SCOPED_TRACE(pattern);
    t.SetFilter(std::string("name LIKE '") + pattern + "'");
    EXPECT_EQ(Names(t), MaskMatches(pattern, {"", "andrew", "Bob", "anna", "Чай зелёный"}));
  }
}

TEST_F(FilterTest, CaseInsensitiveOptionCoversComparisonsOnly) {
  struct Case {
    const char* filter;
    TFilterOptions options;
    const char* names;
  };
  const Case cases[] = {
      {"name = 'ANNA'", foCaseInsensitive, "Anna anna"},
      {"name = 'ANNA'", 0, ""},
      {"code = 'x1'", foCaseInsensitive, "Anna andrew"},
      {"name >= 'ЧАЙ'", foCaseInsensitive, "Чай зелёный"},
      {"name LIKE 'ANNA'", 0, "Anna anna"},
  };
  TDunorTable t;
  Open(t);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // foCaseInsensitive widens = and >= but leaves LIKE unchanged, since LIKE already ignores
    // case. SetFiltered(true) after each SetFilter reapplies the filter with the new options.
    t.FilterOptions = c.options;
    t.SetFilter(c.filter);
    t.SetFiltered(true);
    EXPECT_EQ(Names(t), c.names);
  }
}

TEST_F(FilterTest, ResolutionBindsConstantsAndFields) {
  struct Case {
    const char* filter;
    const char* constant;
    bool mask;
  };
  const Case cases[] = {
      {"qty = 'day'", "", false},       // a quoted name of a field is that field
      {"qty = 'days'", "days", false},  // otherwise a text
      {"flag = TRUE", "TRUE", false},  {"flag = FALSE", "FALSE", false},
      {"qty = TRUE", "", false},  // not a Boolean field: as NULL
      {"qty = NULL", "", false},       {"qty >= -5", "-5", false},
      {"qty LIKE 10", "10", true},  // a number is a pattern too
      {"name LIKE 'A*'", "A*", true},
  };
  TDunorTable t;
  Open(t);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    t.SetFilter(c.filter);
    // Constants stay empty until ResolveFilter or a filtered rebuild binds them.
    EXPECT_EQ(t.FilterConditions()->at(0).Constant, "");  // unresolved until needed
    t.ResolveFilter();
    EXPECT_EQ(t.FilterConditions()->at(0).Constant, c.constant);
    // "day" names a field, so the constant stays empty. TRUE on a non-Boolean becomes NULL. A LIKE
    // gets a mask even when its constant is a number.
    EXPECT_EQ(t.FilterConditions()->at(0).Mask != nullptr, c.mask);
  }
}

TEST_F(FilterTest, ErrorsOfFilteredRebuildsNameTheComponentWhereDue) {
  struct Case {
    std::string filter;
    std::string message;
  };
  std::string stars;  // 31 star groups; the 31st is carried by the "a" at 62
  // Thirty groups, taken by dropping the first "*a", are accepted as a mask.
  for (int i = 0; i < 31; ++i) stars += "*a";
  const Case cases[] = {
      {"qtys = 5", "tMenu: Field qtys is not found"},
      {"price = abc", "tMenu: Field abc is not found"},
      {"qty = price", "tMenu: Types of compared fields are not equal"},
      {"name = code", "tMenu: Types of compared fields are not equal"},
      {"qty = 1 AND price = 'x' AND qty *= 5", "tMenu: Operator *= is not supported in filter conditions (field qty)"},
      {"name LIKE code", "tMenu: LIKE needs a constant pattern, but code is a field"},
      {"name LIKE 'code'", "tMenu: LIKE needs a constant pattern, but code is a field"},
      {"name LIKE NULL", "tMenu: LIKE needs a quoted pattern or a number, not NULL"},
      {"flag LIKE TRUE", "tMenu: LIKE needs a quoted pattern or a number, not TRUE"},
      {"name LIKE false", "tMenu: LIKE needs a quoted pattern or a number, not FALSE"},
      {"name LIKE '" + stars + "'", "'" + stars + "' is an invalid mask at (62)"},
      {"name LIKE '" + stars.substr(2) + "'", "(no error)"},
      {"name LIKE '*'", "(no error)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    TDunorTable t("tMenu");
    Open(t);
    t.SetRecNo(2);
    // Binding errors surface only when filtering is turned on. Only the invalid-mask message lacks
    // the table name.
    t.SetFilter(c.filter);  // compiles; binding waits for a filtered rebuild
    EXPECT_EQ(t.Filter(), c.filter);
    EXPECT_EQ(ErrorText([&] { t.SetFiltered(true); }), c.message);
    EXPECT_EQ(t.State(), dsBrowse);
    EXPECT_FALSE(t.ControlsDisabled());
    EXPECT_EQ(t.FilterRecord, nullptr);
  }
}

TEST_F(FilterTest, CompileErrorsKeepThePreviousTextAndConditions) {
  struct Case {
    const char* filter;
    const char* message;
  };
  const Case cases[] = {
      {"name = 'x", "Unmatched quote"},
      {"qty = 1 OR qty = 2", "Error in comparison expression"},
      {"(qty = 1", "Unmatched parentheses"},
      {"имя = 1", "Invalid symbol in parameter/identificator/reserved word"},
  };
  TDunorTable t("tMenu");
  Open(t);
  t.SetFiltered(true);
  t.SetFilter("qty > 3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // A parse error leaves the previous text and its single condition in place, so a rebuild still
    // gives Anna and Bob.
    EXPECT_EQ(ErrorText([&] { t.SetFilter(c.filter); }), c.message);  // no name: the parser's own text
    EXPECT_EQ(t.Filter(), "qty > 3");
    ASSERT_NE(t.FilterConditions(), nullptr);
    EXPECT_EQ(t.FilterConditions()->size(), 1u);
    t.Rebuild();
    EXPECT_EQ(Names(t), "Anna Bob");
  }
}

TEST_F(FilterTest, TypeErrorsWaitForTheFirstRecordTested) {
  TDunorTable t("tMenu");
  Open(t);
  // The first condition fails on every record: the second is never evaluated.
  t.SetFilter("qty > 100 AND qty = price");
  // Types are checked only when a record reaches the condition. No record passes "qty > 100", so
  // no error is raised.
  EXPECT_EQ(ErrorText([&] { t.SetFiltered(true); }), "(no error)");
  EXPECT_EQ(t.RecordCount(), 0);
  t.ResolveFilter();  // binding alone accepts the pair
  // Unlike a parse error, a type error raised during the rebuild leaves the new text in place.
  EXPECT_EQ(ErrorText([&] { t.SetFilter("qty = price"); }), "tMenu: Types of compared fields are not equal");
  EXPECT_EQ(t.Filter(), "qty = price");
}

TEST_F(FilterTest, FilteredFalseLeavesTheViewWhole) {
  TDunorTable t;
  Open(t);
  int calls = 0;
  t.OnFilterRecord = [&](TDataSet&, bool& accept) {
    ++calls;
    accept = false;
  };
  t.SetFilter("qty > 3");
  // While Filtered is false, neither the text nor the handler is applied, even when the view is
  // rebuilt.
  t.SetFiltered(false);
  EXPECT_EQ(Names(t), kAll);
  t.Rebuild();
  EXPECT_EQ(t.RecordCount(), 5);
  EXPECT_EQ(calls, 0);
}

TEST_F(FilterTest, FilteredWithoutTextLeavesTheChoiceToTheHandler) {
  TDunorTable t;
  Open(t);
  t.SetFiltered(true);
  EXPECT_EQ(Names(t), kAll);
  t.OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("flag")->AsBoolean(); };
  // Setting OnFilterRecord does not rebuild the view. Setting Filtered to true again does.
  EXPECT_EQ(t.RecordCount(), 5);  // assigning the handler rebuilds nothing
  t.SetFiltered(true);
  EXPECT_EQ(Names(t), "Anna Bob");
}

TEST_F(FilterTest, SettingFilteredAgainReappliesAndMovesToTheFirst) {
  TDunorTable t;
  Open(t);
  int limit = 3;
  t.OnFilterRecord = [&](TDataSet& ds, bool& accept) { accept = ds.FieldByName("qty")->AsInteger() >= limit; };
  t.SetFiltered(true);
  EXPECT_EQ(Names(t), "Anna andrew Bob");
  t.Last();
  limit = 5;
  // Setting Filtered again reapplies the filter with limit 5 and moves to the first record.
  t.SetFiltered(true);
  EXPECT_EQ(t.RecNo(), 1);
  EXPECT_EQ(Current(t), "Anna");
  EXPECT_EQ(t.RecordCount(), 2);
}

TEST_F(FilterTest, AssigningFilterPostsAnOpenEdit) {
  TDunorTable t;
  Open(t);
  t.SetFiltered(true);
  t.SetRecNo(2);
  t.Edit();
  // SetFilter posts the open edit first, so andrew, now at qty 50, passes "qty > 3".
  t.FieldByName("qty")->SetAsInteger(50);
  t.SetFilter("qty > 3");
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(Names(t), "Anna andrew Bob");
}

TEST_F(FilterTest, AFailingHandlerLeavesAConsistentViewAfterConditions) {
  TDunorTable t;
  Open(t);
  t.SetFilter("qty > 3");
  t.OnFilterRecord = [](TDataSet& ds, bool&) {
    // The handler runs only on records that pass "qty > 3" and throws when it reaches Bob.
    if (ds.FieldByName("name")->AsString() == "Bob") throw EDatabaseError("handler failed");
  };
  EXPECT_EQ(ErrorText([&] { t.SetFiltered(true); }), "handler failed");
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_FALSE(t.ControlsDisabled());
  EXPECT_EQ(t.RecordCount(), 0);
  EXPECT_TRUE(t.Eof());
  t.OnFilterRecord = nullptr;
  t.SetFiltered(true);
  EXPECT_EQ(Names(t), "Anna Bob");
}

TEST_F(FilterTest, OpeningWithAFilterThatFailsCanBeRetried) {
  TDunorTable t("tMenu");
  t.SetTableName(file);
  t.SetFilter("qtys > 3");
  t.SetFiltered(true);
  // The binding error stops Open, and the table can be opened again once the text is corrected.
  EXPECT_EQ(ErrorText([&] { t.Open(); }), "tMenu: Field qtys is not found");
  EXPECT_FALSE(t.Active());
  t.SetFilter("qty > 3");
  t.Open();
  EXPECT_EQ(Names(t), "Anna Bob");
}

// Find uses the Filter text and the handler even while Filtered is false, and only moves the
// current record. A failed Find stays where it was. Without text or handler every record
// qualifies. Within a filtered view, Find moves among the visible records.
TEST_F(FilterTest, FindWalks) {
  // Each step: the operation, its answer and the current record after it.
  struct Step {
    char op;  // F first, N next, P prior, L last
    bool found;
    const char* current;
  };
  struct Case {
    const char* title;
    bool filtered;
    const char* filter;
    bool handler;  // keeps the records whose flag is set
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"unfiltered view, Filter text",
       false,
       "qty > 3",
       false,
       {{'F', true, "Anna"},
        {'N', true, "Bob"},
        {'N', false, "Bob"},
        {'P', true, "Anna"},
        {'P', false, "Anna"},
        {'L', true, "Bob"}}},
      {"unfiltered view, nothing qualifies",
       false,
       "qty > 100",
       false,
       {{'N', false, "Anna"}, {'F', false, "Anna"}, {'L', false, "Anna"}}},
      {"unfiltered view, no text and no handler",
       false,
       "",
       false,
       {{'N', true, "andrew"},
        {'L', true, "Чай зелёный"},
        {'N', false, "Чай зелёный"},
        {'P', true, "anna"},
        {'F', true, "Anna"},
        {'P', false, "Anna"}}},
      {"unfiltered view, text then handler", false, "qty < 5", true, {{'F', false, "Anna"}, {'L', false, "Anna"}}},
      {"unfiltered view, handler only",
       false,
       "",
       true,
       {{'F', true, "Anna"}, {'N', true, "Bob"}, {'N', false, "Bob"}, {'L', true, "Bob"}, {'P', true, "Anna"}}},
      {"filtered view",
       true,
       "qty >= 3",
       false,
       {{'F', true, "Anna"},
        {'N', true, "andrew"},
        {'N', true, "Bob"},
        {'N', false, "Bob"},
        {'P', true, "andrew"},
        {'L', true, "Bob"},
        {'F', true, "Anna"},
        {'P', false, "Anna"}}},
      {"filtered view, empty", true, "qty > 100", false, {{'F', false, ""}, {'N', false, ""}, {'L', false, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TDunorTable t;
    Open(t);
    t.SetFilter(c.filter);
    if (c.handler) t.OnFilterRecord = [](TDataSet& ds, bool& accept) { accept = ds.FieldByName("flag")->AsBoolean(); };
    t.SetFiltered(c.filtered);
    // Each case starts on the first record of its view.
    t.First();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      SCOPED_TRACE(std::string(1, s.op) + " at step " + std::to_string(i));
      bool found = false;
      switch (s.op) {
        case 'F': found = t.FindFirst(); break;
        case 'N': found = t.FindNext(); break;
        case 'P': found = t.FindPrior(); break;
        case 'L': found = t.FindLast(); break;
      }
      EXPECT_EQ(found, s.found);
      EXPECT_EQ(Current(t), s.current);
      EXPECT_EQ(t.State(), dsBrowse);
    }
    if (!c.filtered) {
      EXPECT_EQ(t.RecordCount(), 5);  // finding never narrows the view
    }
  }
}

TEST_F(FilterTest, AnUnfilteredFindCallsTheHandlerOnlyAfterTheConditions) {
  TDunorTable t;
  Open(t);
  std::vector<std::string> handled;
  t.OnFilterRecord = [&](TDataSet& ds, bool& accept) {
    handled.push_back(ds.FieldByName("name")->AsString());
    accept = ds.FieldByName("name")->AsString() == "Bob";
  };
  t.SetFilter("price < 12");  // all but Anna
  EXPECT_TRUE(t.FindFirst());
  // The handler sees only andrew and Bob, the records that pass the price condition, in order. The
  // search stops at Bob, position 3.
  EXPECT_EQ(Joined(handled), "andrew Bob");
  EXPECT_EQ(Current(t), "Bob");
  EXPECT_EQ(t.RecNo(), 3);
  int scrolls = 0;
  t.AfterScroll = [&](TDataSet&) { ++scrolls; };
  handled.clear();
  // The failed search still runs the handler on anna and Чай зелёный, but it fires no scroll and
  // stays on Bob.
  EXPECT_FALSE(t.FindNext());
  EXPECT_EQ(Joined(handled), "anna Чай зелёный");
  EXPECT_EQ(scrolls, 0);
  EXPECT_EQ(Current(t), "Bob");
}

TEST_F(FilterTest, AFindThatFailsRestoresTheState) {
  TDunorTable t("tMenu");
  Open(t);
  t.SetFilter("qty = price");
  // Each failing Find restores browse state, clears FilterRecord and keeps the current record.
  EXPECT_EQ(ErrorText([&] { t.FindFirst(); }), "tMenu: Types of compared fields are not equal");
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(t.FilterRecord, nullptr);
  t.SetFilter("qtys = 1");
  EXPECT_EQ(ErrorText([&] { t.FindLast(); }), "tMenu: Field qtys is not found");
  t.SetFilter("");
  t.OnFilterRecord = [](TDataSet&, bool&) { throw EDatabaseError("handler failed"); };
  EXPECT_EQ(ErrorText([&] { t.FindNext(); }), "handler failed");
  EXPECT_EQ(t.State(), dsBrowse);
  EXPECT_EQ(Current(t), "Anna");
}

TEST_F(FilterTest, ClosedDatasetKeepsTheTextForItsNextOpen) {
  TDunorTable t;
  t.SetTableName(file);
  t.SetFilter("name LIKE 'b*'");
  // On a closed table the text is parsed at once, so the condition exists before Open.
  t.SetFiltered(true);
  EXPECT_EQ(t.FilterConditions()->size(), 1u);
  t.Open();
  EXPECT_EQ(Names(t), "Bob");
  t.Close();
  t.SetFilter("");
  // Clearing the text frees the conditions.
  EXPECT_EQ(t.FilterConditions(), nullptr);
  t.Open();
  EXPECT_EQ(t.RecordCount(), 5);
  t.FreeFilterConditions();
  // With no conditions, any record matches.
  EXPECT_TRUE(t.MatchFilterConditions(t.ViewRecord(0)));
}

TEST_F(FilterTest, MatchFilterConditionsBindsItselfWhenNeeded) {
  TDunorTable t;
  Open(t);
  // MatchFilterConditions binds on its own, without ResolveFilter. Only view row 2, Bob, has qty
  // above 3 and a name ending in b.
  t.SetFilter("qty > 3 AND name LIKE '*b'");
  std::vector<std::string> matched;
  for (int i = 0; i < t.ViewCount(); ++i)
    if (t.MatchFilterConditions(t.ViewRecord(i))) matched.push_back(std::to_string(i));
  EXPECT_EQ(Joined(matched), "2");
}
