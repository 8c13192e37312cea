// The text of a memo object: literal text with expressions in square
// brackets, parsed once and evaluated for every band it is printed on.
//
//   TextTemplate t;
//   std::string error;
//   if (!ParseText("[frZal.\"bname\"] x [frZal.kol], стр. [PAGE#]", t, error)) ...
//   std::string s = t.Evaluate(context);
//
// Inside brackets: a field of a data set, Set."field" or Set.field; a quoted
// literal "text"; or one of the variables PAGE# (page number of the prepared
// report) and LINE# (row number within the current data band, from 1).
// "[[" stands for a literal "[". Variable names are compared without regard
// to case; data set and field names are passed on as written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace report {

struct TextPart {
  enum Kind { Literal, Field, PageNumber, LineNumber };
  Kind kind = Literal;
  std::string text;     // Literal: the text; Field: the field name
  std::string dataSet;  // Field only
};

// What an expression needs to know while the report is prepared.
class EvalContext {
 public:
  virtual ~EvalContext() = default;
  // Throws ReportError when the data set or the field does not exist.
  virtual std::string FieldText(const std::string& dataSet, const std::string& field) = 0;
  virtual int PageNumber() const = 0;
  virtual int LineNumber() const = 0;
};

class TextTemplate {
 public:
  TextTemplate() = default;
  static TextTemplate Literal(std::string text);

  std::string Evaluate(EvalContext& context) const;
  const std::vector<TextPart>& Parts() const { return parts_; }

 private:
  friend struct TextParser;
  std::vector<TextPart> parts_;
};

// Parses text; on a syntax error returns false and puts a UTF-8 reason into
// `error` (the text of msg::detail), leaving `out` untouched.
bool ParseText(std::string_view text, TextTemplate& out, std::string& error);

}  // namespace report
