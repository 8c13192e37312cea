/*
 * Tests the wildcard mask compiler and matcher: a table of patterns and texts, the compiled
 * entries, the limits on size and star groups with their exact error texts, a long text that must
 * finish quickly, and thousands of random cases held against RetryStackMatches. Patterns and texts
 * are code page 1251, and letters match without regard to case. A star or % opens a star group, ?
 * or _ stands for one character, and the last compiled entry stands for the end of the text.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "DunorConst.h"
#include "filter/DunorMask.h"
#include "rtl/cp1251.h"

namespace {

// Compiles `pattern`; returns the error text, or "" when it compiled.
std::string CompileMessage(std::string_view pattern) {
  // Only EMaskError is caught, so any other exception leaves the test; the mask itself is
  // discarded because only compiling is under test.
  try {
    TDunorMask m(pattern);
  } catch (const EMaskError& e) {
    return e.what();
  }
  return "";
}

// Concatenates n copies of s; n of zero or less gives an empty string.
std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The matcher with a stack of retry points, step by step as the engine
// defines it; exponential on some inputs, so only for short ones.
bool RetryStackMatches(const TDunorMask& mask, std::string_view text, size_t* deepest) {
  // Even the empty mask compiles to one entry, so size() - 1 never wraps; that last entry matches
  // only the end of the text, never a character.
  const std::vector<TDunorMaskItem>& items = mask.Items();
  const size_t last = items.size() - 1;
  constexpr int kEndMarker = -1;
  // Returns -1 past the end, which no uppercased byte can equal, so the closing entry succeeds
  // only when the text is used up.
  auto upperAt = [&](size_t p) -> int {
    return p < text.size() ? rtl::AnsiUpperChar(static_cast<unsigned char>(text[p])) : kEndMarker;
  };
  struct Point {
    size_t p, k;
  };
  std::vector<Point> stack;
  // Example: '*a' on 'banana' tries the 'a' at index 1, then at 3, failing each time on the
  // closing entry against 'n'; the retry from 5 reaches the end and succeeds.
  size_t p = 0, k = 0;
  for (;;) {
    bool failed = false;
    for (size_t j = k; j <= last && !failed; ++j) {
      const TDunorMaskItem& e = items[j];
      // A star entry first skips to the next text character equal to its letter; on the closing
      // entry it jumps to the end, so a trailing star swallows the rest.
      if (e.AfterStar) {
        if (j == last)
          p = text.size();
        else
          while (p < text.size() && upperAt(p) != e.Ch) ++p;
        if (p < text.size()) {
          // Resuming at p + 1 with this same entry rescans past this occurrence. Retries push only
          // at the popped entry or later ones, so the stack stays in increasing j and holds at
          // most one point per star entry.
          stack.push_back({p + 1, j});
          *deepest = std::max(*deepest, stack.size());
        }
      }
      // An any-character entry needs some character; every other entry needs its letter, or the
      // end marker on the closing entry. p still advances past the end, where upperAt keeps giving
      // -1.
      if (e.AnyChar)
        failed = p >= text.size();
      else
        failed = upperAt(p) != (j == last ? kEndMarker : e.Ch);
      ++p;
    }
    if (!failed) return true;
    // No retry point left means every occurrence of every star letter has been tried.
    if (stack.empty()) return false;
    p = stack.back().p;
    k = stack.back().k;
    stack.pop_back();
  }
}

struct MatchCase {
  const char* pattern;  // UTF-8, converted to code page 1251
  const char* text;
  bool match;
};

TEST(MaskTest, MatchTable) {
  const MatchCase cases[] = {
      {"", "", true},
      {"", "a", false},
      {"*", "", true},
      {"*", "anything", true},
      {"***", "", true},
      {"%*%", "x", true},
      {"A*", "Anna", true},
      {"A*", "anna", true},
      {"A*", "Bob", false},
      {"A*", "", false},
      {"*a", "banana", true},
      {"*a", "bananas", false},
      {"%n_n%", "banana", true},
      {"a?", "ab", true},
      {"a?", "a", false},
      {"a?", "abc", false},
      {"?*", "", false},
      {"?*", "x", true},
      {"*?", "", true},
      {"a*?", "a", true},
      {"*??", "", true},
      {"?*?", "", false},
      {"?*?", "a", true},
      {"a__c", "abbc", true},
      {"a_c", "ac", false},
      {"*x*y*", "axbyc", true},
      {"*x*y", "axbyc", false},
      {"*x*y", "axbyy", true},
      {"b*n*", "BANANA", true},
      {"abc", "ABC", true},
      {"abc", "abcd", false},
      {"abc", "ab", false},
      {"*ab", "aab", true},
      {"*aab", "aaab", true},
      {"a*b*c", "abcbc", true},
      {"a*b*c", "acb", false},
      {"*a*", "bbb", false},
      {"*a*", "bab", true},
      {"?", "", false},
      {"??", "ab", true},
      {"1*", "123", true},
      {"[*]", "[x]", true},
      {"б*н*", "БАНАН", true},
      {"Я*", "яблоко", true},
      {"ёж", "ЁЖ", true},
      {"*ж", "ёж", true},
      {"*ж", "ёжик", false},
      {"е", "ё", false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string("'") + c.pattern + "' on '" + c.text + "'");
    // Both sides go through Utf8ToAnsi, so the Cyrillic rows test 1251 case folding; the last row
    // keeps е and ё apart.
    TDunorMask m(rtl::Utf8ToAnsi(c.pattern));
    EXPECT_EQ(m.Matches(rtl::Utf8ToAnsi(c.text)), c.match);
  }
}

TEST(MaskTest, CompiledEntries) {
  // Compiles to four entries: 'A' after a star, one any-character entry, 'B' after a star, and the
  // closing entry, flagged after-star by the trailing %. Letters are stored uppercased.
  TDunorMask m("*a?*_b%");
  ASSERT_EQ(m.Count(), 4);
  const auto& it = m.Items();
  EXPECT_TRUE(it[0].AfterStar);
  EXPECT_FALSE(it[0].AnyChar);
  EXPECT_EQ(it[0].Ch, 'A');
  EXPECT_FALSE(it[1].AfterStar);
  EXPECT_TRUE(it[1].AnyChar);
  EXPECT_TRUE(it[2].AfterStar);  // the "_" after the star group is dropped
  EXPECT_EQ(it[2].Ch, 'B');
  EXPECT_TRUE(it[3].AfterStar);
  EXPECT_EQ(it[3].Ch, 0);

  // The empty mask keeps only its closing entry, not after a star, so it matches only empty text.
  TDunorMask empty("");
  ASSERT_EQ(empty.Count(), 1);
  EXPECT_FALSE(empty.Items()[0].AfterStar);
}

struct LimitCase {
  std::string pattern;  // code page 1251
  std::string message;  // "" when it must compile
};

// At most 30 star groups compile, and a run of adjacent stars or % counts once. The 1-based error
// position is the character after the run that opens group 31, or one past the end when that run
// ends the mask: Repeat("*a", 31) fails at 62, groups30 + "**b" at 63. The message quotes the mask
// in UTF-8, but positions count 1251 bytes.
TEST(MaskTest, Limits) {
  const std::string groups30 = Repeat("*a", 30);
  // More than 128 letters or ? marks gives the range-check error; ? marks right after a star are
  // dropped, so '*' plus 300 of them compiles.
  const LimitCase cases[] = {
      {groups30, ""},
      {Repeat("**a%", 29) + "**a", ""},  // runs of stars count once
      {Repeat("**a%", 30), "'" + Repeat("**a%", 30) + "' is an invalid mask at (121)"},
      {groups30 + "*", "'" + groups30 + "*' is an invalid mask at (62)"},
      {groups30 + "**b", "'" + groups30 + "**b' is an invalid mask at (63)"},
      {Repeat("*a", 31), "'" + Repeat("*a", 31) + "' is an invalid mask at (62)"},
      {groups30 + "?b", ""},
      {Repeat("x", 128), ""},
      {Repeat("x", 129), DunorConst::SRangeCheckError},
      {Repeat("?", 128), ""},
      {Repeat("?", 129), DunorConst::SRangeCheckError},
      {"*" + Repeat("?", 300), ""},
      {Repeat("*x", 129), DunorConst::SRangeCheckError},  // size is checked first
      {rtl::Utf8ToAnsi(Repeat("*ж", 31)), "'" + Repeat("*ж", 31) + "' is an invalid mask at (62)"},
      // A zero byte is an ordinary character, and shown so that the message goes on after it.
      {std::string(1, '\0') + Repeat("*a", 31), "'\\0" + Repeat("*a", 31) + "' is an invalid mask at (63)"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(CompileMessage(c.pattern), c.message);
  }
}

TEST(MaskTest, ThirtyStarsOverLongTextFinishes) {
  // Thirty star groups over 20000 characters must finish whether the final 'b' is missing or
  // present; twenty-nine 'a's cannot fill thirty 'a' groups.
  TDunorMask m(Repeat("*a", 29) + "*b");
  const std::string text(20000, 'a');
  EXPECT_FALSE(m.Matches(text));
  EXPECT_TRUE(m.Matches(text + "b"));
  TDunorMask stars(Repeat("*a", 30));
  EXPECT_FALSE(stars.Matches(std::string(20000, 'b')));
  EXPECT_FALSE(stars.Matches(std::string(29, 'a')));
}

TEST(MaskTest, AgreesWithRetryStackMatcher) {
  // Text holds both cases of each letter so case folding is exercised; the fixed seed makes a
  // failing case reproducible from its trace.
  const std::string patternChars = std::string("aAb*%?_") + '\xE0' + '\xC0';  // а, А
  const std::string textChars = std::string("aAbB") + '\xE0' + '\xC0';
  std::mt19937 rng(20240611);
  auto pick = [&](const std::string& alphabet, size_t maxLen) {
    std::string s(std::uniform_int_distribution<size_t>(0, maxLen)(rng), ' ');
    for (char& ch : s) ch = alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
    return s;
  };
  int matched = 0;
  size_t deepest = 0;
  const int kCases = 6000;
  for (int i = 0; i < kCases; ++i) {
    // Every third case uses longer strings, up to 14 pattern and 20 text characters, still short
    // enough for the exponential reference matcher.
    const bool longer = i % 3 == 0;
    const std::string pattern = pick(patternChars, longer ? 14 : 7);
    const std::string text = pick(textChars, longer ? 20 : 8);
    SCOPED_TRACE("'" + pattern + "' on '" + text + "'");
    TDunorMask m(pattern);
    const bool expected = RetryStackMatches(m, text, &deepest);
    ASSERT_EQ(m.Matches(text), expected);
    matched += expected;
  }
  // Both answers must be well represented, or the comparison proves little.
  EXPECT_GT(matched, kCases / 10);
  EXPECT_LT(matched, kCases - kCases / 10);
  // One retry point per star entry bounds the reference stack by the star-group limit.
  EXPECT_LE(deepest, static_cast<size_t>(TDunorMask::kMaxStarGroups));
}

}  // namespace
