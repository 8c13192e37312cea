// The mask compiler and matcher against a reference written from the
// header's rules: the pattern as a list of entries, matched by dynamic
// programming over (entry, text position). They must agree on every
// answer and on every refusal.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "DunorConst.h"
#include "filter/DunorMask.h"
#include "fuzz_targets.h"
#include "rtl/cp1251.h"

namespace {

struct Entry {
  bool afterStar = false;
  bool any = false;
  unsigned char ch = 0;
};

struct Reference {
  std::vector<Entry> entries;  // without the end entry
  bool starAtEnd = false;
  int starGroups = 0;
  int tooManyStarsAt = 0;  // 1-based position of the character whose entry carries one group too many

  explicit Reference(std::string_view pattern) {
    bool pending = false;
    auto group = [&](size_t position) {
      if (++starGroups == TDunorMask::kMaxStarGroups + 1) tooManyStarsAt = static_cast<int>(position);
    };
    for (size_t i = 0; i < pattern.size(); ++i) {
      const char c = pattern[i];
      if (c == '*' || c == '%') {
        pending = true;
      } else if (c == '?' || c == '_') {
        if (!pending) entries.push_back({false, true, 0});
      } else {
        if (pending) group(i + 1);
        entries.push_back({pending, false, rtl::AnsiUpperChar(static_cast<unsigned char>(c))});
        pending = false;
      }
    }
    starAtEnd = pending;
    if (pending) group(pattern.size() + 1);
  }

  bool Matches(std::string_view text) const {
    const size_t n = text.size();
    // reach[j]: the entries so far can take exactly text[0, j).
    std::vector<char> reach(n + 1, 0), next(n + 1, 0);
    reach[0] = 1;
    for (const Entry& e : entries) {
      std::fill(next.begin(), next.end(), 0);
      bool open = false;  // some earlier position reached, and a star lets the text run on
      for (size_t j = 0; j < n; ++j) {
        open = e.afterStar ? open || reach[j] : reach[j];
        const bool fits = e.any || rtl::AnsiUpperChar(static_cast<unsigned char>(text[j])) == e.ch;
        if (open && fits) next[j + 1] = 1;
      }
      reach.swap(next);
    }
    if (!starAtEnd) return reach[n];
    for (char r : reach)
      if (r) return true;
    return false;
  }
};

}  // namespace

int FuzzMask(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t patternLength = std::min<size_t>(data[0], size - 1);
  const std::string_view pattern(reinterpret_cast<const char*>(data) + 1, patternLength);
  const std::string_view text(reinterpret_cast<const char*>(data) + 1 + patternLength, size - 1 - patternLength);
  const Reference reference(pattern);
  const bool tooLong = reference.entries.size() + 1 > static_cast<size_t>(TDunorMask::kMaxItems);
  const bool tooManyStars = reference.starGroups > TDunorMask::kMaxStarGroups;
  std::string refusal;
  try {
    TDunorMask mask(pattern);
    FUZZ_CHECK(!tooLong && !tooManyStars, "a mask the rules refuse compiled");
    FUZZ_CHECK(mask.Matches(text) == reference.Matches(text), "the matcher and the rules disagree");
  } catch (const EMaskError& e) {
    refusal = e.what();
  }
  if (refusal.empty()) return 0;
  FUZZ_CHECK(tooLong || tooManyStars, "a mask the rules accept was refused");
  const std::string expected = tooLong ? std::string(DunorConst::SRangeCheckError)
                                       : DunorConst::InvalidMask(rtl::AnsiToUtf8(pattern), reference.tooManyStarsAt);
  FUZZ_CHECK(refusal == expected, "a mask refused with another message than its rules give");
  return 0;
}
