// One bound of a sales period as the sales journal and the sales report
// show it: a group box titled `title` ("С", "По") holding "Дата:" with a
// date edit and "Время:" with hours, minutes and seconds (0-23, 0-59,
// 0-59), named eDate<suffix>, eH<suffix>, eM<suffix>, eS<suffix> and, for
// screen readers, "<title>: Дата", "<title>: Часы" and so on.
#pragma once

#include <QGroupBox>
#include <QString>

#include "date_edit.h"
#include "spin_edit.h"

QGroupBox* PeriodBound(QWidget* parent, const QString& title, const char* suffix, TDateEdit*& date, TSpinEdit*& h,
                       TSpinEdit*& m, TSpinEdit*& s);
