#include "indicators/trend/TrendFigures.h"

#include <QFileInfo>

QVector<TrendMonth> trendMonths(int year, int month, int count)
{
    // Months are counted from year 0 so that spans cross year ends by plain subtraction: March
    // 2024 is 2024 * 12 + 2 = 24290, and a count of 3 starts at 24288, January 2024.
    const int last = year * 12 + (month - 1);
    // A count of zero or less means everything since January of TrendFirstYear. If that lies after
    // the chosen month, the list is empty.
    const int first = count > 0 ? last - count + 1 : TrendFirstYear * 12;
    QVector<TrendMonth> months;
    for (int m = first; m <= last; ++m)
        months.append({m / 12, m % 12 + 1});
    return months;
}

QString monthAbbreviation(int month)
{
    static const QStringList names = {
        QStringLiteral("jan."),   QStringLiteral("febr."), QStringLiteral("márc."), QStringLiteral("ápr."),
        QStringLiteral("máj."),   QStringLiteral("jún."),  QStringLiteral("júl."),  QStringLiteral("aug."),
        QStringLiteral("szept."), QStringLiteral("okt."),  QStringLiteral("nov."),  QStringLiteral("dec.")};
    // value() returns an empty text for a month outside 1..12, where operator[] would be out of
    // bounds.
    return names.value(month - 1);
}

QString monthText(int year, int month)
{
    return QStringLiteral("%1. %2").arg(year).arg(monthName(month));
}

// Picks the numerator and denominator of one series; the two I01–I02 series share one denominator.
TrendPoint pointOf(const MonthFigures &f, TrendSeries series)
{
    TrendPoint p;
    switch (series) {
    case TrendSeries::RootCanal:
        p.part = f.i12.R;
        p.whole = f.i12.N;
        break;
    case TrendSeries::Extraction:
        p.part = f.i12.E;
        p.whole = f.i12.N;
        break;
    case TrendSeries::I03:
        p.part = f.i03.D;
        p.whole = f.i03.N;
        break;
    case TrendSeries::I04:
        p.part = f.i04.D;
        p.whole = f.i04.N;
        break;
    }
    // Without a base there is no percentage: shown is false and percent stays 0, which avoids
    // dividing by zero. Otherwise 3 of 8 gives 37.5; the 100.0 keeps the division from being done
    // in integers.
    p.shown = p.whole > 0;
    p.percent = p.shown ? 100.0 * p.part / p.whole : 0;
    return p;
}

QString pointToolTip(int year, int month, const TrendPoint &point)
{
    // The two texts go in with one call, the counts then fill %3 and %4 in that order. The bare %
    // after %2 is the printed percent sign.
    return QStringLiteral("%1: %2% (%3 / %4)")
        .arg(monthText(year, month), percentText(point.part, point.whole))
        .arg(point.part)
        .arg(point.whole);
}

TrendTable trendTableOf(const QVector<MonthFigures> &months)
{
    TrendTable t;
    t.header = {QStringLiteral("Év"),
                QStringLiteral("Hónap"),
                QStringLiteral("Tömött fogak"),
                QStringLiteral("I01 gyökérkezelés (db)"),
                QStringLiteral("I01 gyökérkezelés (%)"),
                QStringLiteral("I02 fogeltávolítás (db)"),
                QStringLiteral("I02 fogeltávolítás (%)"),
                QStringLiteral("I03 célcsoport"),
                QStringLiteral("I03 ellátott"),
                QStringLiteral("I03 (%)"),
                QStringLiteral("I04 célcsoport"),
                QStringLiteral("I04 ellátott"),
                QStringLiteral("I04 (%)")};
    // A point that is not shown gives an empty cell, which both export forms keep empty.
    const auto percent = [](const TrendPoint &p) {
        return p.shown ? percentText(p.part, p.whole) : QString();
    };
    for (const MonthFigures &f : months) {
        const TrendPoint i03 = pointOf(f, TrendSeries::I03);
        const TrendPoint i04 = pointOf(f, TrendSeries::I04);
        // The cells must stay in the order of the 13 headers above, as nothing but position links
        // them. Rows keep the order of the months passed in.
        t.rows.append({QString::number(f.year), monthName(f.month), QString::number(f.i12.N),
                       QString::number(f.i12.R), percent(pointOf(f, TrendSeries::RootCanal)),
                       QString::number(f.i12.E), percent(pointOf(f, TrendSeries::Extraction)),
                       QString::number(i03.whole), QString::number(i03.part), percent(i03),
                       QString::number(i04.whole), QString::number(i04.part), percent(i04)});
    }
    return t;
}

QString TrendCache::key(const IndicatorContext &ctx, int year, int month)
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(ctx.groupCodeList())
        .arg(ctx.groupType)
        .arg(ctx.dateFormatMode)
        .arg(year)
        .arg(month);
}

const MonthFigures *TrendCache::find(const HostStamp &stamp, const IndicatorContext &ctx, int year,
                                     int month) const
{
    // A negative size marks a stamp without a known file state; it is never answered from the
    // cache, even if the stamps are equal. The pointer returned below is good only until the cache
    // changes.
    if (stamp != m_stamp || stamp.size < 0)
        return nullptr;
    const auto it = m_months.constFind(key(ctx, year, month));
    return it == m_months.constEnd() ? nullptr : &it.value();
}

void TrendCache::store(const HostStamp &stamp, const IndicatorContext &ctx, const MonthFigures &figures)
{
    // Any different stamp, newer or older, drops all stored months, so figures of two file states
    // are never mixed.
    if (stamp != m_stamp) {
        m_months.clear();
        m_stamp = stamp;
    }
    m_months.insert(key(ctx, figures.year, figures.month), figures);
}

void TrendCache::clear()
{
    m_months.clear();
    // The stamp goes back to its default too, so the emptied cache is no longer tied to a file.
    m_stamp = HostStamp();
}
