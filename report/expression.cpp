/*
 * Turns memo text into a list of parts and evaluates that list later. TextParser::Parse copies the
 * runs outside brackets into literal parts, which AddLiteral merges with the part before them, and
 * turns "[[" into a literal "[". It finds each closing ']' while skipping any that sit inside
 * double quotes, and hands the bracket contents to ParseExpression. ParseExpression classifies
 * them as a quoted literal, PAGE#, LINE# or Set.field. Evaluate joins the literal text with field
 * texts and page and line numbers taken from the EvalContext.
 */
#include "expression.h"

#include <cctype>

#include "report_messages.h"

namespace report {

namespace {

// Strips only spaces and tabs, so a newline next to a name makes it unknown.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EqualsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A bare name: anything but blanks, quotes, dots and brackets. Bytes of
// multi-byte UTF-8 characters are all >= 0x80, so Cyrillic names pass.
bool IsBareName(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c == ' ' || c == '\t' || c == '"' || c == '.' || c == '[' || c == ']') return false;
  return true;
}

// "text" taking the whole of s; returns false when s is not exactly that.
bool Unquote(std::string_view s, std::string& out) {
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
  std::string_view inner = s.substr(1, s.size() - 2);
  if (inner.find('"') != std::string_view::npos) return false;
  out.assign(inner);
  return true;
}

// The order of the tests matters. A leading quote always means a literal, the variables come next,
// and only then does the first dot split set from field. So frZal."a.b" gives set "frZal" and
// field "a.b".
bool ParseExpression(std::string_view expr, TextPart& part, std::string& error) {
  expr = Trim(expr);
  if (expr.empty()) {
    error = msg::detail::EmptyExpression();
    return false;
  }
  if (expr.front() == '"') {
    part.kind = TextPart::Literal;
    // A quoted form with an inner quote, such as "a"b", falls through to the UnknownExpression
    // error; "" is accepted with empty text, which AddLiteral then drops.
    if (Unquote(expr, part.text)) return true;
  } else if (EqualsAsciiNoCase(expr, "PAGE#")) {
    part.kind = TextPart::PageNumber;
    return true;
  } else if (EqualsAsciiNoCase(expr, "LINE#")) {
    part.kind = TextPart::LineNumber;
    return true;
  } else if (size_t dot = expr.find('.'); dot != std::string_view::npos) {
    std::string_view set = Trim(expr.substr(0, dot));
    std::string_view field = Trim(expr.substr(dot + 1));
    part.kind = TextPart::Field;
    part.dataSet.assign(set);
    if (IsBareName(set) && (Unquote(field, part.text) ? !part.text.empty() : IsBareName(field))) {
      if (part.text.empty()) part.text.assign(field);
      return true;
    }
  }
  error = msg::detail::UnknownExpression(std::string(expr));
  return false;
}

}  // namespace

struct TextParser {
  static void AddLiteral(TextTemplate& t, std::string_view s) {
    if (s.empty()) return;
    // Merging keeps consecutive literals in one part: "a[[b" yields the single literal "a[b".
    if (!t.parts_.empty() && t.parts_.back().kind == TextPart::Literal)
      t.parts_.back().text.append(s);
    else
      t.parts_.push_back(TextPart{TextPart::Literal, std::string(s), {}});
  }

  static bool Parse(std::string_view text, TextTemplate& out, std::string& error) {
    TextTemplate t;
    size_t i = 0;
    while (i < text.size()) {
      size_t open = text.find('[', i);
      if (open == std::string_view::npos) {
        AddLiteral(t, text.substr(i));
        break;
      }
      AddLiteral(t, text.substr(i, open - i));
      if (open + 1 < text.size() && text[open + 1] == '[') {
        AddLiteral(t, "[");
        i = open + 2;
        continue;
      }
      // A ']' inside a quoted name does not close the expression.
      size_t close = open + 1;
      bool quoted = false;
      while (close < text.size() && (quoted || text[close] != ']')) {
        if (text[close] == '"') quoted = !quoted;
        ++close;
      }
      // An unbalanced quote also runs to the end of the text and is reported as an unclosed
      // bracket; a lone ']' outside brackets stays literal text.
      if (close >= text.size()) {
        error = msg::detail::UnclosedBracket();
        return false;
      }
      TextPart part;
      if (!ParseExpression(text.substr(open + 1, close - open - 1), part, error)) return false;
      // A bracketed literal joins its neighbours, so x["y"]z becomes one literal "xyz".
      if (part.kind == TextPart::Literal)
        AddLiteral(t, part.text);
      else
        t.parts_.push_back(std::move(part));
      i = close + 1;
    }
    // The template is built locally and moved out only here, so a failed parse never leaves a
    // half-built result.
    out = std::move(t);
    return true;
  }
};

// Goes through AddLiteral without parsing, so brackets stay text and empty text gives a template
// with no parts.
TextTemplate TextTemplate::Literal(std::string text) {
  TextTemplate t;
  TextParser::AddLiteral(t, text);
  return t;
}

// If FieldText throws, the exception leaves here and no partial string is returned.
std::string TextTemplate::Evaluate(EvalContext& context) const {
  std::string out;
  for (const TextPart& p : parts_) {
    switch (p.kind) {
      case TextPart::Literal: out += p.text; break;
      case TextPart::Field: out += context.FieldText(p.dataSet, p.text); break;
      case TextPart::PageNumber: out += std::to_string(context.PageNumber()); break;
      case TextPart::LineNumber: out += std::to_string(context.LineNumber()); break;
    }
  }
  return out;
}

bool ParseText(std::string_view text, TextTemplate& out, std::string& error) {
  return TextParser::Parse(text, out, error);
}

}  // namespace report
