#pragma once

// The month report: one A4 page with the group's standing on I01–I04, the
// targets and what is still needed, to hand on or keep for the insurer's review.

#include "indicators/MonthFigures.h"

#include <QDateTime>
#include <QString>

class QPagedPaintDevice;

struct MonthReport : MonthFigures
{
    QString group; // the group's name (or its surgery codes)
    QDateTime madeAt;
};

// Runs the month's queries on slot; database errors reach the caller.
MonthReport computeMonthReport(TUniQuery *slot, const IndicatorContext &ctx, const QString &group, int year,
                               int month);

// Draws the report on the first page of device; false when it cannot be drawn.
bool paintMonthReport(const MonthReport &report, QPagedPaintDevice *device);
// A4 PDF written safely; returns "" or the reason in Hungarian.
QString writeMonthReportPdf(const MonthReport &report, const QString &path);
// "Havi_jelentes_2026_11"
QString monthReportFileStem(int year, int month);
