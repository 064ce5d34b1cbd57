#include "details/DetailLists.h"

#include "access/DatabaseError.h"
#include "data/settings/AdminSettings.h"
#include "data/uPontar_Adat.h"

#include <QDate>
#include <QRegularExpression>

namespace {

// Four care lists copy this table below, so it has to stay above them: objects at file level are
// initialized in the order they are written.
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

// Rows are found by kind, not by position, so the enum's order does not matter. Names must be
// unique for listKindFromName and begin with a family known to listFileStem. The first row doubles
// as the fallback of rowOf.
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
    {ListKind::FogkoHianyzik, "FogkoHianyzik", 1, 6},
    {ListKind::SzuresHianyzik, "SzuresHianyzik", 2, 12},
    {ListKind::BarazdaHianyzik, "BarazdaHianyzik", 3, 12},
    {ListKind::Szures2Hianyzik, "Szures2Hianyzik", 4, 6},
};

const KindRow &rowOf(ListKind kind)
{
    for (const KindRow &r : Kinds)
        if (r.kind == kind)
            return r;
    // A kind without a row passes for the first one, with its name, page and span, so a new
    // ListKind needs a row above.
    return Kinds[0];
}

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
// The field names are the aliases missingListQuery gives its columns; renaming one means renaming
// the other.
const TReszletekTable Oszlopok_Hianyzik = {
    {QStringLiteral("taj1"), 100, QStringLiteral("TAJ szám")},
    {QStringLiteral("nev1"), 200, QStringLiteral("Név")},
    {QStringLiteral("eletkor1"), 70, QStringLiteral("Életkor"), Qt::AlignRight, Qt::AlignRight},
    {QStringLiteral("utolso1"), 150, QStringLiteral("Utolsó megjelenés")}};
// Built from the table above, which must stay ahead of it. The added field telefon1 exists in the
// SQL only when a phone column was passed to missingListQuery.
const TReszletekTable Oszlopok_Hianyzik_Telefon =
    Oszlopok_Hianyzik + TReszletekTable{{QStringLiteral("telefon1"), 130, QStringLiteral("Telefon")}};

QString listKindName(ListKind kind)
{
    return QLatin1String(rowOf(kind).name);
}

// The match is exact and case-sensitive. On failure *kind keeps its former value, so the result
// has to be tested before it is used.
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

int listPage(ListKind kind)
{
    return rowOf(kind).page;
}
int listSpan(ListKind kind)
{
    return rowOf(kind).span;
}
bool isStatusList(ListKind kind)
{
    return kind == ListKind::Indikator12_Osszesites;
}

// These kinds share their pages with the ordinary care lists, so the page alone cannot tell them
// apart.
bool isMissingList(ListKind kind)
{
    return kind == ListKind::FogkoHianyzik || kind == ListKind::SzuresHianyzik ||
           kind == ListKind::BarazdaHianyzik || kind == ListKind::Szures2Hianyzik;
}

CareKind missingListCare(ListKind kind)
{
    switch (kind) {
    case ListKind::SzuresHianyzik:
        return CareKind::Szures;
    case ListKind::BarazdaHianyzik:
        return CareKind::Barazda;
    case ListKind::Szures2Hianyzik:
        return CareKind::Szures2;
    // Kinds that are not missing lists also end here, so ask isMissingList first when the kind is
    // not known to be one.
    default:
        return CareKind::Fogko;
    }
}

// The inverse of missingListCare; a new care has to be added to both.
ListKind missingListOf(CareKind care)
{
    switch (care) {
    case CareKind::Szures:
        return ListKind::SzuresHianyzik;
    case CareKind::Barazda:
        return ListKind::BarazdaHianyzik;
    case CareKind::Szures2:
        return ListKind::Szures2Hianyzik;
    case CareKind::Fogko:
        break;
    }
    return ListKind::FogkoHianyzik;
}

QString listFileStem(ListKind kind, int year, int month)
{
    // "Szures2Hianyzik" reads "Szures2_hianyzik": the family, then the kind in lower case.
    QString name = listKindName(kind);
    // Szures2 must come before Szures in the alternatives, or "Szures2Mind" would split into
    // "Szures" and "2Mind". The optional underscore is swallowed, so "Indikator12_Osszesites" for
    // March 2024 gives "Indikator12_osszesites_2024_03" without a doubled one.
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
    // The first target not yet reached gets the full wording and a later one the short form. Needs
    // of 12 and 20 read "80%-hoz még 12 kell, 90%-hoz 20"; with 80% reached and 5 needed, it is
    // "80% elérve, 90%-hoz még 5 kell".
    auto part = [](int percent, const TargetNeed &need, bool first) {
        if (need.reached)
            return QStringLiteral("%1% elérve").arg(percent);
        return first ? QStringLiteral("%1%-hoz még %2 kell").arg(percent).arg(need.withoutNew)
                     : QStringLiteral("%1%-hoz %2").arg(percent).arg(need.withoutNew);
    };
    if (need80.empty)
        return QStringLiteral("nincs adat (a hónapban nincs páciens a célcsoportban)");
    return part(80, need80, true) + QStringLiteral(", ") + part(90, need90, need80.reached);
}

// Accepts 1 to 64 ASCII letters, digits and underscores, not starting with a digit. Accented
// letters, spaces and brackets are refused, so a column with such a name cannot be used.
bool isPlainColumnName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
    return plain.match(name).hasMatch();
}

// Tells apart an unset name, one that is not a plain identifier, and one the database does not
// accept. The probe slot's SQL and rows are overwritten, so do not pass a slot whose result is
// still shown.
PhoneColumn recallPhoneColumn(TUniQuery *probe)
{
    const QString name = AdminSettings::recallPhone().trimmed();
    if (name.isEmpty())
        return {};
    if (!isPlainColumnName(name))
        return {PhoneSetting::NotAPlainName, QString()};
    // The name is a plain identifier, so it may stand in the text as it is.
    probe->close();
    // The query is run just to see whether the column name resolves; its rows are never read.
    probe->sql = QStringLiteral("select b.%1 from betegtorzs b where b.azonosito = -1").arg(name);
    try {
        probe->open();
        probe->close();
    } catch (const DatabaseError &) {
        // Any DatabaseError counts as NoSuchColumn, including the one thrown when no connection is
        // open.
        probe->close();
        return {PhoneSetting::NoSuchColumn, QString()};
    }
    return {PhoneSetting::Valid, name};
}

const TReszletekTable &listColumns(ListKind kind, bool withPhone)
{
    // Tested before the page, because a missing list would otherwise get the care columns of the
    // page it shares. For other kinds withPhone has no effect.
    if (isMissingList(kind))
        return withPhone ? Oszlopok_Hianyzik_Telefon : Oszlopok_Hianyzik;
    switch (listPage(kind)) {
    case 0:
        return isStatusList(kind) ? Oszlopok_Indikator12_Osszesites : Oszlopok_Indikator12_Reszletes;
    case 1:
        return Oszlopok_Fogko_Reszletes;
    case 2:
        return Oszlopok_Szures_Reszletes;
    case 3:
        return Oszlopok_Barazda_Reszletes;
    default:
        return Oszlopok_Szures2_Reszletes;
    }
}

// A missing list has no slot of its own and uses that of its page, so opening FogkoHianyzik
// replaces the rows of FogkoMind. On page 0 the status list and the tooth lists have separate
// slots.
TUniQuery *listSlot(ListKind kind, TdmAdat *dm)
{
    switch (listPage(kind)) {
    case 0:
        return isStatusList(kind) ? dm->UniQuery_Indikator12_Osszesites : dm->UniQuery_Indikator12_Reszletes;
    case 1:
        return dm->UniQuery_Fogko_Reszletes;
    case 2:
        return dm->UniQuery_Szures_Reszletes;
    case 3:
        return dm->UniQuery_Barazda_Reszletes;
    default:
        return dm->UniQuery_Szures2_Reszletes;
    }
}

QString listPeriodText(ListKind kind, const Period &period)
{
    // The I03 and I04 lists hold the patients of the chosen month only (their
    // cares may be older); the span of the period is no month of theirs.
    if (listPage(kind) != 0)
        return period.LastMonth + QStringLiteral(" hónapban megjelent páciensek");
    // For the filling lists the wording follows the window the fillings are taken from: both ends
    // when it spans the period, otherwise the first month alone.
    if (fillingWindowSpansPeriod(period))
        return period.FirstMonth + QStringLiteral(" - ") + period.LastMonth +
               QStringLiteral(" időszakban betömött fogak");
    return period.FirstMonth + QStringLiteral(" hónapban betömött fogak");
}

// Starts from the target group of the last month and left joins the cares found in the care
// window; keeping rows where jb.betegid is null leaves the patients without such a care. Visits
// are left joined too, so finding none would not drop a patient. The phone column goes into the
// SQL as it stands, so it must be empty or a name that passed isPlainColumnName.
SqlText missingListQuery(CareKind kind, const IndicatorContext &ctx, const Period &period,
                         const QString &phoneColumn, const QString &screeningCodes)
{
    const CareInstance &c = careOf(kind);
    const QDate month =
        QDate::fromString(QString(period.LastMonth).remove(QLatin1Char('\'')), QStringLiteral("yyyy.MM."));
    // The parsed month starts on its first day, so a month later less one day is its end: 2024.02.
    // gives 2024.02.29, leap years included.
    const QDate lastDay = month.addMonths(1).addDays(-1);
    const QString day =
        QStringLiteral("DateSerial(%1, %2, %3)").arg(lastDay.year()).arg(lastDay.month()).arg(lastDay.day());
    const QString birth = DateExpr(QStringLiteral("b.szuldatum"), ctx.dateFormatMode);
    // As in the target group's age test: -1 while the birthday of that year is
    // still ahead of the last day, so a birthday on the day itself counts.
    SqlText s(QStringLiteral("select ja.taj as taj1, ja.nev as nev1,"));
    // DateDiff counts year boundaries, and a true comparison adds -1. Born 2010.05.20 with a last
    // day of 2024.03.31: 14 - 1 = 13; born 2010.03.31: 14 + 0 = 14. The three %s marks take the
    // birth date expression in turn, so their number must match the list.
    s << SqlText(
             QStringLiteral("DateDiff('yyyy', %s, ") + day + QStringLiteral(") + (") + day +
                 QStringLiteral(" < DateSerial(%1, Month(%s), Day(%s))) as eletkor1,").arg(lastDay.year()),
             {birth, birth, birth})
      << QStringLiteral("format(lv.utolso, 'yyyy.mm.dd.') as utolso1") +
             (phoneColumn.isEmpty() ? QString()
                                    : QStringLiteral(", b.") + phoneColumn + QStringLiteral(" as telefon1"))
      << QStringLiteral("from (((") << TargetGroupBlock(c.side, ctx, period.LastMonth)
      << QStringLiteral(") ja") << QStringLiteral("left join betegtorzs b on ja.betegid = b.azonosito)")
      << QStringLiteral("left join (") << CareWindowBlock(kind, ctx, period.LastMonth, screeningCodes)
      << QStringLiteral(") jb on ja.betegid = jb.betegid)")
      // Every patient of the target group came in this month, so the latest
      // visit up to its end is the latest of the month.
      << QStringLiteral("left join (select v.betegid, max(v.felvdatum) as utolso from eset v")
      << SqlText(QStringLiteral(
                     "where v.rendelokod in (%s) and left(v.felvdatum, 8) = %s group by v.betegid) lv"),
                 {ctx.groupCodeList, period.LastMonth})
      << QStringLiteral("on ja.betegid = lv.betegid") << QStringLiteral("where jb.betegid is null")
      << QStringLiteral("order by lv.utolso desc, ja.nev");
    return s;
}

QString listQuery(ListKind kind, const IndicatorContext &ctx, const Period &period,
                  const QString &screeningCodes, const QString &phoneColumn)
{
    // The care lists look at this last month, while the Indikator12 lists and the missing lists
    // receive the whole period.
    const QString last = period.LastMonth;
    switch (kind) {
    case ListKind::Indikator12_Osszesites:
        return indikator12StatusListQuery(ctx, period).text();
    case ListKind::Indikator12_Mind:
        // An empty tail or filter lists everyone; the narrower kinds pass a tail or DoneFilter to
        // the same builder, so both lists of a pair come from one query.
        return indikator12ToothListQuery(ctx, period, QString()).text();
    case ListKind::Indikator12_Gyoker:
        return indikator12ToothListQuery(ctx, period, rootCanalTail()).text();
    case ListKind::Indikator12_Huzas:
        return indikator12ToothListQuery(ctx, period, extractionTail()).text();
    case ListKind::FogkoMind:
        return CareListQuery(CareKind::Fogko, ctx, last, QString()).text();
    case ListKind::FogkoFogko:
        return CareListQuery(CareKind::Fogko, ctx, last, DoneFilter()).text();
    case ListKind::SzuresMind:
        return CareListQuery(CareKind::Szures, ctx, last, QString(), screeningCodes).text();
    case ListKind::SzuresSzures:
        return CareListQuery(CareKind::Szures, ctx, last, DoneFilter(), screeningCodes).text();
    case ListKind::SzuresHibas:
        return MiscodedScreeningQuery(ctx, last).text();
    case ListKind::BarazdaMind:
        return CareListQuery(CareKind::Barazda, ctx, last, QString()).text();
    case ListKind::BarazdaBarazda:
        return CareListQuery(CareKind::Barazda, ctx, last, DoneFilter()).text();
    case ListKind::Szures2Mind:
        return CareListQuery(CareKind::Szures2, ctx, last, QString()).text();
    case ListKind::Szures2Szures:
        return CareListQuery(CareKind::Szures2, ctx, last, DoneFilter()).text();
    case ListKind::FogkoHianyzik:
    case ListKind::SzuresHianyzik:
    case ListKind::BarazdaHianyzik:
    case ListKind::Szures2Hianyzik:
        return missingListQuery(missingListCare(kind), ctx, period, phoneColumn, screeningCodes).text();
    }
    // Reached only by a value outside the cases above. There is no default label, so a compiler
    // can warn when a new ListKind is left out.
    return QString();
}
