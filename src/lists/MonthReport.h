#pragma once

// The month report: one A4 page with the group's standing on I01–I04, the
// targets and what is still needed, to hand on or keep for the insurer's review.

#include "indicators/MonthFigures.h"

#include <QDateTime>
#include <QString>

class QPagedPaintDevice;

struct ReportGroup
{
    QString name;  // the group's name
    QString type;  // "Felnőtt", "Gyermek" or "Vegyes" as the group has it
    QString codes; // its surgery codes, "01, 02"
};

struct MonthReport : MonthFigures
{
    ReportGroup group;
    QString practice; // the surgeries' names as Dentora keeps them, "" when it has none
    QDateTime madeAt;
};

// Runs the month's queries on slot; database errors reach the caller.
MonthReport computeMonthReport(TUniQuery *slot, const IndicatorContext &ctx, const ReportGroup &group,
                               int year, int month);

// The names Dentora gives the group's surgeries (the column "nev" of "rendelo",
// where the database has one), distinct, joined by ", "; "" when it has none.
QString practiceNameOf(TUniQuery *slot, const IndicatorContext &ctx);

// 46942 as "46 942" (a no-break space between groups of three digits).
QString groupedNumber(qint64 n);

// Draws the report on the first page of device; false when it cannot be drawn.
bool paintMonthReport(const MonthReport &report, QPagedPaintDevice *device);
// A4 PDF written safely; returns "" or the reason in Hungarian.
QString writeMonthReportPdf(const MonthReport &report, const QString &path);
// "Havi_jelentes_2026_11"
QString monthReportFileStem(int year, int month);
