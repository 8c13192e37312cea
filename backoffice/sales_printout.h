// A sales report on paper, through the report engine: on A4, the title
// "Отчет о продажах", what it is taken by and over which period, the chart,
// the groups in the order given with the columns of the window, and the
// total; the page number at the foot of every page.
//
// The template is built into the program rather than read from the cafe's
// folder: its columns follow the grouping (shifts have two more), it holds
// nothing a cafe would change, and a folder made before the report existed
// prints it too.
//
//   PrepareSalesReport(rep, report, proxy.GroupOrder(), sales::PeriodText(period));
//   report::PrintResult r = rep.PrintPreparedReport("", 1);
#pragma once

#include <string>
#include <vector>

#include "fr_report.h"
#include "sales_report.h"

// The template of the printout for `by`, as text (FORMAT.md). Its data band
// walks the data set "frSales" with the fields c0, c1, ... (the columns).
std::string SalesReportTemplate(sales::Grouping by);

// Loads the template into `rep`, fills it and prepares it; the prepared
// pages keep copies of what they show. `order` lists indices into
// report.rows. Throws report::ReportError.
void PrepareSalesReport(TfrReport& rep, const sales::Report& report, const std::vector<int>& order,
                        const std::string& periodText);
