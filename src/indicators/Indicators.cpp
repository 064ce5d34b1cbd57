#include "indicators/Indicators.h"

#include "data/uPontar_Adat.h"

namespace {
// Runs one summary query on the slot and leaves it open on its row.
TUniQuery *OpenSummary(TUniQuery *q, const SqlText &sql)
{
    q->Close();
    q->SQL = sql.text();
    q->Open();
    q->First();
    return q;
}

int CountOf(TUniQuery *slot, const SqlText &sql) { return OpenSummary(slot, sql)->AsInteger(0); }

// The user texts of one member, exactly as shown.
struct CareTexts
{
    QString waitingWithoutNew;
    QString waitingWithNew;
    QString reachedWithoutNew;
    QString reachedWithNew;
    QString countWithoutNew;
    QString countWithNew;
    QString hintExisting;
    QString hintNew;
    QString reachedHint80;
    QString reachedHint90;
};

const CareTexts &TextsOf(CareKind kind)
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
    case CareKind::Fogko: return fogko;
    case CareKind::Barazda: return barazda;
    case CareKind::Szures:
    case CareKind::Szures2: break;
    }
    return szures;
}

const QString Dash = QStringLiteral("- ");
const QString Separator = QStringLiteral(" / ");
const QString ReachedCell = QStringLiteral("0 / 0");
const QString HintHead80 = QStringLiteral("80% eléréséhez szükséges a hónapban:\r\n- ");
const QString HintHead90 = QStringLiteral("90% eléréséhez szükséges a hónapban:\r\n- ");
const QString LineBreak = QStringLiteral("\r\n");
} // namespace

Indikator12Figures ComputeIndikator12(const IndicatorContext &ctx, int year, int month)
{
    return ComputeIndikator12(dmAdat->UniQuery, ctx, year, month);
}

Indikator12Figures ComputeIndikator12(TUniQuery *slot, const IndicatorContext &ctx, int year, int month)
{
    const Period period = PeriodRange(year, month, 24);
    TUniQuery *q = OpenSummary(slot, Indikator12Query(ctx, period));
    Indikator12Figures f;
    f.N = q->AsInteger(0);
    f.R = q->AsInteger(1);
    f.E = q->AsInteger(2);
    f.rootCanalPercent = PercentText(f.R, f.N);
    f.extractionPercent = PercentText(f.E, f.N);
    f.rootCanalBar = PercentBar(f.R, f.N);
    f.extractionBar = PercentBar(f.E, f.N);
    return f;
}

CareKind I03Member(int groupType) { return groupType == 1 ? CareKind::Fogko : CareKind::Barazda; }
CareKind I04Member(int groupType) { return groupType == 1 ? CareKind::Szures : CareKind::Szures2; }

CareFigures ComputeCareMember(CareKind kind, const IndicatorContext &ctx, int year, int month,
                              const std::function<void(int)> &targetGroupCounted)
{
    return ComputeCareMember(dmAdat->UniQuery, kind, ctx, year, month, targetGroupCounted);
}

CareFigures ComputeCareMember(TUniQuery *slot, CareKind kind, const IndicatorContext &ctx, int year, int month,
                              const std::function<void(int)> &targetGroupCounted)
{
    const QString lastMonth = PeriodRange(year, month, Care(kind).span).LastMonth;
    CareFigures f;
    f.kind = kind;
    f.N = CountOf(slot, CareCountQuery(kind, ctx, lastMonth, QString()));
    if (targetGroupCounted)
        targetGroupCounted(f.N);
    f.D = CountOf(slot, CareCountQuery(kind, ctx, lastMonth, DoneFilter()));
    f.percent = PercentText(f.D, f.N);
    f.bar = PercentBar(f.D, f.N);
    f.target80 = NeededForTarget(f.N, f.D, 80);
    f.target90 = NeededForTarget(f.N, f.D, 90);
    return f;
}

int CountMiscodedScreenings(const IndicatorContext &ctx, int year, int month)
{
    return CountMiscodedScreenings(dmAdat->UniQuery, ctx, year, month);
}

int CountMiscodedScreenings(TUniQuery *slot, const IndicatorContext &ctx, int year, int month)
{
    const QString lastMonth = PeriodRange(year, month, Care(CareKind::Szures).span).LastMonth;
    return CountOf(slot, MiscodedScreeningCountQuery(ctx, lastMonth));
}

NeededTexts WaitingLabels(CareKind kind)
{
    const CareTexts &t = TextsOf(kind);
    return {t.waitingWithoutNew, t.waitingWithNew, QString(), QString()};
}

NeededTexts NeededLabels(CareKind kind, int targetPercent, const TargetNeed &need)
{
    const CareTexts &t = TextsOf(kind);
    if (need.reached)
        return {t.reachedWithoutNew, t.reachedWithNew, ReachedCell,
                targetPercent == 80 ? t.reachedHint80 : t.reachedHint90};
    const QString w = QString::number(need.withoutNew);
    const QString i = QString::number(need.withNew);
    const QString &head = targetPercent == 80 ? HintHead80 : HintHead90;
    return {Dash + w + t.countWithoutNew, Dash + i + t.countWithNew, w + Separator + i,
            head + w + t.hintExisting + LineBreak + Dash + i + t.hintNew};
}

QString MiscodedWarningHint(int miscoded)
{
    return QStringLiteral("FIGYELEM! ") + QString::number(miscoded)
           + QStringLiteral(" olyan ellátást találtam, ahol a páciens betöltötte a 18. életévét,") + LineBreak
           + QStringLiteral("de a TA185 beavatkozáskódot rögzítették. Ha ezeknél az ellátásoknál a 01 térítési")
           + LineBreak
           + QStringLiteral("kategóriát és a TA186 beavatkozáskódot rögzítik, az javítja az I04 indikátor eredményét.");
}
