#pragma once

// One month's figures of a group, as the "Rendelő" page computes them: the
// trend draws them month by month and the month report prints one.

#include "indicators/Indicators.h"

#include <QString>
#include <functional>
#include <utility>
#include <vector>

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

// Several months' figures, each handed to ready as it is complete (ready
// returns false to stop): the I01–I02 figures of all months from one reading
// of their periods where the connection allows it, then each month's I03 and
// I04. Database errors reach the caller.
void computeMonthsFigures(TUniQuery *slot, const IndicatorContext &ctx,
                          const std::vector<std::pair<int, int>> &months,
                          const std::function<bool(const MonthFigures &)> &ready);

QString monthName(int month); // "április"
