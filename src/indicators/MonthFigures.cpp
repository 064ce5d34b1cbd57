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
    // Other group types keep the -1 that marks the count as not made.
    if (ctx.groupType == 1)
        f.miscoded = countMiscodedScreenings(slot, ctx, year, month);
    return f;
}

void computeMonthsFigures(TUniQuery *slot, const IndicatorContext &ctx,
                          const std::vector<std::pair<int, int>> &months,
                          const std::function<bool(const MonthFigures &)> &ready)
{
    const std::optional<std::vector<Indikator12Figures>> i12 = computeIndikator12Months(slot, ctx, months);
    for (size_t i = 0; i < months.size(); ++i) {
        const auto [year, month] = months[i];
        MonthFigures f;
        f.year = year;
        f.month = month;
        f.groupType = ctx.groupType;
        f.i12 = i12 ? (*i12)[i] : computeIndikator12(slot, ctx, year, month);
        f.i03 = computeCareMember(slot, i03Member(ctx.groupType), ctx, year, month);
        f.i04 = computeCareMember(slot, i04Member(ctx.groupType), ctx, year, month);
        if (ctx.groupType == 1)
            f.miscoded = countMiscodedScreenings(slot, ctx, year, month);
        if (!ready(f))
            return;
    }
}

QString monthName(int month)
{
    static const char *const names[] = {"január",     "február", "március",  "április",
                                        "május",      "június",  "július",   "augusztus",
                                        "szeptember", "október", "november", "december"};
    // A month outside 1 to 12 gives an empty text instead of reading past the table.
    return month >= 1 && month <= 12 ? QString::fromUtf8(names[month - 1]) : QString();
}
