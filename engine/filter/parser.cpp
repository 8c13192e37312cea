/*
 * Turns a filter text into tokens, then reads a chain of comparisons from them. Tokenize trims the
 * text and runs a state machine over it, appending to Tokens. It upper-cases reserved words and
 * folds an aggregate call's parentheses into its function token. It fails on an unclosed quote or
 * unbalanced parentheses. ParseConditions then walks Tokens from a given index, building one
 * condition per "[table.]field operator operand" and stopping at GROUP BY. Every error is thrown
 * as EParserError, and Clear empties Tokens together with the result lists.
 */
#include "filter/DunorParser.h"

#include <array>

#include "DunorConst.h"
#include "rtl/format_settings.h"

namespace {

// Compared after upper-casing, so reserved words are matched without regard to case.
constexpr std::array<const char*, 22> kReservedWords = {
    "SELECT", "FROM",  "WHERE", "AS",  "AND", "OR",  "NOT", "NULL", "JOIN",  "LEFT",     "ON",
    "LIKE",   "GROUP", "BY",    "SUM", "MAX", "MIN", "AVG", "TRUE", "FALSE", "DISTINCT", "COUNT",
};

bool IsBlank(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsWordChar(unsigned char c) { return c == '$' || c == '_' || IsDigit(c) || IsLetter(c); }

bool IsOperatorChar(unsigned char c) {
  switch (c) {
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '.':
    case '/':
    case '<':
    case '=':
    case '>': return true;
    default: return false;
  }
}

// Stricter than IsWordChar: '$' may appear in a word but never in an identifier. A leading digit
// cannot occur, since digits start numbers.
bool IsValidIdentifier(const std::string& word) {
  if (word.empty()) return false;
  const auto first = static_cast<unsigned char>(word[0]);
  if (!IsLetter(first) && first != '_') return false;
  for (size_t i = 1; i < word.size(); ++i) {
    const auto c = static_cast<unsigned char>(word[i]);
    if (!IsLetter(c) && !IsDigit(c) && c != '_') return false;
  }
  return true;
}

[[noreturn]] void Fail(const std::string& message) { throw EParserError(message); }

enum LexState { kBetween, kWord, kString, kBlanks, kNumber };

}  // namespace

void TDunorParser::Clear() {
  Tokens.clear();
  Joins.clear();
  Columns.clear();
  Sources.clear();
  Conditions.clear();
}

// On a match the word is replaced by its upper-case form, so later checks compare against
// upper-case spellings; otherwise the word stays as typed.
bool TDunorParser::IsReservedWord(std::string& word) {
  std::string upper = word;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const char* reserved : kReservedWords) {
    if (upper == reserved) {
      word = std::move(upper);
      return true;
    }
  }
  return false;
}

void TDunorParser::Tokenize(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  // Any byte up to 32 is trimmed at the ends, but inside the text only tab, newline, carriage
  // return and space count as blanks.
  const std::string_view s = text.substr(begin, end - begin);
  // A byte 0 inside the text ends it, as `next` and as the current character.
  auto at = [&](size_t i) -> unsigned char { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0; };

  // The separator comes from the current format settings, so with a comma separator "1,5" is one
  // number token.
  const auto separator = static_cast<unsigned char>(rtl::Formats().DecimalSeparator);
  auto isNumberChar = [&](unsigned char c) { return c == '-' || IsDigit(c) || c == separator; };
  auto emit = [&](std::string tokenText, TDunorTokenKind kind) { Tokens.push_back({std::move(tokenText), kind}); };

  LexState state = kBetween;
  std::string token;
  char quote = '\'';
  int opens = 0;
  int closes = 0;
  bool aggregate = false;
  size_t pos = 0;
  while (at(pos) != 0) {
    const unsigned char c = at(pos);
    const unsigned char next = at(pos + 1);
    switch (state) {
      case kBetween:
        if (c == '\'' || c == '"') {
          quote = static_cast<char>(c);
          state = kString;
          ++pos;
        } else if (IsBlank(c)) {
          state = kBlanks;
          ++pos;
        } else if (IsOperatorChar(c)) {
          // Inside an aggregate call only a dot and the closing parenthesis are allowed, so
          // SUM(a.b) passes while SUM(a+b) and COUNT(*) fail.
          if (aggregate && c != '.' && c != ')')
            Fail(DunorConst::AggregateSymbol(std::string(1, static_cast<char>(c))));
          // Two-character operators are tried first, so "<>" becomes one compare token rather than
          // "<" and ">".
          if ((c == '>' && next == '=') || (c == '<' && next == '=') || (c == '<' && next == '>') ||
              (c == '*' && next == '=')) {
            emit(std::string{static_cast<char>(c), static_cast<char>(next)}, ttCompare);
            pos += 2;
            break;
          }
          const std::string one(1, static_cast<char>(c));
          switch (c) {
            case '.': emit(one, ttDot); break;
            case ',': emit(one, ttComma); break;
            case '(':
              emit(one, ttOpenParen);
              // Only the totals of opens and closes are compared, after the loop.
              ++opens;
              break;
            case ')':
              // The closing parenthesis of an aggregate call is swallowed,
              // as its opening one was.
              if (aggregate) {
                aggregate = false;
              } else {
                emit(one, ttCloseParen);
                ++closes;
              }
              break;
            case '*': emit(one, ttStar); break;
            case '+':
            case '-':
            case '/': emit(one, ttArithmetic); break;
            default: emit(one, ttCompare); break;  // < = >
          }
          ++pos;
        } else if (IsDigit(c)) {
          // pos is not advanced, so the byte is read again as the first character of the number or
          // word.
          state = kNumber;
        } else {
          // Any other byte starts a word, so a character such as '!' or a byte of 128 or above
          // reaches kWord and fails there.
          state = kWord;
        }
        break;

      case kWord: {
        if (!IsWordChar(c)) Fail(DunorConst::SInvalidWordSymbol);
        token += static_cast<char>(c);
        ++pos;
        // A word ends when the next byte is not a word character, and the end of text reads as 0.
        if (IsWordChar(next)) break;
        if (IsReservedWord(token)) {
          if (token == "OR" || token == "AND" || token == "NOT") {
            emit(token, ttLogical);
          } else if (token == "NULL") {
            emit(token, ttNull);
          } else if (token == "TRUE") {
            emit(token, ttTrue);
          } else if (token == "FALSE") {
            emit(token, ttFalse);
          } else if (at(pos) == '(') {
            TDunorTokenKind kind;
            // Only these five names may be called; another reserved word before '(', as in
            // "WHERE(", is refused.
            if (token == "SUM")
              kind = ttSum;
            else if (token == "MAX")
              kind = ttMax;
            else if (token == "MIN")
              kind = ttMin;
            else if (token == "AVG")
              kind = ttAvg;
            else if (token == "COUNT")
              kind = ttCount;
            else
              Fail(DunorConst::UnsupportedFunction(token));
            emit(token, kind);
            aggregate = true;
            ++pos;  // the "(" belongs to the call: neither emitted nor counted
          } else {
            emit(token, ttKeyword);
          }
        } else if (IsValidIdentifier(token)) {
          emit(token, ttIdentifier);
        } else {
          // Reached by words made only of word characters that are still not identifiers, such as
          // "$x".
          Fail(DunorConst::InvalidIdentifier(token));
        }
        token.clear();
        state = kBetween;
        break;
      }

      case kString:
        // A doubled quote inside a string stands for one quote, so 'it''s' gives it's; the other
        // quote character is kept as it is.
        if (c == static_cast<unsigned char>(quote) && next == c) {
          token += quote;
          pos += 2;
        } else if (c == static_cast<unsigned char>(quote)) {
          emit(std::move(token), ttString);
          token.clear();
          state = kBetween;
          ++pos;
        } else {
          token += static_cast<char>(c);
          ++pos;
        }
        break;

      // Blanks only separate tokens and produce none.
      case kBlanks:
        if (IsBlank(c))
          ++pos;
        else
          state = kBetween;
        break;

      case kNumber:
        token += static_cast<char>(c);
        ++pos;
        if (isNumberChar(next)) break;
        emit(std::move(token), ttNumber);
        token.clear();
        state = kBetween;
        break;
    }
  }
  // A word or number in progress has already been emitted, because the byte past the end reads as
  // 0; only an open string is left here.
  if (state == kString) Fail(DunorConst::SUnmatchedQuote);
  if (opens != closes) Fail(DunorConst::SUnmatchedParentheses);
}

// Appends each condition found to list, starting at index start; a negative start reads nothing.
// Returns the index of BY when GROUP BY follows a condition, and 0 otherwise.
int32_t TDunorParser::ParseConditions(TDunorCFieldList& list, int32_t start) {
  enum { kStart, kField, kOperator, kOperandPrefix, kOperand, kConnector } state = kStart;
  TDunorCField condition;
  bool negative = false;
  const size_t count = Tokens.size();
  size_t i = start < 0 ? count : static_cast<size_t>(start);
  auto nextKindIs = [&](TDunorTokenKind kind) { return i + 1 < count && Tokens[i + 1].Kind == kind; };

  while (i < count) {
    const TDunorToken& t = Tokens[i];
    switch (state) {
      case kStart:
        // The table prefix is optional: "t.f" sets LeftTable and skips both tokens, and without a
        // prefix nothing is consumed here.
        if (t.Kind == ttIdentifier && nextKindIs(ttDot)) {
          condition.LeftTable = t.Text;
          i += 2;
        }
        state = kField;
        break;

      case kField:
        // The left side may be a field name or a quoted string.
        if (t.Kind != ttIdentifier && t.Kind != ttString) Fail(DunorConst::SComparisonError);
        condition.LeftField = t.Text;
        condition.LeftKind = t.Kind;
        ++i;
        state = kOperator;
        break;

      case kOperator:
        if (t.Kind == ttKeyword && t.Text == "LIKE") {
          condition.Op = coLike;
        } else if (t.Kind == ttCompare) {
          if (t.Text == "=")
            condition.Op = coEqual;
          else if (t.Text == ">")
            condition.Op = coGreater;
          else if (t.Text == "<")
            condition.Op = coLess;
          else if (t.Text == ">=")
            condition.Op = coGreaterEqual;
          else if (t.Text == "<=")
            condition.Op = coLessEqual;
          else if (t.Text == "<>")
            condition.Op = coNotEqual;
          else
            condition.Op = coStarEqual;  // "*=", the only other compare token
        } else {
          Fail(DunorConst::SComparisonError);
        }
        ++i;
        state = kOperandPrefix;
        break;

      case kOperandPrefix:
        // Like kStart, this state may consume nothing, and the same token is then read as the
        // operand.
        if (t.Kind == ttIdentifier && nextKindIs(ttDot)) {
          condition.RightTable = t.Text;
          i += 2;
        } else if (t.Kind == ttArithmetic && t.Text == "-" && nextKindIs(ttNumber)) {
          negative = true;
          ++i;
        } else if (t.Kind == ttArithmetic) {
          Fail(DunorConst::SComparisonError);
        }
        state = kOperand;
        break;

      case kOperand:
        switch (t.Kind) {
          case ttIdentifier:
          case ttString:
          case ttNumber:
          case ttNull:
          case ttTrue:
          case ttFalse: break;
          default: Fail(DunorConst::SComparisonError);
        }
        condition.RightText = negative ? "-" + t.Text : t.Text;
        condition.RightKind = t.Kind;
        list.push_back(std::move(condition));
        // Reset so that the next condition starts without table prefixes.
        condition = TDunorCField{};
        negative = false;
        ++i;
        state = kConnector;
        break;

      case kConnector:
        // Only AND joins conditions; OR, NOT or anything else after a condition is refused.
        if (t.Text == "AND") {
          ++i;
          state = kStart;
        } else if (t.Text == "GROUP" && i + 1 < count && Tokens[i + 1].Text == "BY") {
          // GROUP without a following BY is refused below.
          return static_cast<int32_t>(i + 1);
        } else {
          Fail(DunorConst::SComparisonError);
        }
        break;
    }
  }
  // Reached when the tokens run out; a half-read condition is dropped without error.
  return 0;
}
