#include "indicators/Indicators.h"

#include "data/uPontar_Adat.h"
#include "indicators/DirectFigures.h"

namespace {
// Runs one summary query on the slot and leaves it open on its row.
TUniQuery *openSummary(TUniQuery *q, const SqlText &sql)
{
    // The slot is reused, so opening a summary discards the previous result; the returned pointer
    // is the caller's own slot, not a new query.
    q->close();
    q->sql = sql.text();
    q->open();
    q->first();
    return q;
}

int countOf(TUniQuery *slot, const SqlText &sql)
{
    return openSummary(slot, sql)->asInteger(0);
}

// The user texts of one member, exactly as shown.
struct CareTexts
{
    // The tables in textsOf fill these fields by position, so a change of order here must be made
    // in all three tables.
    QString waitingWithoutNew;
    QString waitingWithNew;
    QString reachedWithoutNew;
    QString reachedWithNew;
    // This text and the next three follow a number directly, hence their leading space.
    QString countWithoutNew;
    QString countWithNew;
    QString hintExisting;
    QString hintNew;
    QString reachedHint80;
    QString reachedHint90;
};

const CareTexts &textsOf(CareKind kind)
{
    static const CareTexts fogko = {
        QStringLiteral("- ??? db fogkő-eltáv. (új ellátás nélkül)"),
        QStringLiteral("- ??? db fogkő-eltáv. (új ellátással)"),
        QStringLiteral("- 0 db fogkő-eltáv. (új ellátás nélkül)"),
        QStringLiteral("- 0 db fogkő-eltáv. (új ellátással)"),
        QStringLiteral(" db fogkő-eltáv. (új ellátás nélkül)"),
        QStringLiteral(" db fogkő-eltáv. (új ellátással)"),
        QStringLiteral(" fogkő-eltávolítás a meglévő ellátásokon, VAGY"),
        QStringLiteral(" új ellátás, mindegyikben fogkő-eltávolítással"),
        QStringLiteral("80% eléréséhez már nem szükséges több\r\nfogkő-eltávolítás a hónapban"),
        QStringLiteral("90% eléréséhez már nem szükséges több\r\nfogkő-eltávolítás a hónapban"),
    };
    static const CareTexts barazda = {
        QStringLiteral("- ??? db barázdazárás (új ellátás nélkül)"),
        QStringLiteral("- ??? db barázdazárás (új ellátással)"),
        QStringLiteral("- 0 db barázdazárás (új ellátás nélkül)"),
        QStringLiteral("- 0 db barázdazárás (új ellátással)"),
        QStringLiteral(" db barázdazárás (új ellátás nélkül)"),
        QStringLiteral(" db barázdazárás (új ellátással)"),
        QStringLiteral(" barázdazárás a meglévő ellátásokon, VAGY"),
        QStringLiteral(" új ellátás, mindegyikben barázdazárással"),
        QStringLiteral("80% eléréséhez már nem szükséges több\r\nbarázdazárás a hónapban"),
        QStringLiteral("90% eléréséhez már nem szükséges több\r\nbarázdazárás a hónapban"),
    };
    static const CareTexts szures = {
        QStringLiteral("- ??? db szűrés (új ellátás nélkül)"),
        QStringLiteral("- ??? db szűrés (új ellátással)"),
        QStringLiteral("- 0 db szűrés (új ellátás nélkül)"),
        QStringLiteral("- 0 db szűrés (új ellátással)"),
        QStringLiteral(" db szűrés (új ellátás nélkül)"),
        QStringLiteral(" db szűrés (új ellátással)"),
        QStringLiteral(" szűrővizsgálat a meglévő ellátásokon, VAGY"),
        QStringLiteral(" új ellátás, mindegyikben szűrővizsgálattal"),
        QStringLiteral("80% eléréséhez már nem szükséges több\r\nszűrővizsgálat a hónapban"),
        QStringLiteral("90% eléréséhez már nem szükséges több\r\nszűrővizsgálat a hónapban"),
    };
    switch (kind) {
    case CareKind::Fogko:
        return fogko;
    case CareKind::Barazda:
        return barazda;
    // Both screening members share one set of texts, returned after the switch.
    case CareKind::Szures:
    case CareKind::Szures2:
        break;
    }
    return szures;
}

const QString Dash = QStringLiteral("- ");
const QString Separator = QStringLiteral(" / ");
const QString ReachedCell = QStringLiteral("0 / 0");
// The heads already end in the dash of the first item; only the second item adds LineBreak and
// Dash.
const QString HintHead80 = QStringLiteral("80% eléréséhez szükséges a hónapban:\r\n- ");
const QString HintHead90 = QStringLiteral("90% eléréséhez szükséges a hónapban:\r\n- ");
const QString LineBreak = QStringLiteral("\r\n");
} // namespace

Indikator12Figures computeIndikator12(TUniQuery *slot, const IndicatorContext &ctx, int year, int month)
{
    const Period period = periodRange(year, month, indikator12Span());
    std::optional<Indikator12Counts> direct;
    if (sqlite3 *db = directConnection(slot))
        direct = directIndikator12(db, ctx, period);
    if (direct)
        return indikator12FiguresOf(direct->N, direct->R, direct->E);
    TUniQuery *q = openSummary(slot, indikator12Query(ctx, period));
    return indikator12FiguresOf(q->asInteger(0), q->asInteger(1), q->asInteger(2));
}

std::optional<std::vector<Indikator12Figures>>
computeIndikator12Months(TUniQuery *slot, const IndicatorContext &ctx,
                         const std::vector<std::pair<int, int>> &months)
{
    std::vector<Period> periods;
    for (const auto &[year, month] : months)
        periods.push_back(periodRange(year, month, indikator12Span()));
    std::optional<std::vector<Indikator12Counts>> direct;
    if (sqlite3 *db = directConnection(slot))
        direct = directIndikator12Months(db, ctx, periods);
    if (!direct)
        return std::nullopt;
    std::vector<Indikator12Figures> figures;
    for (const Indikator12Counts &c : *direct)
        figures.push_back(indikator12FiguresOf(c.N, c.R, c.E));
    return figures;
}

Indikator12Figures indikator12FiguresOf(int N, int R, int E)
{
    Indikator12Figures f;
    f.N = N;
    f.R = R;
    f.E = E;
    // Text and bar round differently: R = 1 of N = 8 shows "12,50", while the bar gets 12, because
    // 12.5 is a tie and goes to the even number. N = 0 gives "0,00" and 0.
    f.rootCanalPercent = percentText(f.R, f.N);
    f.extractionPercent = percentText(f.E, f.N);
    f.rootCanalBar = percentBar(f.R, f.N);
    f.extractionBar = percentBar(f.E, f.N);
    return f;
}

CareKind i03Member(int groupType)
{
    return groupType == 1 ? CareKind::Fogko : CareKind::Barazda;
}
CareKind i04Member(int groupType)
{
    return groupType == 1 ? CareKind::Szures : CareKind::Szures2;
}

CareFigures computeCareMember(TUniQuery *slot, CareKind kind, const IndicatorContext &ctx, int year,
                              int month, const std::function<void(int)> &targetGroupCounted)
{
    // Only the last month is used; the span does not affect it. How far back a care may lie comes
    // from the member's days.
    const QString lastMonth = periodRange(year, month, careOf(kind).span).LastMonth;
    CareFigures f;
    f.kind = kind;
    // Here both counts exist before the callback hears N. In the other branch the callback runs
    // between the two queries, so N can be shown while D is still being counted.
    if (const std::optional<CareCounts> direct = directCareCounts(slot, kind, ctx, lastMonth)) {
        f.N = direct->N;
        if (targetGroupCounted)
            targetGroupCounted(f.N);
        f.D = direct->D;
    } else {
        f.N = countOf(slot, CareCountQuery(kind, ctx, lastMonth, QString()));
        if (targetGroupCounted)
            targetGroupCounted(f.N);
        // The same query as for N with only the tail added, so D counts a subset of N's patients.
        f.D = countOf(slot, CareCountQuery(kind, ctx, lastMonth, DoneFilter()));
    }
    f.percent = percentText(f.D, f.N);
    f.bar = percentBar(f.D, f.N);
    // With N = 10 and D = 7, 80 % needs 1 further care or 5 new patients (12 of 15), and 90 %
    // needs 2 or 20 (27 of 30).
    f.target80 = neededForTarget(f.N, f.D, 80);
    f.target90 = neededForTarget(f.N, f.D, 90);
    return f;
}

int countMiscodedScreenings(TUniQuery *slot, const IndicatorContext &ctx, int year, int month)
{
    const QString lastMonth = periodRange(year, month, careOf(CareKind::Szures).span).LastMonth;
    // Counts recorded interventions, not patients: two such entries for one patient add 2.
    return countOf(slot, miscodedScreeningCountQuery(ctx, lastMonth));
}

const QString NoDataText = QStringLiteral("nincs adat");

NeededTexts waitingLabels(CareKind kind)
{
    const CareTexts &t = textsOf(kind);
    return {t.waitingWithoutNew, t.waitingWithNew, QString(), QString()};
}

NeededTexts neededLabels(CareKind kind, int targetPercent, const TargetNeed &need)
{
    const CareTexts &t = textsOf(kind);
    // Nothing is needed of an empty target group; the cells stay empty.
    if (need.empty)
        return {Dash + NoDataText, QString(), QString(), QString()};
    if (need.reached)
        return {t.reachedWithoutNew, t.reachedWithNew, ReachedCell,
                targetPercent == 80 ? t.reachedHint80 : t.reachedHint90};
    const QString w = QString::number(need.withoutNew);
    const QString i = QString::number(need.withNew);
    const QString &head = targetPercent == 80 ? HintHead80 : HintHead90;
    return {Dash + w + t.countWithoutNew, Dash + i + t.countWithNew, w + Separator + i,
            head + w + t.hintExisting + LineBreak + Dash + i + t.hintNew};
}

QString miscodedWarningHint(int miscoded)
{
    return QStringLiteral("FIGYELEM! ") + QString::number(miscoded) +
           QStringLiteral(" olyan ellátást találtam, ahol a páciens betöltötte a 18. életévét,") + LineBreak +
           QStringLiteral(
               "de a TA185 beavatkozáskódot rögzítették. Ha ezeknél az ellátásoknál a 01 térítési") +
           LineBreak +
           QStringLiteral(
               "kategóriát és a TA186 beavatkozáskódot rögzítik, az javítja az I04 indikátor eredményét.");
}
