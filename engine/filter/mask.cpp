#include "filter/DunorMask.h"

#include "DunorConst.h"
#include "rtl/cp1251.h"

namespace {

bool IsStar(char c) { return c == '*' || c == '%'; }
bool IsAny(char c) { return c == '?' || c == '_'; }

}  // namespace

TDunorMask::TDunorMask(std::string_view pattern) {
  // Sized before anything is filled, so an over-long pattern is refused
  // whatever its star groups.
  size_t count = 1;
  bool pending = false;
  for (char c : pattern) {
    if (IsStar(c)) {
      pending = true;
    } else if (IsAny(c)) {
      if (!pending) ++count;
    } else {
      ++count;
      pending = false;
    }
  }
  if (count > static_cast<size_t>(kMaxItems)) throw EMaskError(DunorConst::SRangeCheckError);

  Items_.reserve(count);
  pending = false;
  int groups = 0;
  auto append = [&](TDunorMaskItem item, size_t position) {
    item.AfterStar = pending;
    pending = false;
    if (item.AfterStar && ++groups > kMaxStarGroups) {
      throw EMaskError(DunorConst::InvalidMask(rtl::AnsiToUtf8(pattern), static_cast<int>(position)));
    }
    Items_.push_back(item);
  };
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (IsStar(c)) {
      pending = true;
    } else if (IsAny(c)) {
      // Dropped after a star group, even though it would demand a character:
      // "*?" matches the empty text.
      if (!pending) append({false, true, 0}, i + 1);
    } else {
      append({false, false, rtl::AnsiUpperChar(static_cast<unsigned char>(c))}, i + 1);
    }
  }
  append({false, false, 0}, pattern.size() + 1);
}

// Backtracking that retries every occurrence of each star group's next
// character explores every way to share the text among the star groups, which
// is plain wildcard matching; for that, retrying only the most recent star is
// enough. Same answers, O(text x entries) instead of exponential time.
bool TDunorMask::Matches(std::string_view text) const {
  const size_t last = Items_.size() - 1;  // the end entry
  const size_t len = text.size();
  size_t t = 0;
  size_t k = 0;
  bool haveStar = false;
  size_t starK = 0;
  size_t starT = 0;
  for (;;) {
    const TDunorMaskItem& e = Items_[k];
    if (e.AfterStar && !(haveStar && starK == k)) {
      haveStar = true;
      starK = k;
      starT = t;
    }
    bool matched;
    if (k == last) {
      if (e.AfterStar || t == len) return true;
      matched = false;
    } else if (t < len && (e.AnyChar || rtl::AnsiUpperChar(static_cast<unsigned char>(text[t])) == e.Ch)) {
      matched = true;
    } else {
      matched = false;
    }
    if (matched) {
      ++t;
      ++k;
      continue;
    }
    if (!haveStar || starT >= len) return false;
    t = ++starT;
    k = starK;
  }
}
