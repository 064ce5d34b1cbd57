#include "indicators/MonthFigures.h"

MonthFigures computeMonthFigures(TUniQuery *slot, const IndicatorContext &ctx, int year, int month)
{
    MonthFigures f;
    f.year = year;
    f.month = month;
    f.groupType = ctx.groupType;
    f.i12 = computeIndikator12(slot, ctx, year, month);
    f.i03 = computeCareMember(slot, i03Member(ctx.groupType), ctx, year, month);
    f.i04 = computeCareMember(slot, i04Member(ctx.groupType), ctx, year, month);
    if (ctx.groupType == 1)
        f.miscoded = countMiscodedScreenings(slot, ctx, year, month);
    return f;
}

QString monthName(int month)
{
    static const char *const names[] = {"január",     "február", "március",  "április",
                                        "május",      "június",  "július",   "augusztus",
                                        "szeptember", "október", "november", "december"};
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}
