/*
 * Builds 8-character base-62 codes from a moment and a counter, and never returns the same code
 * twice from one generator. NextUnicode splits the current time into a Moment and passes it to a
 * single static generator. Next picks the counter value, encodes the moment, and moves forward one
 * centisecond at a time while the code is already in given_.
 */
#include "component/unicod.h"

#include "rtl/datetime.h"

namespace dunor {

namespace {

const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Writes `value` as exactly `n` base-62 digits, most significant first, padded with '0'. For
// example, Digits(61, 2) is "0z" and Digits(62, 2) is "10".
std::string Digits(int64_t value, int n) {
  int64_t limit = 1;
  for (int i = 0; i < n; ++i) limit *= 62;
  if (value >= limit) value -= limit;
  // Past what one subtraction brings back (part A from about 2055 on) the
  // value wraps, so a code keeps its 8 characters; repeats are still refused.
  value %= limit;
  std::string s(static_cast<size_t>(n), '0');
  for (int i = n - 1; i >= 0; --i, value /= 62) s[static_cast<size_t>(i)] = kDigits[value % 62];
  return s;
}

}  // namespace

std::string UnicodGenerator::Encode(const Moment& at) const {
  static const int32_t kEpoch = rtl::EncodeDate(2000, 11, 1);
  const int64_t a = static_cast<int64_t>(at.day - kEpoch) * 24 + at.hour;
  const int64_t b = at.minute * 60 + at.second;
  // Part C combines the centisecond with the counter, which stays below 3844, the range of two
  // base-62 digits.
  const int64_t c = static_cast<int64_t>(at.millisecond / 10) * 3844 / 2 + counter_;
  return Digits(a, 3) + Digits(b, 2) + Digits(c, 3);
}

std::string UnicodGenerator::Next(Moment at) {
  // The first call seeds the counter from the minute of the day. Each later call adds one, and the
  // counter wraps to 0 at 3844.
  counter_ = started_ ? counter_ + 1 : at.hour * 60 + at.minute;
  started_ = true;
  if (counter_ >= 3844) counter_ = 0;
  std::string code = Encode(at);
  while (given_.count(code)) {
    // The next centisecond, carried through seconds, minutes and hours.
    int64_t ms = ((static_cast<int64_t>(at.hour) * 60 + at.minute) * 60 + at.second) * 1000 + at.millisecond + 10;
    // Crossing midnight carries into the day. For example, 23:59:59.995 plus 10 ms becomes
    // 00:00:00.005 of the next day.
    if (ms >= rtl::kMsPerDay) {
      ms -= rtl::kMsPerDay;
      ++at.day;
    }
    at.hour = static_cast<int>(ms / 3600000);
    at.minute = static_cast<int>(ms / 60000 % 60);
    at.second = static_cast<int>(ms / 1000 % 60);
    at.millisecond = static_cast<int>(ms % 1000);
    code = Encode(at);
  }
  given_.insert(code);
  return code;
}

std::string NextUnicode() {
  static UnicodGenerator generator;
  const double now = rtl::Now();
  const int64_t ms = static_cast<int64_t>(now);
  UnicodGenerator::Moment at{};
  // The whole milliseconds of `now` are split into a day count and a time of day.
  at.day = static_cast<int32_t>(ms / rtl::kMsPerDay);
  int32_t tod = static_cast<int32_t>(ms % rtl::kMsPerDay);
  at.hour = tod / 3600000;
  at.minute = tod / 60000 % 60;
  at.second = tod / 1000 % 60;
  at.millisecond = tod % 1000;
  return generator.Next(at);
}

}  // namespace dunor
