/*
 * Tests TDunorParser's lexer and its condition parser by rendering what they produce into compact
 * strings and comparing those strings with expected text, most of it in tables of cases. Tokenize
 * fills the parser's Tokens, and ParseConditions reads those tokens into a caller's
 * TDunorCFieldList. An EParserError can stop either call part way through, and the tables check
 * the message as well as the tokens or conditions already kept at that point. LexerTest holds
 * Russian format settings for each test, and ParserTest inherits them, so numbers are read with
 * those settings unless a test installs its own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DunorConst.h"
#include "filter/DunorParser.h"
#include "rtl/cp1251.h"
#include "rtl/format_settings.h"

namespace {

// Maps each token kind to the short tag used in rendered strings; a value outside the switch
// renders as "?", so an unexpected kind shows up as a mismatch in the expected text.
const char* KindName(TDunorTokenKind k) {
  switch (k) {
    case ttIdentifier: return "Id";
    case ttString: return "Str";
    case ttComma: return "Comma";
    case ttDot: return "Dot";
    case ttKeyword: return "Kw";
    case ttNumber: return "Num";
    case ttStar: return "Star";
    case ttArithmetic: return "Ar";
    case ttLogical: return "Log";
    case ttCompare: return "Cmp";
    case ttOpenParen: return "Open";
    case ttCloseParen: return "Close";
    case ttNull: return "Null";
    case ttCount: return "Count";
    case ttSum: return "Sum";
    case ttMax: return "Max";
    case ttMin: return "Min";
    case ttAvg: return "Avg";
    case ttTrue: return "True";
    case ttFalse: return "False";
  }
  return "?";
}

// Gives each comparison operator its source spelling, so a rendered condition reads like the text
// it came from, with "?" for any other value.
const char* OpName(TDunorCompareOp op) {
  switch (op) {
    case coEqual: return "=";
    case coGreater: return ">";
    case coLess: return "<";
    case coGreaterEqual: return ">=";
    case coLessEqual: return "<=";
    case coNotEqual: return "<>";
    case coLike: return "LIKE";
    case coStarEqual: return "*=";
  }
  return "?";
}

// "Kind[text] Kind[text] ..."
std::string Render(const std::vector<TDunorToken>& tokens) {
  // Joins tokens with single spaces, each as its tag and its text in brackets, e.g. a number token
  // "10" becomes "Num[10]"; an empty list gives "".
  std::string out;
  for (const TDunorToken& t : tokens) {
    if (!out.empty()) out += ' ';
    out += KindName(t.Kind);
    out += '[' + t.Text + ']';
  }
  return out;
}

// "T.field(Kind) op U.text(Kind); ..."
std::string Render(const TDunorCFieldList& list) {
  // Conditions are separated by "; ", and a table name and dot are written only when the side has
  // one, e.g. "T.a(Id) = U.b(Id)"; an empty list gives "".
  std::string out;
  for (const TDunorCField& c : list) {
    if (!out.empty()) out += "; ";
    if (!c.LeftTable.empty()) out += c.LeftTable + '.';
    out += c.LeftField + '(' + KindName(c.LeftKind) + ") " + OpName(c.Op) + ' ';
    if (!c.RightTable.empty()) out += c.RightTable + '.';
    out += c.RightText + '(' + KindName(c.RightKind) + ')';
  }
  return out;
}

// Tokenizes `text`; returns the error message, or "" when none was raised.
std::string TokenizeMessage(TDunorParser& p, std::string_view text) {
  // Only EParserError is caught, so any other exception still fails the test; tokens pushed before
  // the throw stay in p.Tokens for the caller to check.
  try {
    p.Tokenize(text);
  } catch (const EParserError& e) {
    return e.what();
  }
  return "";
}

class LexerTest : public ::testing::Test {
 protected:
  // Held for the life of each test object, so every LexerTest and ParserTest case runs under these
  // settings.
  rtl::ScopedFormatSettings ru_{rtl::RussianFormatSettings()};
};

// Shares the fixture's settings; the separate name only groups the condition tests.
class ParserTest : public LexerTest {};

TEST_F(ParserTest, WorkedExampleTokensAndConditions) {
  TDunorParser p;
  // Seven tokens: LIKE comes out as a keyword rather than a comparison, AND as a logical token,
  // and the quotes around A* are dropped from the string's text.
  p.Tokenize("name LIKE 'A*' AND price > 10");
  ASSERT_EQ(p.Tokens.size(), 7u);
  EXPECT_EQ(Render(p.Tokens), "Id[name] Kw[LIKE] Str[A*] Log[AND] Id[price] Cmp[>] Num[10]");

  TDunorCFieldList list;
  // Returns 0 because no GROUP BY ends the conditions; the two comparisons are appended to the
  // caller's list.
  EXPECT_EQ(p.ParseConditions(list, 0), 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].LeftField, "name");
  EXPECT_EQ(list[0].LeftKind, ttIdentifier);
  EXPECT_EQ(list[0].Op, coLike);
  EXPECT_EQ(list[0].RightText, "A*");
  EXPECT_EQ(list[0].RightKind, ttString);
  EXPECT_EQ(list[1].LeftField, "price");
  EXPECT_EQ(list[1].LeftKind, ttIdentifier);
  EXPECT_EQ(list[1].Op, coGreater);
  EXPECT_EQ(list[1].RightText, "10");
  EXPECT_EQ(list[1].RightKind, ttNumber);
  // Comparisons of a bare field with a literal set no table on either side, no constant and no
  // mask.
  for (const TDunorCField& c : list) {
    EXPECT_TRUE(c.LeftTable.empty());
    EXPECT_TRUE(c.RightTable.empty());
    EXPECT_TRUE(c.Constant.empty());
    EXPECT_EQ(c.Mask, nullptr);
  }
  // The parser's own query lists are never filled.
  EXPECT_TRUE(p.Conditions.empty());
  // Sources, joins and columns stay empty as well, since only the caller's list is written.
  EXPECT_TRUE(p.Sources.empty());
  EXPECT_TRUE(p.Joins.empty());
  EXPECT_TRUE(p.Columns.empty());
}

TEST_F(ParserTest, WorkedExampleNegativeNumber) {
  TDunorParser p;
  // The lexer keeps the leading minus as a separate arithmetic token.
  p.Tokenize("qty >= -5");
  EXPECT_EQ(Render(p.Tokens), "Id[qty] Cmp[>=] Ar[-] Num[5]");
  TDunorCFieldList list;
  // The parser folds that minus into the number, so the right side becomes "-5" of Number kind.
  EXPECT_EQ(p.ParseConditions(list, 0), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].LeftField, "qty");
  EXPECT_EQ(list[0].Op, coGreaterEqual);
  EXPECT_EQ(list[0].RightText, "-5");
  EXPECT_EQ(list[0].RightKind, ttNumber);
}

TEST_F(ParserTest, TokenKindAndOperatorCodes) {
  // Pins the numeric values of both enums, so renumbering either one fails here.
  EXPECT_EQ(ttIdentifier, 1);
  EXPECT_EQ(ttCloseParen, 12);
  EXPECT_EQ(ttAvg, 18);
  EXPECT_EQ(ttTrue, 20);
  EXPECT_EQ(ttFalse, 21);
  EXPECT_EQ(coEqual, 1);
  EXPECT_EQ(coLike, 7);
  EXPECT_EQ(coStarEqual, 8);
}

// One lexer case: the input text, the rendered tokens expected afterwards, and the expected error
// message.
struct LexCase {
  const char* text;
  const char* tokens;   // tokens present afterwards, also after an error
  const char* message;  // "" when no error is expected
};

TEST_F(LexerTest, TokenTable) {
  // Each case is run by the loop below; highlights: a doubled quote inside a string stands for one
  // quote, and the other quote kind is literal; an unclosed string raises SUnmatchedQuote and
  // drops the partial string; "=>" splits into two comparisons; an aggregate name directly
  // followed by "(" becomes its own kind with the parentheses dropped, but with a space it stays a
  // keyword; inside aggregate parentheses only names and dots are accepted; "$" in a name and an
  // unsupported function leave no tokens at all; bytes below a space count as blanks; under these
  // settings commas are taken into numbers.
  const LexCase cases[] = {
      {"", "", ""},
      {" \t\r\n ", "", ""},
      {"Name = 'O''Brien'", "Id[Name] Cmp[=] Str[O'Brien]", ""},
      {"Name = \"O\"\"Brien\"", "Id[Name] Cmp[=] Str[O\"Brien]", ""},
      {"a = \"it's\"", "Id[a] Cmp[=] Str[it's]", ""},
      {"a = ''", "Id[a] Cmp[=] Str[]", ""},
      {"a = ''''", "Id[a] Cmp[=] Str[']", ""},
      {"a = 'x", "Id[a] Cmp[=]", DunorConst::SUnmatchedQuote},
      {"a = '", "Id[a] Cmp[=]", DunorConst::SUnmatchedQuote},
      {"a = 'x''", "Id[a] Cmp[=]", DunorConst::SUnmatchedQuote},
      {"a = 'x' AND (", "Id[a] Cmp[=] Str[x] Log[AND] Open[(]", DunorConst::SUnmatchedParentheses},
      {"price>=10", "Id[price] Cmp[>=] Num[10]", ""},
      {"price >= 10", "Id[price] Cmp[>=] Num[10]", ""},
      {"price => 10", "Id[price] Cmp[=] Cmp[>] Num[10]", ""},
      {"a<=b<>c*=d<e>f=g", "Id[a] Cmp[<=] Id[b] Cmp[<>] Id[c] Cmp[*=] Id[d] Cmp[<] Id[e] Cmp[>] Id[f] Cmp[=] Id[g]",
       ""},
      {"a.b, * + - / ( )", "Id[a] Dot[.] Id[b] Comma[,] Star[*] Ar[+] Ar[-] Ar[/] Open[(] Close[)]", ""},
      {"name like 'a*' and qty > 1", "Id[name] Kw[LIKE] Str[a*] Log[AND] Id[qty] Cmp[>] Num[1]", ""},
      {"select from where as or not null join left on group by distinct",
       "Kw[SELECT] Kw[FROM] Kw[WHERE] Kw[AS] Log[OR] Log[NOT] Null[NULL] Kw[JOIN] Kw[LEFT] Kw[ON] Kw[GROUP] "
       "Kw[BY] Kw[DISTINCT]",
       ""},
      {"True fAlSe", "True[TRUE] False[FALSE]", ""},
      {"SUM(qty)", "Sum[SUM] Id[qty]", ""},
      {"max(a) min(b) avg(c) count(d)", "Max[MAX] Id[a] Min[MIN] Id[b] Avg[AVG] Id[c] Count[COUNT] Id[d]", ""},
      {"SUM(t.qty)", "Sum[SUM] Id[t] Dot[.] Id[qty]", ""},
      {"SUM (qty)", "Kw[SUM] Open[(] Id[qty] Close[)]", ""},
      {"sum max min avg count", "Kw[SUM] Kw[MAX] Kw[MIN] Kw[AVG] Kw[COUNT]", ""},
      {"SUM(a+b)", "Sum[SUM] Id[a]", "Symbol + is not supported in aggregate function argument"},
      {"COUNT(*)", "Count[COUNT]", "Symbol * is not supported in aggregate function argument"},
      {"SUM(a,b)", "Sum[SUM] Id[a]", "Symbol , is not supported in aggregate function argument"},
      {"SUM(a", "Sum[SUM] Id[a]", ""},
      {"SUM(a))", "Sum[SUM] Id[a] Close[)]", DunorConst::SUnmatchedParentheses},
      {"LIKE(x)", "", "Unsupported function LIKE in query"},
      {"a = 1 and(b = 2)", "Id[a] Cmp[=] Num[1] Log[AND] Open[(] Id[b] Cmp[=] Num[2] Close[)]", ""},
      {"null(1)", "Null[NULL] Open[(] Num[1] Close[)]", ""},
      {"(a = 1)", "Open[(] Id[a] Cmp[=] Num[1] Close[)]", ""},
      {"(a = 1", "Open[(] Id[a] Cmp[=] Num[1]", DunorConst::SUnmatchedParentheses},
      {"a = 1)", "Id[a] Cmp[=] Num[1] Close[)]", DunorConst::SUnmatchedParentheses},
      {"_x1 = x_2", "Id[_x1] Cmp[=] Id[x_2]", ""},
      {"a$b = 1", "", "Parameter a$b is not valid identifier"},
      {"$a = 1", "", "Parameter $a is not valid identifier"},
      {"a = 1 : b", "Id[a] Cmp[=] Num[1]", DunorConst::SInvalidWordSymbol},
      {"a = #1", "Id[a] Cmp[=]", DunorConst::SInvalidWordSymbol},
      {"a = b%", "Id[a] Cmp[=] Id[b]", DunorConst::SInvalidWordSymbol},
      {"10-5", "Num[10-5]", ""},
      {"-5", "Ar[-] Num[5]", ""},
      {"10abc", "Num[10] Id[abc]", ""},
      {"x > 1,5", "Id[x] Cmp[>] Num[1,5]", ""},
      {"x > 1.5", "Id[x] Cmp[>] Num[1] Dot[.] Num[5]", ""},
      {"x > 1,2,3", "Id[x] Cmp[>] Num[1,2,3]", ""},
      {"a,b", "Id[a] Comma[,] Id[b]", ""},
      {"a\tAND\r\nb", "Id[a] Log[AND] Id[b]", ""},
      {"  \x01 a = 1 \x1f ", "Id[a] Cmp[=] Num[1]", ""},
  };
  // Each case gets a fresh parser because Tokenize appends to what is already there.
  for (const LexCase& c : cases) {
    SCOPED_TRACE(c.text);
    TDunorParser p;
    // The message is compared first, then the tokens left behind, which are checked even for cases
    // that threw.
    EXPECT_EQ(TokenizeMessage(p, c.text), c.message);
    EXPECT_EQ(Render(p.Tokens), c.tokens);
  }
}

TEST_F(LexerTest, DotSeparatorTakesDotsIntoNumbers) {
  // Copies the Russian settings and changes only the decimal separator; this scoped object
  // overrides the fixture's settings for the rest of the test.
  rtl::FormatSettings s = rtl::RussianFormatSettings();
  s.DecimalSeparator = '.';
  rtl::ScopedFormatSettings dot(s);
  // These mirror the cases in the Russian table: with "." as the separator, dots are taken into
  // numbers (several of them, as in "1.2.3") and a comma becomes a comma token.
  const LexCase cases[] = {
      {"1.2.3", "Num[1.2.3]", ""},
      {"x > 1.5", "Id[x] Cmp[>] Num[1.5]", ""},
      {"x > 1,5", "Id[x] Cmp[>] Num[1] Comma[,] Num[5]", ""},
  };
  for (const LexCase& c : cases) {
    SCOPED_TRACE(c.text);
    TDunorParser p;
    EXPECT_EQ(TokenizeMessage(p, c.text), c.message);
    EXPECT_EQ(Render(p.Tokens), c.tokens);
  }
}

TEST_F(LexerTest, ZeroByteEndsTheText) {
  {
    TDunorParser p;
    // The explicit length of 11 keeps the zero byte and " OR (" in the view, but lexing stops at
    // the zero, so the unclosed parenthesis after it never raises an error.
    p.Tokenize(std::string_view("a = 1\0 OR (", 11));
    EXPECT_EQ(Render(p.Tokens), "Id[a] Cmp[=] Num[1]");
  }
  {
    TDunorParser p;
    // A zero inside a quoted string also ends the text, so the quote counts as never closed and
    // the partial string is dropped.
    EXPECT_EQ(TokenizeMessage(p, std::string_view("a = 'x\0y'", 9)), DunorConst::SUnmatchedQuote);
    EXPECT_EQ(Render(p.Tokens), "Id[a] Cmp[=]");
  }
}

TEST_F(LexerTest, CyrillicOnlyInsideQuotes) {
  {
    TDunorParser p;
    // Utf8ToAnsi turns the text into single-byte cp1251; letters outside ASCII in an unquoted word
    // raise SInvalidWordSymbol before any token is kept.
    EXPECT_EQ(TokenizeMessage(p, rtl::Utf8ToAnsi("имя = 1")), DunorConst::SInvalidWordSymbol);
    EXPECT_TRUE(p.Tokens.empty());
  }
  {
    TDunorParser p;
    // Inside quotes the single-byte text is kept as it is, so converting the string token back
    // gives the original word.
    p.Tokenize(rtl::Utf8ToAnsi("name = 'имя'"));
    ASSERT_EQ(p.Tokens.size(), 3u);
    EXPECT_EQ(p.Tokens[2].Kind, ttString);
    EXPECT_EQ(rtl::AnsiToUtf8(p.Tokens[2].Text), "имя");
  }
}

TEST_F(LexerTest, TokenizeAppends) {
  TDunorParser p;
  p.Tokenize("a = 1");
  // The second call adds "b" after the three earlier tokens instead of replacing them; only Clear
  // empties the list.
  p.Tokenize("b");
  EXPECT_EQ(Render(p.Tokens), "Id[a] Cmp[=] Num[1] Id[b]");
  p.Clear();
  EXPECT_TRUE(p.Tokens.empty());
}

TEST_F(LexerTest, ReservedWordsAreUpperCasedInAsciiOnly) {
  // All 22 reserved words, written here in upper case.
  const char* const words[] = {"SELECT", "FROM", "WHERE", "AS",    "AND",      "OR",   "NOT", "NULL",
                               "JOIN",   "LEFT", "ON",    "LIKE",  "GROUP",    "BY",   "SUM", "MAX",
                               "MIN",    "AVG",  "TRUE",  "FALSE", "DISTINCT", "COUNT"};
  for (const char* w : words) {
    SCOPED_TRACE(w);
    std::string lower = w;
    // Subtracting 'A' and adding 'a' lowers each letter correctly only because every word consists
    // of the letters A to Z.
    for (char& ch : lower) ch = static_cast<char>(ch - 'A' + 'a');
    // IsReservedWord takes the word by reference and leaves a reserved word upper-cased in the
    // caller's string, which the next check relies on.
    EXPECT_TRUE(TDunorParser::IsReservedWord(lower));
    EXPECT_EQ(lower, w);
  }
  std::string word = "Price";
  // A word that is not reserved is left as it was, mixed case included.
  EXPECT_FALSE(TDunorParser::IsReservedWord(word));
  EXPECT_EQ(word, "Price");
  word = "ORDER";
  EXPECT_FALSE(TDunorParser::IsReservedWord(word));
}

// One parser case: the input text, the rendered conditions expected afterwards, the return value,
// and the expected error message.
struct ParseCase {
  const char* text;
  const char* conditions;  // conditions present afterwards, also after an error
  int result;              // return value when there is no error
  const char* message;     // "" when no error is expected
};

TEST_F(ParserTest, ConditionTable) {
  // Highlights: only AND joins comparisons, so OR, NOT and parentheses raise SComparisonError; a
  // trailing comparison that is not complete, such as "a =" or "AND b", is dropped without an
  // error; a string whose text is exactly "AND" acts as the joiner, but "and" does not; GROUP BY
  // ends the list and the call returns the index of BY; comparisons parsed before an error stay in
  // the list.
  const ParseCase cases[] = {
      {"", "", 0, ""},
      {"   ", "", 0, ""},
      {"name like 'a*' and qty > 1", "name(Id) LIKE a*(Str); qty(Id) > 1(Num)", 0, ""},
      {"NAME LIKE 'a*' AND QTY > 1", "NAME(Id) LIKE a*(Str); QTY(Id) > 1(Num)", 0, ""},
      {"a = 1 AND b <> 2 AND c < 3 AND d <= 4 AND e >= 5 AND f *= 6 AND g > 7",
       "a(Id) = 1(Num); b(Id) <> 2(Num); c(Id) < 3(Num); d(Id) <= 4(Num); e(Id) >= 5(Num); f(Id) *= 6(Num); "
       "g(Id) > 7(Num)",
       0, ""},
      {"price>=10", "price(Id) >= 10(Num)", 0, ""},
      {"price => 10", "", 0, DunorConst::SComparisonError},
      {"(a = 1)", "", 0, DunorConst::SComparisonError},
      {"a = 1 OR b = 2", "a(Id) = 1(Num)", 0, DunorConst::SComparisonError},
      {"NOT a = 1", "", 0, DunorConst::SComparisonError},
      {"a = 1 AND", "a(Id) = 1(Num)", 0, ""},
      {"a =", "", 0, ""},
      {"a", "", 0, ""},
      {"a = 1 AND b", "a(Id) = 1(Num)", 0, ""},
      {"a = 1 AND b =", "a(Id) = 1(Num)", 0, ""},
      {"a = -", "", 0, DunorConst::SComparisonError},
      {"a = T.", "", 0, ""},
      {"a FROM b", "", 0, DunorConst::SComparisonError},
      {"a > +5", "", 0, DunorConst::SComparisonError},
      {"a > /5", "", 0, DunorConst::SComparisonError},
      {"a > - b", "", 0, DunorConst::SComparisonError},
      {"a > -5", "a(Id) > -5(Num)", 0, ""},
      {"a > 10-5", "a(Id) > 10-5(Num)", 0, ""},
      {"a = 1 b = 2", "a(Id) = 1(Num)", 0, DunorConst::SComparisonError},
      {"T.a = U.b", "T.a(Id) = U.b(Id)", 0, ""},
      {"T.'a b' = U.'c'", "T.a b(Str) = U.c(Str)", 0, ""},
      {"'unit price' > 3", "unit price(Str) > 3(Num)", 0, ""},
      {"a = 'price'", "a(Id) = price(Str)", 0, ""},
      {"a = NULL AND b = TRUE AND c = false", "a(Id) = NULL(Null); b(Id) = TRUE(True); c(Id) = FALSE(False)", 0, ""},
      {"a = 1 'AND' b = 2", "a(Id) = 1(Num); b(Id) = 2(Num)", 0, ""},
      {"a = 1 'and' b = 2", "a(Id) = 1(Num)", 0, DunorConst::SComparisonError},
      {"a = 1 GROUP BY b", "a(Id) = 1(Num)", 4, ""},
      {"a = 1 AND b = 2 group by x, y", "a(Id) = 1(Num); b(Id) = 2(Num)", 8, ""},
      {"a = 1 GROUP", "a(Id) = 1(Num)", 0, DunorConst::SComparisonError},
      {"a = 1 GROUP x", "a(Id) = 1(Num)", 0, DunorConst::SComparisonError},
      {"1 = a", "", 0, DunorConst::SComparisonError},
      {"a LIKE 'x' AND b LIKE c", "a(Id) LIKE x(Str); b(Id) LIKE c(Id)", 0, ""},
      {"a = LIKE", "", 0, DunorConst::SComparisonError},
      {"a = 1 AND AND", "a(Id) = 1(Num)", 0, DunorConst::SComparisonError},
      {"T.a.b = 1", "", 0, DunorConst::SComparisonError},
      {"x > 1.5", "x(Id) > 1(Num)", 0, DunorConst::SComparisonError},
      {"x > 1,5", "x(Id) > 1,5(Num)", 0, ""},
      {"SUM(a) = 1", "", 0, DunorConst::SComparisonError},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    TDunorParser p;
    p.Tokenize(c.text);
    TDunorCFieldList list;
    std::string message;
    // Starts at -1, which no case expects, and is only compared when nothing was thrown.
    int result = -1;
    try {
      result = p.ParseConditions(list, 0);
    } catch (const EParserError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message);
    if (message.empty()) {
      EXPECT_EQ(result, c.result);
    }
    // The conditions are compared in every case, including those that threw.
    EXPECT_EQ(Render(list), c.conditions);
  }
}

TEST_F(ParserTest, GroupByIndexPointsAtBy) {
  TDunorParser p;
  p.Tokenize("a = 1 GROUP BY b");
  TDunorCFieldList list;
  // The tokens are a(0) =(1) 1(2) GROUP(3) BY(4), so the index returned is the position of BY.
  const int32_t by = p.ParseConditions(list, 0);
  ASSERT_EQ(by, 4);
  EXPECT_EQ(p.Tokens[by].Text, "BY");
  EXPECT_EQ(p.Tokens[by].Kind, ttKeyword);
}

TEST_F(ParserTest, StartsAtGivenToken) {
  TDunorParser p;
  // Starting at index 2 skips "x" and "y", which would otherwise make the first comparison fail.
  p.Tokenize("x y a = 1");
  TDunorCFieldList list;
  EXPECT_EQ(p.ParseConditions(list, 2), 0);
  EXPECT_EQ(Render(list), "a(Id) = 1(Num)");
  // A start index beyond the last token adds nothing and returns 0.
  EXPECT_EQ(p.ParseConditions(list, 99), 0);
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(ParserTest, AppendsToCallersList) {
  TDunorParser p;
  p.Tokenize("b = 2");
  // The list starts with one entry; ParseConditions appends after it rather than clearing it.
  TDunorCFieldList list(1);
  list[0].LeftField = "a";
  p.ParseConditions(list, 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].LeftField, "a");
  EXPECT_EQ(list[1].LeftField, "b");
}

}  // namespace
