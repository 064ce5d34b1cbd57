#pragma once

// The trend: a group's figures month by month, each month exactly the figures
// the "Rendelő" page shows for it, and what the chart and the exports make of
// them. Plain functions and values; the window only draws them.

#include "data/HostStamp.h"
#include "indicators/MonthFigures.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

struct TrendMonth
{
    int year = 0;
    int month = 0;
    bool operator==(const TrendMonth &o) const { return year == o.year && month == o.month; }
};

// The year the program's lists begin with: "2021 óta".
constexpr int TrendFirstYear = 2021;

// count months ending at year/month, oldest first; count ≤ 0 means every month
// from 2021 január.
QVector<TrendMonth> trendMonths(int year, int month, int count);

// "2026. november", "nov."
QString monthText(int year, int month);
QString monthAbbreviation(int month);

// One point of a line: no point when the target group is empty.
struct TrendPoint
{
    bool shown = false;
    int part = 0;
    int whole = 0;
    double percent = 0; // for the drawing only; texts use percentText
};

enum class TrendSeries { RootCanal, Extraction, I03, I04 };
TrendPoint pointOf(const MonthFigures &f, TrendSeries series);

// "2026. november: 52,38 % (22 / 42)"
QString pointToolTip(int year, int month, const TrendPoint &point);

// The months' figures as a table: one row a month, cells as text, percentages
// with the decimal comma and empty where the target group is empty.
struct TrendTable
{
    QStringList header;
    QVector<QStringList> rows;
};
TrendTable trendTableOf(const QVector<MonthFigures> &months);

// Months' figures of any group, for one state of the host file: storing under
// another state forgets the rest.
class TrendCache
{
public:
    const MonthFigures *find(const HostStamp &stamp, const IndicatorContext &ctx, int year, int month) const;
    void store(const HostStamp &stamp, const IndicatorContext &ctx, const MonthFigures &figures);
    void clear();

private:
    static QString key(const IndicatorContext &ctx, int year, int month);
    HostStamp m_stamp;
    QHash<QString, MonthFigures> m_months;
};
