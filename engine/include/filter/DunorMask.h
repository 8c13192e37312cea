// Wildcard masks: the compiled form of a LIKE pattern of the filter language.
//
//   TDunorMask m(rtl::Utf8ToAnsi("Ан*"));   // throws EMaskError on a bad pattern
//   m.Matches(rtl::Utf8ToAnsi("анна"));      // true
//
// Pattern and text are code page 1251 bytes. `*` and `%` stand for any run of
// characters (a run of them is one star group), `?` and `_` for exactly one
// character, except that a `?` or `_` directly after a star group is dropped;
// every other byte stands for itself, without regard to letter case. There is
// no escape: the four wildcard characters cannot be matched literally. A
// match always covers the whole text. A byte 0 is an ordinary character on
// both sides.
//
// Matching takes at most O(text length x entries) steps, whatever the
// pattern; it never backtracks over more than the last star group.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The general error raised while compiling a pattern. The text is one of
// DunorConst::InvalidMask or DunorConst::SRangeCheckError.
class EMaskError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One compiled entry. The last entry of a mask is the end entry (Ch 0); it
// matches only the end of the text.
struct TDunorMaskItem {
  bool AfterStar = false;  // any run of characters may come before this entry's match
  bool AnyChar = false;    // matches any one character
  unsigned char Ch = 0;    // literal entries: the pattern byte, upper-cased
};

class TDunorMask {
 public:
  static constexpr int kMaxStarGroups = 30;
  static constexpr int kMaxItems = 129;  // the end entry included

  // Compiles `pattern`. Throws EMaskError with SRangeCheckError when it would
  // need more than kMaxItems entries (checked first), or with InvalidMask
  // (the whole pattern, and the 1-based position of the character whose entry
  // would carry the 31st star group; length + 1 for the end entry) when it
  // holds more than kMaxStarGroups star groups.
  explicit TDunorMask(std::string_view pattern);

  // True when the whole of `text` matches, without regard to letter case.
  bool Matches(std::string_view text) const;

  const std::vector<TDunorMaskItem>& Items() const { return Items_; }
  int32_t Count() const { return static_cast<int32_t>(Items_.size()); }

 private:
  std::vector<TDunorMaskItem> Items_;
};
