// Codes for the "UNICOD" default of string fields: 8 base-62 characters made
// of the hour since 1 November 2000, the second of the hour, the centisecond
// and a process-wide counter.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>

namespace dunor {

class UnicodGenerator {
 public:
  struct Moment {
    int32_t day;  // day number (1 January 0001 = 1)
    int hour, minute, second, millisecond;
  };
  // The code for that moment. A code equal to one already given by this
  // generator moves on to the next centisecond, so codes never repeat.
  std::string Next(Moment at);

 private:
  std::string Encode(const Moment& at) const;
  bool started_ = false;
  int counter_ = 0;
  std::unordered_set<std::string> given_;
};

// The process-wide generator at the current local time; UTF-8 (ASCII) text.
std::string NextUnicode();

}  // namespace dunor
