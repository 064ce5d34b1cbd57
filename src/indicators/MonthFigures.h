#pragma once

// One month's figures of a group, as the "Rendelő" page computes them: the
// trend draws them month by month and the month report prints one.

#include "indicators/Indicators.h"

#include <QString>

class TUniQuery;

struct MonthFigures
{
    int year = 0;
    int month = 0;
    int groupType = 1;
    Indikator12Figures i12;
    CareFigures i03;
    CareFigures i04;
    int miscoded = -1; // adult groups only; -1 where not counted
};

// The month's figures in the order the refresh computes them, on the given
// slot; database errors reach the caller.
MonthFigures computeMonthFigures(TUniQuery *slot, const IndicatorContext &ctx, int year, int month);

QString monthName(int month); // "április"
