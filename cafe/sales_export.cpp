/*
 * Turns a sales Report into captions, cell texts and three outputs: an aligned text table, a
 * spreadsheet CSV and a CSV for programs. Per-grouping words come from the kNames table through
 * NamesOf. CellText is the one formatter that the text table and the spreadsheet CSV share, except
 * that the CSV writes the share without its per cent sign. ProgramCsv uses fixed, locale-free
 * forms instead: ISO dates, "." decimals and shortest round-trip numbers. The decimal separator is
 * read from rtl::Formats() on every call.
 */
#include "sales_export.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "rtl/datetime.h"
#include "rtl/format_settings.h"
#include "rtl/numconv.h"

namespace sales {

namespace {

struct GroupingNames {
  Grouping by;
  const char* keyword;
  const char* caption;  // as offered
  const char* title;    // the group column's title
  const char* unknown;  // the caption of the group without a value
  const char* heading;  // "по …"
};
const GroupingNames kNames[] = {
    {Grouping::kItem, "item", "Блюда", "Блюдо", "(без названия)", "блюдам"},
    {Grouping::kCategory, "category", "Категории", "Категория", "(без категории)", "категориям"},
    {Grouping::kWaiter, "waiter", "Официанты", "Официант", "(без официанта)", "официантам"},
    {Grouping::kHour, "hour", "Часы", "Час", "(время не прочитано)", "часам"},
    {Grouping::kDay, "day", "Дни", "День", "(без даты)", "дням"},
    {Grouping::kShift, "shift", "Смены", "Смена", "(без номера)", "сменам"},
};

const GroupingNames& NamesOf(Grouping by) {
  for (const GroupingNames& n : kNames)
    if (n.by == by) return n;
  // A Grouping value missing from kNames gets the item entry's words.
  return kNames[0];
}

// Fixed decimals with the regional separator; never "-0,00".
std::string Fixed(double v, int decimals, char separator) {
  // Negative zero compares equal to 0, so this assignment turns it into positive zero.
  if (v == 0) v = 0;
  char buf[64];
  // to_chars always writes "."; the regional separator replaces it below. If the 64-byte buffer is
  // too small, the general float text is used instead.
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (end.ec != std::errc()) return rtl::FloatToText(v);
  std::string s(buf, end.ptr);
  std::replace(s.begin(), s.end(), '.', separator);
  // Catches a negative value that rounds to zero: -0.004 with two decimals gives "-0.00", then
  // "-0,00", and the minus is dropped to leave "0,00".
  if (s.find_first_not_of("-0,.") == std::string::npos && s[0] == '-') s.erase(0, 1);
  return s;
}

std::string Money(double v) { return Fixed(v, 2, rtl::Formats().DecimalSeparator); }
// `share` is a fraction of 1: 0.125 becomes 12.5 and is shown as "12,5".
std::string Percent(double share) { return Fixed(share * 100, 1, rtl::Formats().DecimalSeparator); }

// Hour 22 gives "22:00–23:00"; hour 23 ends at "24:00".
std::string HourCaption(int hour) { return std::to_string(hour) + ":00–" + std::to_string(hour + 1) + ":00"; }

// A settlement time that is not above zero is shown as an empty cell.
std::string SettledText(double at) { return at > 0 ? rtl::DateTimeToText(at) : std::string(); }

std::string GroupCaption(Grouping by, const Row& row) {
  if (!row.known) return NamesOf(by).unknown;
  switch (by) {
    case Grouping::kItem:
    case Grouping::kCategory:
    case Grouping::kWaiter: return row.name;
    case Grouping::kHour: return HourCaption(row.number);
    case Grouping::kDay: return rtl::DateToText(row.number);
    case Grouping::kShift: return std::to_string(row.number);
  }
  return {};
}

std::string GroupValue(Grouping by, const Row& row) {
  // Unlike GroupCaption, an unknown group has no placeholder here and yields an empty field.
  if (!row.known) return {};
  switch (by) {
    case Grouping::kItem:
    case Grouping::kCategory:
    case Grouping::kWaiter: return row.name;
    case Grouping::kDay: return rtl::DateToIso(row.number);
    case Grouping::kHour:
    case Grouping::kShift: return std::to_string(row.number);
  }
  return {};
}

std::string Quoted(const std::string& field, char separator) {
  // Quoting is needed only when the field holds a quote, CR, LF or the separator. Quotes inside
  // are doubled: a"b becomes "a""b".
  if (field.find_first_of(std::string("\"\r\n") + separator) == std::string::npos) return field;
  std::string q = "\"";
  for (char c : field) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

void CsvLine(std::string& out, const std::vector<std::string>& fields, char separator, const char* lineEnd) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += separator;
    out += Quoted(fields[i], separator);
  }
  out += lineEnd;
}

// Characters a terminal gives a UTF-8 text.
size_t Width(const std::string& utf8) {
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string SecondsIso(double at) {
  const std::string iso = rtl::DateTimeToIso(at);
  // Without a "." the find returns npos and substr keeps the whole text.
  return iso.substr(0, iso.find('.'));  // settlements carry whole seconds
}

}  // namespace

const char* Keyword(Grouping by) { return NamesOf(by).keyword; }

bool GroupingOfKeyword(std::string_view word, Grouping& by) {
  for (const GroupingNames& n : kNames)
    if (word == n.keyword) {
      by = n.by;
      return true;
    }
  return false;
}

const char* GroupingCaption(Grouping by) { return NamesOf(by).caption; }

std::string ByGroups(Grouping by) { return std::string("по ") + NamesOf(by).heading; }

// Only shifts get the two settlement columns, which come last in Column, so 5 columns stop right
// before kFirstColumn.
int ColumnCount(Grouping by) { return by == Grouping::kShift ? 7 : 5; }

std::string ColumnTitle(Grouping by, int column) {
  switch (column) {
    case kGroupColumn: return NamesOf(by).title;
    case kLinesColumn: return "Строк";
    case kPortionsColumn: return "Порций";
    case kTakingsColumn: return "Выручка";
    case kShareColumn: return "Доля";
    case kFirstColumn: return "Первый расчет";
    case kLastColumn: return "Последний расчет";
  }
  return {};
}

std::string CellText(Grouping by, const Row& row, int column) {
  switch (column) {
    case kGroupColumn: return GroupCaption(by, row);
    case kLinesColumn: return std::to_string(row.lines);
    case kPortionsColumn: return rtl::FormatFloat6(row.portions);
    case kTakingsColumn: return Money(row.takings);
    case kShareColumn: return Percent(row.share) + " %";
    case kFirstColumn: return SettledText(row.firstSettled);
    case kLastColumn: return SettledText(row.lastSettled);
  }
  return {};
}

std::string TotalCaption() { return "Итого"; }

std::string PeriodText(const office::Period& period) {
  // An empty start date lets every day up to the end pass.
  const bool open = period.fromDay <= 0;
  // The maximum int32 day is taken to mean that the period has no end.
  const bool endless = period.toDay == std::numeric_limits<int32_t>::max();
  auto bound = [](int32_t day, int32_t ms) {
    const std::string date = rtl::DateToText(day);
    return (date.empty() ? std::string("(дата не указана)") : date) + " " + rtl::TimeToText(ms);
  };
  if (open && endless) return "весь журнал";
  std::string text;
  if (!open) text = "с " + bound(period.fromDay, period.fromMs);
  // A space is added only after a start part, giving "с X по Y" or just "по Y".
  if (!endless) text += std::string(text.empty() ? "" : " ") + "по " + bound(period.toDay, period.toMs);
  return text;
}

std::string SpreadsheetCsv(const Report& report, const std::vector<int>& order) {
  const char decimal = rtl::Formats().DecimalSeparator;
  // Fields are split by ";" when numbers use ",", so a decimal comma never splits a field.
  const char separator = decimal == ',' ? ';' : ',';
  const int columns = ColumnCount(report.by);
  auto fields = [&](const Row& row, bool total) {
    std::vector<std::string> f;
    for (int c = 0; c < columns; ++c) {
      if (c == kGroupColumn && total)
        f.push_back(TotalCaption());
      else if (c == kShareColumn)
        f.push_back(Percent(row.share));
      else
        f.push_back(CellText(report.by, row, c));
    }
    return f;
  };
  std::string out = "\xEF\xBB\xBF";
  std::vector<std::string> head;
  for (int c = 0; c < columns; ++c) head.push_back(ColumnTitle(report.by, c) + (c == kShareColumn ? ", %" : ""));
  CsvLine(out, head, separator, "\r\n");
  // Only rows listed in `order` are written, in that order; an index out of range throws from
  // at().
  for (int i : order) CsvLine(out, fields(report.rows.at(static_cast<size_t>(i)), false), separator, "\r\n");
  CsvLine(out, fields(report.total, true), separator, "\r\n");
  return out;
}

std::string ProgramCsv(const Report& report) {
  const bool shifts = report.by == Grouping::kShift;
  // Header, "," separator and LF line ends are fixed, whatever the region, and no total row
  // follows.
  std::string out = shifts ? "group,lines,portions,takings,share,first,last\n" : "group,lines,portions,takings,share\n";
  for (const Row& row : report.rows) {
    std::vector<std::string> f = {GroupValue(report.by, row), std::to_string(row.lines),
                                  rtl::ShortestDouble(row.portions), rtl::ShortestDouble(row.takings),
                                  rtl::ShortestDouble(row.share)};
    if (shifts) {
      f.push_back(row.firstSettled > 0 ? SecondsIso(row.firstSettled) : std::string());
      f.push_back(row.lastSettled > 0 ? SecondsIso(row.lastSettled) : std::string());
    }
    CsvLine(out, f, ',', "\n");
  }
  return out;
}

std::string TextTable(const Report& report, const std::string& periodText) {
  const int columns = ColumnCount(report.by);
  std::vector<std::vector<std::string>> cells;
  std::vector<std::string> head;
  for (int c = 0; c < columns; ++c) head.push_back(ColumnTitle(report.by, c));
  cells.push_back(head);
  for (const Row& row : report.rows) {
    std::vector<std::string> line;
    for (int c = 0; c < columns; ++c) line.push_back(CellText(report.by, row, c));
    cells.push_back(line);
  }
  std::vector<std::string> total;
  for (int c = 0; c < columns; ++c)
    total.push_back(c == kGroupColumn ? TotalCaption() : c >= kFirstColumn ? "" : CellText(report.by, report.total, c));
  cells.push_back(total);

  std::vector<size_t> width(static_cast<size_t>(columns), 0);
  for (const auto& line : cells)
    for (size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], Width(line[c]));
  auto render = [&](const std::vector<std::string>& line) {
    std::string s;
    for (size_t c = 0; c < line.size(); ++c) {
      const std::string pad(width[c] - Width(line[c]), ' ');
      // The group and the times read from the left, the figures from the right.
      const bool left = c == kGroupColumn || c >= kFirstColumn;
      if (c) s += "  ";
      s += left ? line[c] + pad : pad + line[c];
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s + "\n";
  };
  // The rule spans every column plus the two-space gap between each pair.
  size_t ruleWidth = 2 * (width.size() - 1);
  for (size_t w : width) ruleWidth += w;
  std::string rule;
  for (size_t i = 0; i < ruleWidth; ++i) rule += "-";
  rule += "\n";

  std::string out = "Продажи " + ByGroups(report.by) + ", " + periodText + "\n\n";
  out += render(cells.front()) + rule;
  // Rows run between the header (first) and the total (last), with the total set off by a second
  // rule.
  for (size_t r = 1; r + 1 < cells.size(); ++r) out += render(cells[r]);
  out += rule + render(cells.back());
  return out;
}

}  // namespace sales
