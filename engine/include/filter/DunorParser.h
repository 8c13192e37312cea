// The filter language's lexer and parser. A filter text is a list of
// comparisons joined by AND, optionally followed by GROUP BY:
//
//   TDunorParser p;
//   p.Tokenize(rtl::Utf8ToAnsi("name LIKE 'A*' AND price > 10"));  // 7 tokens
//   TDunorCFieldList conditions;
//   p.ParseConditions(conditions, 0);                               // 2 conditions
//
// The lexer knows more than the parser accepts (query keywords, aggregate
// calls, parentheses, arithmetic); the parser refuses everything but
// [qualifier.]field operator operand { AND ... }.
//
// Texts are code page 1251 bytes. Numbers use the decimal separator of
// rtl::Formats() at the time of Tokenize and keep their text as written; they
// are converted only when a filter is evaluated.
//
// Every failure throws EParserError with one of the lexer and parser messages
// of DunorConst; what was appended before the failure stays (tokens in
// Tokens, complete conditions in the caller's list).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "filter/DunorMask.h"

// The database error of the filter language; the message carries no
// component name.
class EParserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum TDunorTokenKind : uint8_t {
  ttIdentifier = 1,
  ttString = 2,
  ttComma = 3,
  ttDot = 4,
  ttKeyword = 5,
  ttNumber = 6,
  ttStar = 7,
  ttArithmetic = 8,
  ttLogical = 9,
  ttCompare = 10,
  ttOpenParen = 11,
  ttCloseParen = 12,
  ttNull = 13,
  ttCount = 14,
  ttSum = 15,
  ttMax = 16,
  ttMin = 17,
  ttAvg = 18,
  ttTrue = 20,
  ttFalse = 21,
};

enum TDunorCompareOp : uint8_t {
  coEqual = 1,
  coGreater = 2,
  coLess = 3,
  coGreaterEqual = 4,
  coLessEqual = 5,
  coNotEqual = 6,
  coLike = 7,
  coStarEqual = 8,
};

struct TDunorToken {
  std::string Text;  // reserved words upper-cased; strings without their quotes
  TDunorTokenKind Kind = ttIdentifier;
};

// One compiled comparison. Constant and Mask are left empty by the parser and
// filled when a filter is bound to a table.
struct TDunorCField {
  std::string LeftTable;  // qualifier before the left field; stored only
  std::string LeftField;
  std::string RightTable;                   // qualifier before the right operand; stored only
  std::string RightText;                    // a negative number keeps its leading "-"
  TDunorTokenKind LeftKind = ttIdentifier;  // ttIdentifier or ttString
  TDunorTokenKind RightKind = ttIdentifier;
  TDunorCompareOp Op = coEqual;
  std::string Constant;
  std::unique_ptr<TDunorMask> Mask;
};
using TDunorCFieldList = std::vector<TDunorCField>;

// Query structures; the language fills none of them.
struct TDunorQSource {
  std::string TableName;
  std::string Alias;
};
struct TDunorQJoin {
  std::string LeftTable;
  std::string LeftField;
  std::string RightTable;
  std::string RightField;
  int32_t JoinKind = 0;
};
struct TDunorQColumn {
  std::string TableName;
  std::string FieldName;
  std::string Alias;
  std::string Expression;
  int32_t Aggregate = 0;
};

class TDunorParser {
 public:
  TDunorParser() = default;
  ~TDunorParser() { Clear(); }
  TDunorParser(const TDunorParser&) = delete;
  TDunorParser& operator=(const TDunorParser&) = delete;

  // Empties all five lists.
  void Clear();

  // True when `word`, upper-cased in ASCII (only a..z change), is one of the
  // 22 reserved words; `word` is then replaced by that upper-case form.
  static bool IsReservedWord(std::string& word);

  // Appends the tokens of `text` to Tokens. Use a fresh parser per text.
  // Throws EParserError: SUnmatchedQuote, SInvalidWordSymbol,
  // InvalidIdentifier, UnsupportedFunction, AggregateSymbol,
  // SUnmatchedParentheses (DunorConst).
  void Tokenize(std::string_view text);

  // Reads Tokens from index `start` and appends one condition per complete
  // comparison to `list` (the caller's). Returns 0 when the tokens run out
  // (an incomplete last comparison is dropped silently), or the index of the
  // BY token when it meets GROUP BY. Throws EParserError(SComparisonError) on
  // a token that does not fit.
  int32_t ParseConditions(TDunorCFieldList& list, int32_t start);

  std::vector<TDunorToken> Tokens;
  std::vector<TDunorQJoin> Joins;
  std::vector<TDunorQColumn> Columns;
  std::vector<TDunorQSource> Sources;
  TDunorCFieldList Conditions;
};
