#include "lists/MonthReport.h"

#include "access/DatabaseError.h"
#include "data/platform/Clock.h"
#include "data/uPontar_Adat.h"
#include "lists/TableExport.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

MonthReport computeMonthReport(TUniQuery *slot, const IndicatorContext &ctx, const ReportGroup &group,
                               int year, int month)
{
    // Braced members are evaluated in order: the time is taken after the queries.
    return {computeMonthFigures(slot, ctx, year, month), group, practiceNameOf(slot, ctx), Clock::now()};
}

QString practiceNameOf(TUniQuery *slot, const IndicatorContext &ctx)
{
    // Not every Dentora database names its surgeries; one without the column
    // simply has no name to show.
    slot->close();
    slot->sql = QStringLiteral("select distinct r.nev from rendelo r where r.kod in (%1) and not r.torolve "
                               "order by r.nev")
                    .arg(ctx.groupCodeList());
    QStringList names;
    try {
        slot->open();
        for (slot->first(); !slot->eof(); slot->next()) {
            const QString name = slot->asString(0).simplified();
            if (!name.isEmpty() && !names.contains(name))
                names << name;
        }
    } catch (const DatabaseError &) {
        names.clear();
    }
    slot->close();
    return names.join(QStringLiteral(", "));
}

QString groupedNumber(qint64 n)
{
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QChar(0x00A0));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

QString monthReportFileStem(int year, int month)
{
    return QStringLiteral("Havi_jelentes_%1_%2").arg(year).arg(month, 2, 10, QLatin1Char('0'));
}

namespace {

QString careTitle(CareKind kind)
{
    switch (kind) {
    case CareKind::Fogko:
        return QStringLiteral("I03 – Fogkő-eltávolítás (18 év felett)");
    case CareKind::Barazda:
        return QStringLiteral("I03 – Barázdazárás (18 év alatt)");
    case CareKind::Szures:
        return QStringLiteral("I04 – Szűrővizsgálat (18 év felett)");
    case CareKind::Szures2:
        break;
    }
    return QStringLiteral("I04 – Szűrővizsgálat (18 év alatt)");
}

const QString NoData = QStringLiteral("nincs adat");

QString needText(const TargetNeed &need)
{
    if (need.empty)
        return NoData + QStringLiteral(" (a hónapban nincs páciens a célcsoportban)");
    if (need.reached)
        return QStringLiteral("elérve");
    return QStringLiteral("még %1 ellátás, vagy %2 új páciens")
        .arg(groupedNumber(need.withoutNew), groupedNumber(need.withNew));
}

// The type as the group has it; a type the file does not name follows the figures.
QString typeText(const MonthReport &r)
{
    if (!r.group.type.isEmpty())
        return r.group.type;
    return r.groupType == 1 ? QStringLiteral("Felnőtt") : QStringLiteral("Gyermek");
}

} // namespace

bool paintMonthReport(const MonthReport &r, QPagedPaintDevice *device)
{
    QPainter p;
    if (!p.begin(device))
        return false;
    const qreal w = device->width();
    const qreal h = device->height();
    const QString family = QStringLiteral("DejaVu Sans");
    const QFont title(family, 18, QFont::Bold), head(family, 11, QFont::Bold), body(family, 10),
        small(family, 8);
    const qreal line = QFontMetricsF(body, device).height() * 1.5;
    qreal y = 0;
    auto text = [&](const QFont &f, qreal x, qreal width, const QString &s, Qt::Alignment a = Qt::AlignLeft) {
        p.setFont(f);
        p.drawText(QRectF(x, y, width, line), a | Qt::AlignVCenter, s);
    };

    text(title, 0, w, QStringLiteral("Havi indikátorjelentés"));
    y += line * 1.6;
    if (!r.practice.isEmpty()) {
        text(head, 0, w, r.practice);
        y += line;
    }
    QString group = QStringLiteral("Csoport: ") + r.group.name + QStringLiteral(" (") + typeText(r);
    if (!r.group.codes.isEmpty())
        group += QStringLiteral(", rendelők: ") + r.group.codes;
    text(body, 0, w, group + QLatin1Char(')'));
    y += line;
    text(body, 0, w, QStringLiteral("Időszak: %1. %2").arg(r.year).arg(monthName(r.month)));
    y += line * 1.2;
    p.setPen(QPen(Qt::black, w / 1000.0));
    p.drawLine(QPointF(0, y), QPointF(w, y));
    y += line * 0.6;

    // Columns of the figures table.
    const qreal c0 = 0, c1 = w * 0.46, c2 = w * 0.66, c3 = w * 0.80;
    text(head, c0, c1, QStringLiteral("Indikátor"));
    text(head, c1 - w * 0.15, c2 - c1 + w * 0.15, QStringLiteral("Érintett / célcsoport"), Qt::AlignRight);
    text(head, c2, c3 - c2, QStringLiteral("Arány"), Qt::AlignRight);
    y += line;
    p.drawLine(QPointF(0, y), QPointF(w, y));
    y += line * 0.3;

    auto row = [&](const QString &name, int part, int whole, const QString &unit) {
        text(body, c0, c1, name);
        text(body, c1 - w * 0.1, c2 - c1 + w * 0.1,
             QStringLiteral("%1 / %2 %3").arg(groupedNumber(part), groupedNumber(whole), unit),
             Qt::AlignRight);
        const QString percent = withPercentSign(shownPercent(part, whole));
        text(body, c2, c3 - c2, percent.isEmpty() ? NoData : percent, Qt::AlignRight);
        y += line;
    };
    row(QStringLiteral("I01 – Gyökérkezelés tömés után"), r.i12.R, r.i12.N, QStringLiteral("fog"));
    row(QStringLiteral("I02 – Fogeltávolítás tömés után"), r.i12.E, r.i12.N, QStringLiteral("fog"));
    for (const CareFigures *f : {&r.i03, &r.i04})
        row(careTitle(f->kind), f->D, f->N, QStringLiteral("fő"));
    y += line * 0.5;
    p.drawLine(QPointF(0, y), QPointF(w, y));
    y += line * 0.8;

    text(head, 0, w, QStringLiteral("Célok a hónapban"));
    y += line * 1.2;
    for (const CareFigures *f : {&r.i03, &r.i04}) {
        text(body, c0, w, careTitle(f->kind));
        y += line;
        const qreal indent = w * 0.04;
        text(body, indent, w * 0.2, QStringLiteral("80% (1 pont):"));
        text(body, indent + w * 0.2, w * 0.76, needText(f->target80));
        y += line;
        text(body, indent, w * 0.2, QStringLiteral("90% (2 pont):"));
        text(body, indent + w * 0.2, w * 0.76, needText(f->target90));
        y += line * 1.2;
    }
    y += line * 0.3;
    text(small, 0, w,
         QStringLiteral(
             "„ellátás”: a hónap már megjelent páciensei közül ennyinek kell még megkapnia az ellátást;"));
    y += line * 0.8;
    text(small, 0, w, QStringLiteral("„új páciens”: vagy ennyi új páciens, mindegyik az ellátással."));
    y += line * 1.5;

    if (r.miscoded >= 0) {
        text(head, 0, w, QStringLiteral("Hibás kódolás"));
        y += line * 1.2;
        text(body, 0, w,
             r.miscoded == 0 ? QStringLiteral("Nincs TA185 kóddal rögzített szűrés 18 év feletti páciensnél.")
                             : QStringLiteral("%1 szűrés TA185 kóddal rögzítve 18 év feletti páciensnél "
                                              "(az I04-ben nem számít).")
                                   .arg(r.miscoded));
        y += line * 1.5;
    }

    y = h - line * 1.2;
    p.drawLine(QPointF(0, y - line * 0.2), QPointF(w, y - line * 0.2));
    text(small, 0, w, QStringLiteral("Készült: ") + r.madeAt.toString(QStringLiteral("yyyy.MM.dd. HH:mm")));
    text(small, 0, w, QStringLiteral("Pontar – tájékoztató adatok"), Qt::AlignRight);
    p.end();
    return true;
}

QString writeMonthReportPdf(const MonthReport &report, const QString &path)
{
    return TableExport::writeFileSafely(path, [&report](const QString &temp) -> QString {
        {
            QPdfWriter pdf(temp);
            pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter));
            pdf.setResolution(300);
            pdf.setTitle(QStringLiteral("Havi indikátorjelentés"));
            pdf.setCreator(QStringLiteral("Pontar"));
            if (!paintMonthReport(report, &pdf))
                return QStringLiteral("A PDF nem készíthető el.");
        }
        return TableExport::checkPdfFile(temp);
    });
}
