// Sales figures (sales_report.h) as people and programs read them: the
// groups' captions, the numbers in the regional format, a table of text, and
// two kinds of CSV, one for a spreadsheet and one for other programs.
//
//   std::cout << sales::TextTable(report, "весь журнал");
//   WriteFile("sales.csv", sales::SpreadsheetCsv(report, shownOrder));
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sales_report.h"

namespace sales {

// The word of `dunor report --by` ("item", "category", "waiter", "hour",
// "day", "shift"), and back; false for another word.
const char* Keyword(Grouping by);
bool GroupingOfKeyword(std::string_view word, Grouping& by);
// How the grouping is offered: "Блюда", "Категории", "Официанты", "Часы",
// "Дни", "Смены".
const char* GroupingCaption(Grouping by);
// What the report is taken by: "по блюдам", "по категориям", "по
// официантам", "по часам", "по дням", "по сменам".
std::string ByGroups(Grouping by);

// The columns a report shows: the group's title ("Блюдо", "Категория",
// "Официант", "Час", "День", "Смена"), "Строк", "Порций", "Выручка", "Доля",
// and for shifts "Первый расчет" and "Последний расчет".
enum Column { kGroupColumn, kLinesColumn, kPortionsColumn, kTakingsColumn, kShareColumn, kFirstColumn, kLastColumn };
int ColumnCount(Grouping by);
std::string ColumnTitle(Grouping by, int column);
// A row's text in a column, as the window and the printout show it: the
// group's caption ("Борщ", "22:00–23:00", a date in the short date format,
// "(без категории)"), numbers with the regional decimal separator (takings
// with two decimals, the share in per cent with one: "12,5 %").
std::string CellText(Grouping by, const Row& row, int column);
// The caption of the total row: "Итого".
std::string TotalCaption();

// The period in words: "с 01.03.2024 10:00:00 по 02.03.2024 2:00:00", or
// "весь журнал" for WholeJournal().
std::string PeriodText(const office::Period& period);

// CSV for a spreadsheet: UTF-8 with a byte order mark, the window's column
// titles in a header row, the rows in `order` (indices into report.rows)
// and the total row last, numbers with the regional decimal separator and,
// when that is ",", fields separated by ";". Shares in per cent. CRLF line
// ends; fields holding a separator, a quote or a line break are quoted.
std::string SpreadsheetCsv(const Report& report, const std::vector<int>& order);

// CSV for other programs: the header row "group,lines,portions,takings,share"
// (and ",first,last" for shifts), one line per group in the report's order
// and no total, "." decimals at full precision, the share as a fraction of
// 1, days as YYYY-MM-DD, hours and shifts as numbers, settlements as
// YYYY-MM-DDTHH:MM:SS; a group without its value has an empty first field.
std::string ProgramCsv(const Report& report);

// A table for people: a heading naming the grouping and `periodText`, the
// column titles, the rows and the total, columns aligned.
std::string TextTable(const Report& report, const std::string& periodText);

}  // namespace sales
