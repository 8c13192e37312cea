/*
 * Decides whether a journal line falls in a sales period: the day alone settles most lines, and
 * only a line on a boundary day has its time text read and compared in milliseconds.
 */
#include "sales_period.h"

#include "rtl/datetime.h"

namespace office {

// Milliseconds since midnight; for example 9:05:00 gives ((9*60+5)*60+0)*1000 = 32700000.
int32_t TimeOfDay(int hours, int minutes, int seconds) { return ((hours * 60 + minutes) * 60 + seconds) * 1000; }

bool DayDecides(const Period& period, int32_t day, bool& in) {
  if (period.toDay == 0 || day < period.fromDay || day > period.toDay) {
    in = false;
    return true;
  }
  in = true;
  return day != period.fromDay && day != period.toDay;
}

bool InPeriod(const Period& period, int32_t day, const std::string& time) {
  bool in = false;
  if (DayDecides(period, day, in)) return in;
  int32_t ms = 0;
  if (!rtl::TextToTime(time, ms)) return false;
  return (day != period.fromDay || ms >= period.fromMs) && (day != period.toDay || ms <= period.toMs);
}

}  // namespace office
