// The sales journal's period, both ends included.
#include <gtest/gtest.h>

#include "rtl/datetime.h"
#include "rtl/format_settings.h"
#include "sales_period.h"

using namespace office;

// Each case asks InPeriod whether a line of a given day and time text falls in a period; both the
// start second and the end second count as inside.
TEST(SalesPeriodTest, BothEndsIncludedAcrossMidnightAndWholeDays) {
  rtl::ScopedFormatSettings russian(rtl::RussianFormatSettings());
  const int32_t feb28 = rtl::EncodeDate(2026, 2, 28), mar1 = rtl::EncodeDate(2026, 3, 1),
                mar2 = rtl::EncodeDate(2026, 3, 2), mar3 = rtl::EncodeDate(2026, 3, 3);
  const Period morning{mar1, mar1, TimeOfDay(10, 0, 0), TimeOfDay(12, 0, 0)};
  // The end time is earlier than the start time, and the cases show the period then runs from
  // 22:00 on 1 March across midnight to 2:00 on 2 March rather than being empty.
  const Period night{mar1, mar2, TimeOfDay(22, 0, 0), TimeOfDay(2, 0, 0)};
  const Period days{mar1, mar2, TimeOfDay(0, 0, 0), TimeOfDay(23, 59, 59)};
  // A zero start day leaves no lower bound, so a line of 28 February is inside, while the end of 1
  // March at 12:00 still applies.
  const Period noStart{0, mar1, 0, TimeOfDay(12, 0, 0)};
  // A zero end day is not read as open: the case below expects even noon on 1 March to be outside.
  const Period noEnd{mar1, 0, 0, 0};
  // With whole days from 1 to 3 March, a time that is not read still counts on 2 March, which lies
  // strictly between; on a boundary day the same line is outside.
  const struct {
    const char* what;
    Period period;
    int32_t day;
    const char* time;
    bool in;
  } cases[] = {
      {"before the start time", morning, mar1, "9:59:59", false},
      {"at the start time", morning, mar1, "10:00:00", true},
      {"at the end time", morning, mar1, "12:00:00", true},
      {"after the end time", morning, mar1, "12:00:01", false},
      {"another day", morning, mar2, "11:00:00", false},
      {"late on the first night", night, mar1, "22:00:00", true},
      {"early on the first night", night, mar1, "21:59:59", false},
      {"after midnight", night, mar2, "01:59:59", true},
      {"the morning after", night, mar2, "02:00:01", false},
      {"a whole first day", days, mar1, "0:00:00", true},
      {"a whole last day", days, mar2, "23:59:59", true},
      {"the day before", days, feb28, "23:59:59", false},
      {"the day after", days, mar3, "0:00:00", false},
      {"no start: any earlier day", noStart, feb28, "3:00:00", true},
      {"no start: the end still holds", noStart, mar1, "12:30:00", false},
      {"no end: nothing", noEnd, mar1, "12:00:00", false},
      {"an unreadable time on a boundary day", morning, mar1, "полдень", false},
      {"an unreadable time on a middle day", Period{mar1, mar3, 0, 0}, mar2, "полдень", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(InPeriod(c.period, c.day, c.time), c.in);
  }
}
