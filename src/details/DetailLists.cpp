#include "details/DetailLists.h"

#include "data/uPontar_Adat.h"

namespace {

const TReszletekTable CareColumns = {{QStringLiteral("taj1"), 100, QStringLiteral("TAJ szám")},
                                     {QStringLiteral("nev1"), 200, QStringLiteral("Név")},
                                     {QStringLiteral("tevekenyseg1"), 160, QStringLiteral("Tevékenység")},
                                     {QStringLiteral("datum1"), 110, QStringLiteral("Dátum")}};

struct KindRow
{
    ListKind kind;
    const char *name;
    int page;
    int span;
};

const KindRow Kinds[] = {
    {ListKind::Indikator12_Osszesites, "Indikator12_Osszesites", 0, 24},
    {ListKind::Indikator12_Mind, "Indikator12_Mind", 0, 24},
    {ListKind::Indikator12_Gyoker, "Indikator12_Gyoker", 0, 24},
    {ListKind::Indikator12_Huzas, "Indikator12_Huzas", 0, 24},
    {ListKind::FogkoMind, "FogkoMind", 1, 6},
    {ListKind::FogkoFogko, "FogkoFogko", 1, 6},
    {ListKind::SzuresMind, "SzuresMind", 2, 12},
    {ListKind::SzuresSzures, "SzuresSzures", 2, 12},
    {ListKind::SzuresHibas, "SzuresHibas", 2, 12},
    {ListKind::BarazdaMind, "BarazdaMind", 3, 12},
    {ListKind::BarazdaBarazda, "BarazdaBarazda", 3, 12},
    {ListKind::Szures2Mind, "Szures2Mind", 4, 6},
    {ListKind::Szures2Szures, "Szures2Szures", 4, 6},
};

const KindRow &RowOf(ListKind kind)
{
    for (const KindRow &r : Kinds)
        if (r.kind == kind)
            return r;
    return Kinds[0];
}

} // namespace

const TReszletekTable Oszlopok_Indikator12_Osszesites = {{QStringLiteral("taj1"), 100, QStringLiteral("TAJ szám")},
                                                         {QStringLiteral("nev1"), 300, QStringLiteral("Név")},
                                                         {QStringLiteral("statusz1"), 100, QStringLiteral("Státusz")}};
const TReszletekTable Oszlopok_Indikator12_Reszletes = {
    {QStringLiteral("taj1"), 100, QStringLiteral("TAJ szám")},
    {QStringLiteral("nev1"), 200, QStringLiteral("Név")},
    {QStringLiteral("fog_tomes1"), 50, QStringLiteral("Fog")},
    {QStringLiteral("datum_tomes1"), 110, QStringLiteral("Tömés")},
    {QStringLiteral("datum_gyoker1"), 110, QStringLiteral("Gyökérkezelés")},
    {QStringLiteral("datum_huzas1"), 110, QStringLiteral("Fogeltávolítás")}};
const TReszletekTable Oszlopok_Fogko_Reszletes = CareColumns;
const TReszletekTable Oszlopok_Szures_Reszletes = CareColumns;
const TReszletekTable Oszlopok_Barazda_Reszletes = CareColumns;
const TReszletekTable Oszlopok_Szures2_Reszletes = CareColumns;

QString ListKindName(ListKind kind) { return QLatin1String(RowOf(kind).name); }

bool ListKindFromName(const QString &name, ListKind *kind)
{
    for (const KindRow &r : Kinds) {
        if (name == QLatin1String(r.name)) {
            *kind = r.kind;
            return true;
        }
    }
    return false;
}

int ListPage(ListKind kind) { return RowOf(kind).page; }
int ListSpan(ListKind kind) { return RowOf(kind).span; }
bool IsStatusList(ListKind kind) { return kind == ListKind::Indikator12_Osszesites; }

const TReszletekTable &ListColumns(ListKind kind)
{
    switch (ListPage(kind)) {
    case 0:
        return IsStatusList(kind) ? Oszlopok_Indikator12_Osszesites : Oszlopok_Indikator12_Reszletes;
    case 1: return Oszlopok_Fogko_Reszletes;
    case 2: return Oszlopok_Szures_Reszletes;
    case 3: return Oszlopok_Barazda_Reszletes;
    default: return Oszlopok_Szures2_Reszletes;
    }
}

TUniQuery *ListSlot(ListKind kind, TdmAdat *dm)
{
    switch (ListPage(kind)) {
    case 0: return IsStatusList(kind) ? dm->UniQuery_Indikator12_Osszesites : dm->UniQuery_Indikator12_Reszletes;
    case 1: return dm->UniQuery_Fogko_Reszletes;
    case 2: return dm->UniQuery_Szures_Reszletes;
    case 3: return dm->UniQuery_Barazda_Reszletes;
    default: return dm->UniQuery_Szures2_Reszletes;
    }
}

QString ListPeriodText(ListKind kind, const Period &period)
{
    if (ListPage(kind) != 0)
        return period.FirstMonth + QStringLiteral(" - ") + period.LastMonth
               + QStringLiteral(" időszakban megjelent páciensek");
    if (FillingWindowSpansPeriod(period))
        return period.FirstMonth + QStringLiteral(" - ") + period.LastMonth
               + QStringLiteral(" időszakban betömött fogak");
    return period.FirstMonth + QStringLiteral(" hónapban betömött fogak");
}

QString ListQuery(ListKind kind, const IndicatorContext &ctx, const Period &period,
                  const QString &screeningCodes)
{
    const QString last = period.LastMonth;
    switch (kind) {
    case ListKind::Indikator12_Osszesites: return Indikator12StatusListQuery(ctx, period).text();
    case ListKind::Indikator12_Mind: return Indikator12ToothListQuery(ctx, period, QString()).text();
    case ListKind::Indikator12_Gyoker: return Indikator12ToothListQuery(ctx, period, RootCanalTail()).text();
    case ListKind::Indikator12_Huzas: return Indikator12ToothListQuery(ctx, period, ExtractionTail()).text();
    case ListKind::FogkoMind: return CareListQuery(CareKind::Fogko, ctx, last, QString()).text();
    case ListKind::FogkoFogko: return CareListQuery(CareKind::Fogko, ctx, last, DoneFilter()).text();
    case ListKind::SzuresMind:
        return CareListQuery(CareKind::Szures, ctx, last, QString(), screeningCodes).text();
    case ListKind::SzuresSzures:
        return CareListQuery(CareKind::Szures, ctx, last, DoneFilter(), screeningCodes).text();
    case ListKind::SzuresHibas: return MiscodedScreeningQuery(ctx, last).text();
    case ListKind::BarazdaMind: return CareListQuery(CareKind::Barazda, ctx, last, QString()).text();
    case ListKind::BarazdaBarazda: return CareListQuery(CareKind::Barazda, ctx, last, DoneFilter()).text();
    case ListKind::Szures2Mind: return CareListQuery(CareKind::Szures2, ctx, last, QString()).text();
    case ListKind::Szures2Szures: return CareListQuery(CareKind::Szures2, ctx, last, DoneFilter()).text();
    }
    return QString();
}
