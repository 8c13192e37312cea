// The sales journal's period: from a day and a time of day to a day and a
// time of day, both ends included. The back office's journal filters by it,
// and the sales figures (sales_report.h) are taken over it.
#pragma once

#include <cstdint>
#include <string>

namespace office {

struct Period {
  int32_t fromDay = 0, toDay = 0;  // day numbers; 0 for an empty date field
  int32_t fromMs = 0, toMs = 0;    // times of day
};

// Hours, minutes and seconds as a time of day.
int32_t TimeOfDay(int hours, int minutes, int seconds);

// True when the day alone decides whether a line of `day` is in the period
// (then `in` says it): on any day but a boundary day the time is not read.
bool DayDecides(const Period& period, int32_t day, bool& in);

// Whether a journal line of day `day` with the time text `time` falls in
// the period. The time is read only on a boundary day; a text that is no
// time of day puts the line outside. An empty start date lets every day up
// to the end pass; an empty end date lets nothing pass.
bool InPeriod(const Period& period, int32_t day, const std::string& time);

}  // namespace office
