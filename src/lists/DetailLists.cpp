#include "lists/DetailLists.h"

#include "access/DatabaseError.h"
#include "data/settings/AdminSettings.h"
#include "data/uPontar_Adat.h"
#include "indicators/Indicators.h"

#include <QRegularExpression>
#include <QSet>

namespace {

const TReszletekTable CareColumns = {{QStringLiteral("taj1"), 100, QStringLiteral("TAJ szám")},
                                     {QStringLiteral("nev1"), 200, QStringLiteral("Név")},
                                     {QStringLiteral("tevekenyseg1"), 160, QStringLiteral("Tevékenység")},
                                     {QStringLiteral("datum1"), 110, QStringLiteral("Dátum")}};

// How a list's SQL is built from the blocks.
enum class ListBlock { Status, Teeth, Care, Miscoded, Missing };

struct KindRow
{
    ListKind kind;
    const char *name;
    int page;
    const char *radio;   // its radio button
    const char *caption; // the caption beside the radio that checks it
    int span;
    TUniQuery *TdmAdat::*slot;
    const TReszletekTable *columns; // a missing list's without the phone column
    ListBlock block;
    CareKind care = CareKind::Fogko; // of the Care and Missing blocks
    QString (*tail)() = nullptr;     // of the Teeth and Care blocks; none: the empty tail
};

} // namespace

const TReszletekTable Oszlopok_Indikator12_Osszesites = {
    {QStringLiteral("taj1"), 100, QStringLiteral("TAJ szám")},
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
const TReszletekTable Oszlopok_Szures_Hibas =
    CareColumns + TReszletekTable{{QStringLiteral("kod1"), 80, QStringLiteral("Kód")}};
const TReszletekTable Oszlopok_Hianyzik = {
    {QStringLiteral("taj1"), 100, QStringLiteral("TAJ szám")},
    {QStringLiteral("nev1"), 200, QStringLiteral("Név")},
    {QStringLiteral("eletkor1"), 70, QStringLiteral("Életkor"), Qt::AlignRight, Qt::AlignRight},
    {QStringLiteral("utolso1"), 150, QStringLiteral("Utolsó megjelenés")}};
const TReszletekTable Oszlopok_Hianyzik_Telefon =
    Oszlopok_Hianyzik + TReszletekTable{{QStringLiteral("telefon1"), 130, QStringLiteral("Telefon")}};

namespace {
const KindRow Kinds[] = {
    {ListKind::Indikator12_Osszesites, "Indikator12_Osszesites", 0, "rbIndikator12_Osszesites",
     "lIndikator12_OsszesitesCimke", indikator12Span(), &TdmAdat::UniQuery_Indikator12_Osszesites,
     &Oszlopok_Indikator12_Osszesites, ListBlock::Status},
    {ListKind::Indikator12_Mind, "Indikator12_Mind", 0, "rbIndikator12_Mind", "lIndikator12_MindCimke",
     indikator12Span(), &TdmAdat::UniQuery_Indikator12_Reszletes, &Oszlopok_Indikator12_Reszletes,
     ListBlock::Teeth},
    {ListKind::Indikator12_Gyoker, "Indikator12_Gyoker", 0, "rbIndikator12_Gyoker",
     "lIndikator12_GyokerCimke2", indikator12Span(), &TdmAdat::UniQuery_Indikator12_Reszletes,
     &Oszlopok_Indikator12_Reszletes, ListBlock::Teeth, CareKind::Fogko, rootCanalTail},
    {ListKind::Indikator12_Huzas, "Indikator12_Huzas", 0, "rbIndikator12_Huzas", "lIndikator12_HuzasCimke2",
     indikator12Span(), &TdmAdat::UniQuery_Indikator12_Reszletes, &Oszlopok_Indikator12_Reszletes,
     ListBlock::Teeth, CareKind::Fogko, extractionTail},
    {ListKind::FogkoMind, "FogkoMind", 1, "rbFogkoMind", "lFogkoMindCimke", 6,
     &TdmAdat::UniQuery_Fogko_Reszletes, &Oszlopok_Fogko_Reszletes, ListBlock::Care, CareKind::Fogko},
    {ListKind::FogkoFogko, "FogkoFogko", 1, "rbFogkoFogko", "lFogkoFogkoCimke", 6,
     &TdmAdat::UniQuery_Fogko_Reszletes, &Oszlopok_Fogko_Reszletes, ListBlock::Care, CareKind::Fogko,
     DoneFilter},
    {ListKind::SzuresMind, "SzuresMind", 2, "rbSzuresMind", "lSzuresMindCimke", 12,
     &TdmAdat::UniQuery_Szures_Reszletes, &Oszlopok_Szures_Reszletes, ListBlock::Care, CareKind::Szures},
    {ListKind::SzuresSzures, "SzuresSzures", 2, "rbSzuresSzures", "lSzuresSzuresCimke", 12,
     &TdmAdat::UniQuery_Szures_Reszletes, &Oszlopok_Szures_Reszletes, ListBlock::Care, CareKind::Szures,
     DoneFilter},
    {ListKind::SzuresHibas, "SzuresHibas", 2, "rbSzuresHibas", "lSzuresHibasCimke", 12,
     &TdmAdat::UniQuery_Szures_Reszletes, &Oszlopok_Szures_Hibas, ListBlock::Miscoded},
    {ListKind::BarazdaMind, "BarazdaMind", 3, "rbBarazdaMind", "lBarazdaMindCimke", 12,
     &TdmAdat::UniQuery_Barazda_Reszletes, &Oszlopok_Barazda_Reszletes, ListBlock::Care, CareKind::Barazda},
    {ListKind::BarazdaBarazda, "BarazdaBarazda", 3, "rbBarazdaBarazda", "lBarazdaBarazdaCimke", 12,
     &TdmAdat::UniQuery_Barazda_Reszletes, &Oszlopok_Barazda_Reszletes, ListBlock::Care, CareKind::Barazda,
     DoneFilter},
    {ListKind::Szures2Mind, "Szures2Mind", 4, "rbSzures2Mind", "lSzures2MindCimke", 6,
     &TdmAdat::UniQuery_Szures2_Reszletes, &Oszlopok_Szures2_Reszletes, ListBlock::Care, CareKind::Szures2},
    {ListKind::Szures2Szures, "Szures2Szures", 4, "rbSzures2Szures", "lSzures2SzuresCimke", 6,
     &TdmAdat::UniQuery_Szures2_Reszletes, &Oszlopok_Szures2_Reszletes, ListBlock::Care, CareKind::Szures2,
     DoneFilter},
    {ListKind::FogkoHianyzik, "FogkoHianyzik", 1, "rbFogkoHianyzik", "lFogkoHianyzikCimke", 6,
     &TdmAdat::UniQuery_Fogko_Reszletes, &Oszlopok_Hianyzik, ListBlock::Missing, CareKind::Fogko},
    {ListKind::SzuresHianyzik, "SzuresHianyzik", 2, "rbSzuresHianyzik", "lSzuresHianyzikCimke", 12,
     &TdmAdat::UniQuery_Szures_Reszletes, &Oszlopok_Hianyzik, ListBlock::Missing, CareKind::Szures},
    {ListKind::BarazdaHianyzik, "BarazdaHianyzik", 3, "rbBarazdaHianyzik", "lBarazdaHianyzikCimke", 12,
     &TdmAdat::UniQuery_Barazda_Reszletes, &Oszlopok_Hianyzik, ListBlock::Missing, CareKind::Barazda},
    {ListKind::Szures2Hianyzik, "Szures2Hianyzik", 4, "rbSzures2Hianyzik", "lSzures2HianyzikCimke", 6,
     &TdmAdat::UniQuery_Szures2_Reszletes, &Oszlopok_Hianyzik, ListBlock::Missing, CareKind::Szures2},
};

const KindRow &rowOf(ListKind kind)
{
    for (const KindRow &r : Kinds)
        if (r.kind == kind)
            return r;
    return Kinds[0];
}
} // namespace

QString listKindName(ListKind kind)
{
    return QLatin1String(rowOf(kind).name);
}

bool listKindFromName(const QString &name, ListKind *kind)
{
    for (const KindRow &r : Kinds) {
        if (name == QLatin1String(r.name)) {
            *kind = r.kind;
            return true;
        }
    }
    return false;
}

const QVector<ListKind> &listKinds()
{
    static const QVector<ListKind> kinds = [] {
        QVector<ListKind> k;
        for (const KindRow &r : Kinds)
            k << r.kind;
        return k;
    }();
    return kinds;
}

int listPage(ListKind kind)
{
    return rowOf(kind).page;
}
int listSpan(ListKind kind)
{
    return rowOf(kind).span;
}
QString listRadioName(ListKind kind)
{
    return QLatin1String(rowOf(kind).radio);
}

QString listCaptionName(ListKind kind)
{
    return QLatin1String(rowOf(kind).caption);
}

int carePage(CareKind care)
{
    for (const KindRow &r : Kinds)
        if (r.block == ListBlock::Care && r.care == care)
            return r.page;
    return 0;
}

bool isStatusList(ListKind kind)
{
    return rowOf(kind).block == ListBlock::Status;
}

QString listName(ListKind kind)
{
    switch (kind) {
    case ListKind::Indikator12_Osszesites:
        return QStringLiteral("összesítés");
    case ListKind::Indikator12_Mind:
        return QStringLiteral("minden érintett fog");
    case ListKind::Indikator12_Gyoker:
        return QStringLiteral("gyökérkezelések");
    case ListKind::Indikator12_Huzas:
        return QStringLiteral("fogeltávolítások");
    case ListKind::FogkoFogko:
        return QStringLiteral("fogkő-eltávolítások");
    case ListKind::SzuresSzures:
    case ListKind::Szures2Szures:
        return QStringLiteral("szűrővizsgálatok");
    case ListKind::SzuresHibas:
        return QStringLiteral("hibás tételek (TA185)");
    case ListKind::BarazdaBarazda:
        return QStringLiteral("barázdazárások");
    case ListKind::FogkoHianyzik:
    case ListKind::SzuresHianyzik:
    case ListKind::BarazdaHianyzik:
    case ListKind::Szures2Hianyzik:
        return QStringLiteral("hiányzik");
    case ListKind::FogkoMind:
    case ListKind::SzuresMind:
    case ListKind::BarazdaMind:
    case ListKind::Szures2Mind:
        break;
    }
    return QStringLiteral("minden érintett páciens");
}

QString listTitle(ListKind kind, const QString &pageCaption)
{
    return pageCaption + QStringLiteral(" - ") + listName(kind);
}

int listPatientCount(const QueryResult &rows)
{
    const int taj = int(rows.columns.indexOf(QStringLiteral("taj1")));
    const int name = int(rows.columns.indexOf(QStringLiteral("nev1")));
    if (taj < 0)
        return rows.rows;
    QSet<QString> seen;
    seen.reserve(rows.rows);
    for (int r = 0; r < rows.rows; ++r) {
        QString key = rows.at(r, taj).toString().trimmed();
        // Without a TAJ number the name is all there is; kept apart from the numbers.
        if (key.isEmpty() && name >= 0)
            key = QLatin1Char('\n') + rows.at(r, name).toString().trimmed();
        seen.insert(key);
    }
    return int(seen.size());
}

QString listCountText(int rows, int patients)
{
    const QString text = QStringLiteral("%1 sor").arg(rows);
    if (patients < 0 || patients == rows)
        return text;
    return text + QStringLiteral(", %1 páciens").arg(patients);
}

bool isMissingList(ListKind kind)
{
    return rowOf(kind).block == ListBlock::Missing;
}

CareKind missingListCare(ListKind kind)
{
    return rowOf(kind).care;
}

QString listFileStem(ListKind kind, int year, int month)
{
    // "Szures2Hianyzik" reads "Szures2_hianyzik": the family, then the kind in lower case.
    QString name = listKindName(kind);
    static const QRegularExpression split(
        QStringLiteral("^(Indikator12|Fogko|Szures2|Szures|Barazda)_?(.*)$"));
    const QRegularExpressionMatch m = split.match(name);
    if (m.hasMatch())
        name = m.captured(1) + QLatin1Char('_') + m.captured(2).toLower();
    return QStringLiteral("%1_%2_%3")
        .arg(name)
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'));
}

QString missingListTitle(const TargetNeed &need80, const TargetNeed &need90)
{
    auto part = [](int percent, const TargetNeed &need, bool first) {
        if (need.reached)
            return QStringLiteral("%1% elérve").arg(percent);
        return first ? QStringLiteral("%1%-hoz még %2 kell").arg(percent).arg(need.withoutNew)
                     : QStringLiteral("%1%-hoz %2").arg(percent).arg(need.withoutNew);
    };
    if (need80.empty)
        return NoDataText + QStringLiteral(" (üres a célcsoport)");
    return part(80, need80, true) + QStringLiteral(", ") + part(90, need90, need80.reached);
}

bool isPlainColumnName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return plain.match(name).hasMatch();
}

PhoneColumn recallPhoneColumn(TUniQuery *probe)
{
    const QString name = AdminSettings::recallPhone().trimmed();
    if (name.isEmpty())
        return {};
    if (!isPlainColumnName(name))
        return {PhoneSetting::NotAPlainName, QString()};
    // The name is a plain identifier, so it may stand in the text as it is.
    probe->close();
    probe->sql = QStringLiteral("select b.%1 from betegtorzs b where b.azonosito = -1").arg(name);
    try {
        probe->open();
        probe->close();
    } catch (const DatabaseError &) {
        probe->close();
        return {PhoneSetting::NoSuchColumn, QString()};
    }
    return {PhoneSetting::Valid, name};
}

const TReszletekTable &listColumns(ListKind kind, bool withPhone)
{
    if (withPhone && isMissingList(kind))
        return Oszlopok_Hianyzik_Telefon;
    return *rowOf(kind).columns;
}

TUniQuery *listSlot(ListKind kind, TdmAdat *dm)
{
    return dm->*rowOf(kind).slot;
}

QString listPeriodText(ListKind kind, const Period &period)
{
    // The I03 and I04 lists hold the patients of the chosen month only (their
    // cares may be older); the span of the period is no month of theirs.
    if (listPage(kind) != 0)
        return period.LastMonth + QStringLiteral(" hónapban megjelent páciensek");
    if (fillingWindowSpansPeriod(period))
        return period.FirstMonth + QStringLiteral(" - ") + period.LastMonth +
               QStringLiteral(" időszakban betömött fogak");
    return period.FirstMonth + QStringLiteral(" hónapban betömött fogak");
}

QString listQuery(ListKind kind, const IndicatorContext &ctx, const Period &period,
                  const QString &screeningCodes, const QString &phoneColumn)
{
    const KindRow &r = rowOf(kind);
    const QString last = period.LastMonth;
    const QString tail = r.tail ? r.tail() : QString();
    switch (r.block) {
    case ListBlock::Status:
        return indikator12StatusListQuery(ctx, period).text();
    case ListBlock::Teeth:
        return indikator12ToothListQuery(ctx, period, tail).text();
    case ListBlock::Care:
        return CareListQuery(r.care, ctx, last, tail, screeningCodes).text();
    case ListBlock::Miscoded:
        return MiscodedScreeningQuery(ctx, last).text();
    case ListBlock::Missing:
        return missingListQuery(r.care, ctx, last, phoneColumn, screeningCodes).text();
    }
    return QString();
}
