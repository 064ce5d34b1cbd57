#include "indicators/QueryBlocks.h"

#include "data/SqlText.h"

#include <QDate>
#include <algorithm>

// ---------------------------------------------------------------- SqlText

SqlText::SqlText(const QString &tmpl, const QStringList &args) : m_tmpl(tmpl), m_args(args) {}

// Template and arguments grow in step: "x %s" with 1, followed by "y %s" with 2, becomes two lines
// with the arguments 1, 2. A clause must therefore bring exactly as many arguments as it has
// placeholders. An empty template adds no line break.
SqlText &SqlText::operator<<(const SqlText &clause)
{
    if (!m_tmpl.isEmpty() && !clause.m_tmpl.isEmpty())
        m_tmpl += QLatin1Char('\n');
    m_tmpl += clause.m_tmpl;
    m_args += clause.m_args;
    return *this;
}

QString SqlText::text() const
{
    return formatSql(m_tmpl, m_args);
}

// ---------------------------------------------------------------- period

namespace {
// The quotes are part of the value, so it goes into the SQL as a literal. Its eight characters, as
// in 2024.03., are what left(felvdatum, 8) is compared with.
QString quotedMonth(const QDate &d)
{
    return QLatin1Char('\'') + d.toString(QStringLiteral("yyyy.MM.")) + QLatin1Char('\'');
}
} // namespace

Period periodRange(int year, int month, int span)
{
    const QDate d(year, month, 1);
    // The span includes the given month, hence 1 - span: 6 months ending in February 2024 start in
    // '2023.09.'. Starting from the first of the month keeps addMonths from having to shorten a
    // day.
    return {quotedMonth(d.addMonths(1 - span)), quotedMonth(d)};
}

// The last month whose fillings are still taken from a single month; see fillingWindowOf.
QString CutoverMonth()
{
    return QStringLiteral("'2023.01.'");
}

int indikator12Span()
{
    return 24;
}

QDate earliestVisitDay(int year, int month)
{
    const QDate first(year, month, 1);
    QDate earliest =
        QDate::fromString(periodRange(year, month, indikator12Span()).FirstMonth.remove(QLatin1Char('\'')),
                          QStringLiteral("yyyy.MM."));
    // A care counts later than the visit's day minus its days: the day
    // itself lies before every window.
    for (const CareKind kind : {CareKind::Fogko, CareKind::Barazda, CareKind::Szures, CareKind::Szures2})
        earliest = std::min(earliest, first.addDays(-careOf(kind).days));
    return earliest;
}

QDate latestVisitDay(int year, int month)
{
    const QDate last =
        QDate::fromString(periodRange(year, month, indikator12Span()).LastMonth.remove(QLatin1Char('\'')),
                          QStringLiteral("yyyy.MM."));
    return last.addMonths(1).addDays(-1);
}

bool fillingWindowSpansPeriod(const Period &period)
{
    // Comparing texts gives calendar order because year and month have fixed width and both sides
    // carry the same quotes. '2023.01.' itself gives false, '2023.02.' is the first to give true.
    return period.LastMonth > CutoverMonth();
}

FillingWindow fillingWindowOf(const Period &period)
{
    // With a 24-month period, '2023.02.' takes fillings from '2021.03.' to '2023.02.', whereas
    // '2023.01.' takes only those of '2021.02.'. Root canals and extractions are searched in the
    // whole period in both cases.
    if (fillingWindowSpansPeriod(period))
        return {period.FirstMonth, period.LastMonth};
    return {period.FirstMonth, period.FirstMonth};
}

// ---------------------------------------------------------------- context

QStringList IndicatorContext::surgeryCodes() const
{
    return groupCodes.isEmpty() ? QStringList{QString()} : groupCodes;
}

QString IndicatorContext::groupCodeList() const
{
    return quotedList(surgeryCodes(), QStringLiteral(","));
}

// ---------------------------------------------------------------- rules

QStringList fillingCodeSet()
{
    return {QStringLiteral("TA100"), QStringLiteral("TA101"), QStringLiteral("TA102"),
            QStringLiteral("TA103")};
}
QStringList extractionCodeSet()
{
    return {QStringLiteral("TA130"), QStringLiteral("TB131")};
}
QStringList rootCanalCodeSet(int groupType)
{
    if (groupType == 1)
        return {QStringLiteral("FA098"), QStringLiteral("TA107"), QStringLiteral("TA110")};
    return {QStringLiteral("FA098"), QStringLiteral("TA110")};
}
QStringList tartarRemovalCodeSet()
{
    return {QStringLiteral("TA111"), QStringLiteral("TA112")};
}
QStringList fissureSealingCodeSet()
{
    return {QStringLiteral("TA190")};
}
QStringList adultScreeningCodeSet()
{
    return {QStringLiteral("TA184"), QStringLiteral("TA186")};
}
QStringList childScreeningCodeSet()
{
    return {QStringLiteral("TA185")};
}

QString cohortTajType()
{
    return QStringLiteral("1");
}
QString excludedPayment()
{
    return QStringLiteral("7S");
}

// ---------------------------------------------------------------- code sets

namespace {
QString inListText(const QStringList &codes)
{
    return quotedList(codes, QStringLiteral(", "));
}
} // namespace

QString FillingCodes()
{
    return inListText(fillingCodeSet());
}
QString ExtractionCodes()
{
    return inListText(extractionCodeSet());
}
QString TartarRemovalCodes()
{
    return inListText(tartarRemovalCodeSet());
}
QString FissureSealingCodes()
{
    return inListText(fissureSealingCodeSet());
}
QString pregnancyCareCodes()
{
    return QStringLiteral("'TA184'");
}
QString adultCheckUpCodes()
{
    return QStringLiteral("'TA186'");
}
QString AdultScreeningCodes()
{
    return QLatin1Char(' ') + inListText(adultScreeningCodeSet()) + QLatin1Char(' ');
}
QString ChildScreeningCodes()
{
    return inListText(childScreeningCodeSet());
}

QString RootCanalCodes(int groupType)
{
    return QLatin1Char(' ') + inListText(rootCanalCodeSet(groupType)) + QLatin1Char(' ');
}

// ---------------------------------------------------------------- expressions

QString DateExpr(const QString &column, int dateFormatMode)
{
    // In mode 0 the first ten characters, such as 2024.03.15, are converted to a date. In every
    // other mode the column goes into the SQL as it is.
    if (dateFormatMode == 0)
        return QStringLiteral(" datevalue(left(") + column + QStringLiteral(", 10)) ");
    return column;
}

SqlText AgeOnDay(const SqlText &day, const QString &dayText, const SqlText &year, int dateFormatMode)
{
    const QString birth = DateExpr(QStringLiteral("b.szuldatum"), dateFormatMode);
    // The comparison is -1 while that year's birthday is still ahead, which
    // turns DateDiff's difference of calendar years into the age on the day,
    // so a birthday on the day itself counts.
    return SqlText(QStringLiteral("DateDiff('yyyy', %s, ") + day.tmpl() + QStringLiteral(") +(") + dayText +
                       QStringLiteral(" < DateSerial(") + year.tmpl() +
                       QStringLiteral(", Month(%s), Day(%s)))"),
                   QStringList{birth} + day.args() + year.args() + QStringList{birth, birth});
}

SqlText AgeAtVisit(AgeSide side, int dateFormatMode)
{
    const QString visit = DateExpr(QStringLiteral("a.felvdatum"), dateFormatMode);
    // The visit left of the comparison stays the bare column whatever the date format.
    const SqlText age = AgeOnDay(SqlText(QStringLiteral("%s"), {visit}), QStringLiteral("a.felvdatum"),
                                 SqlText(QStringLiteral("Year(%s)"), {visit}), dateFormatMode);
    return SqlText(age.tmpl() + (side == AgeSide::Adult ? QStringLiteral(" >= 18") : QStringLiteral(" < 18")),
                   age.args());
}

namespace {
// The target group's conditions on a visit a of a patient b besides the
// surgery, the month and the age.
QString paymentCondition()
{
    return QStringLiteral("a.terites <> ") + QuoteText(excludedPayment());
}
QString notDeletedCondition()
{
    return QStringLiteral("not b.torolve");
}

// The group's visits of the month on one age side, the target group's
// conditions added: TargetGroupBlock's and MiscodedScreeningQuery's filter.
SqlText targetVisitsFilter(AgeSide side, const IndicatorContext &ctx, const QString &lastMonth)
{
    SqlText s(QStringLiteral("where a.rendelokod in (%s) and ") + paymentCondition() +
                  QStringLiteral(" and left(a.felvdatum, 8) = %s and"),
              {ctx.groupCodeList(), lastMonth});
    s << notDeletedCondition() + QStringLiteral(" and") << AgeAtVisit(side, ctx.dateFormatMode);
    return s;
}
} // namespace

SqlText TargetGroupBlock(AgeSide side, const IndicatorContext &ctx, const QString &lastMonth)
{
    SqlText s(QStringLiteral("select distinct a.betegid, a.taj, b.nev"));
    s << QStringLiteral("from eset a") << QStringLiteral("left join betegtorzs b on a.betegid = b.azonosito")
      << targetVisitsFilter(side, ctx, lastMonth);
    return s;
}

SqlText monthVisitsQuery(AgeSide side, const IndicatorContext &ctx, const QString &lastMonth)
{
    SqlText s(QStringLiteral("select a.esetid, a.betegid, a.taj, a.felvdatum, iif("));
    s << AgeAtVisit(side, ctx.dateFormatMode)
      << QStringLiteral(", 1, 0) as korcsoport, iif(") + paymentCondition() + QStringLiteral(" and ") +
             notDeletedCondition() + QStringLiteral(", 1, 0) as celcsoport")
      << QStringLiteral("from eset a") << QStringLiteral("left join betegtorzs b on a.betegid = b.azonosito")
      << SqlText(QStringLiteral("where a.rendelokod in (%s) and left(a.felvdatum, 8) = %s"),
                 {ctx.groupCodeList(), lastMonth});
    return s;
}

// ---------------------------------------------------------------- I03 and I04

const CareInstance &careOf(CareKind kind)
{
    static const CareInstance rows[] = {
        {CareKind::Fogko, QStringLiteral("Fogko"), QStringLiteral("'fogkő-eltávolítás'"),
         QStringLiteral("fogko_datum"), tartarRemovalCodeSet(), false, 183, AgeSide::Adult, 6},
        {CareKind::Barazda, QStringLiteral("Barazda"), QStringLiteral("'barázdazárás'"),
         QStringLiteral("fogko_datum"), fissureSealingCodeSet(), false, 366, AgeSide::Child, 12},
        {CareKind::Szures, QStringLiteral("Szures"), QStringLiteral("'szűrés'"),
         QStringLiteral("szures_datum"), adultScreeningCodeSet(), true, 366, AgeSide::Adult, 12},
        {CareKind::Szures2, QStringLiteral("Szures2"), QStringLiteral("'szűrés'"),
         QStringLiteral("szures_datum"), childScreeningCodeSet(), false, 183, AgeSide::Child, 6},
    };
    return rows[int(kind)];
}

QString careCodeList(const CareInstance &care)
{
    return care.codesFilledIn ? QStringLiteral("(%s)")
                              : QStringLiteral("(") + inListText(care.codes) + QStringLiteral(")");
}

SqlText CareWindowBlock(CareKind kind, const IndicatorContext &ctx, const QString &lastMonth,
                        const QString &screeningCodes)
{
    const CareInstance &c = careOf(kind);
    const QStringList codeArgs = c.codesFilledIn ? QStringList{screeningCodes} : QStringList{};

    SqlText visits(QStringLiteral("select a.esetid, a.betegid, a.taj, a.felvdatum, b.szuldatum"));
    visits << QStringLiteral("from eset a")
           << QStringLiteral("left join betegtorzs b on a.betegid = b.azonosito")
           << SqlText(QStringLiteral("where a.rendelokod in (%s) and left(a.felvdatum, 8) = %s and"),
                      {ctx.groupCodeList(), lastMonth})
           << AgeAtVisit(c.side, ctx.dateFormatMode);

    SqlText cares(QStringLiteral("select a.esetid, a.betegid, a.taj, a.felvdatum, ") + c.activity +
                  QStringLiteral(" as tevekenyseg from"));
    cares << QStringLiteral("eset a") << QStringLiteral("left join vegzettbeav b on a.esetid = b.esetid")
          << SqlText(QStringLiteral("where b.beavkod in ") + careCodeList(c), codeArgs)
          << SqlText(QStringLiteral("and a.rendelokod in (%s)"), {ctx.groupCodeList()});

    SqlText s(QStringLiteral("select distinct xa.betegid, xa.taj, ") + c.activity +
              QStringLiteral(" as tevekenyseg, ") + QStringLiteral("xb.felvdatum as ") + c.dateAlias);
    s << QStringLiteral("from (") << visits << QStringLiteral(") xa") << QStringLiteral("left join (")
      << cares << QStringLiteral(") xb")
      << SqlText(QStringLiteral("on xa.betegid = xb.betegid and xb.felvdatum <= xa.felvdatum and "
                                "xb.felvdatum > dateadd('d', -%1, %s)")
                     .arg(c.days),
                 {DateExpr(QStringLiteral("xa.felvdatum"), ctx.dateFormatMode)})
      << QStringLiteral("where xb.esetid is not null") << QStringLiteral("order by xa.taj");
    return s;
}

QString DoneFilter()
{
    // Patients without a care have a null here from the left join, and a comparison with null is
    // not true, so this keeps only those with a care.
    return QStringLiteral("where jb.tevekenyseg <> '' ");
}

SqlText CareListQuery(CareKind kind, const IndicatorContext &ctx, const QString &lastMonth,
                      const QString &tail, const QString &screeningCodes)
{
    const CareInstance &c = careOf(kind);
    // A patient without a care stays in the list with an empty activity, and one with several care
    // dates gets several rows. The tail lands right after the join condition, so it must be empty
    // or a complete where clause.
    SqlText s(QStringLiteral("select ja.taj as taj1, ja.nev as nev1, "
                             "iif(isnull(jb.tevekenyseg), '', cstr(jb.tevekenyseg)) as tevekenyseg1,"));
    s << QStringLiteral("format(jb.") + c.dateAlias + QStringLiteral(", 'yyyy.mm.dd.') as datum1 from")
      << QStringLiteral("(") << TargetGroupBlock(c.side, ctx, lastMonth) << QStringLiteral(") ja")
      << QStringLiteral("left join") << QStringLiteral("(")
      << CareWindowBlock(kind, ctx, lastMonth, screeningCodes) << QStringLiteral(") jb")
      << QStringLiteral("on ja.betegid = jb.betegid") << SqlText(QStringLiteral("%s"), {tail})
      << QStringLiteral("order by ja.taj");
    return s;
}

SqlText missingListQuery(CareKind kind, const IndicatorContext &ctx, const QString &lastMonth,
                         const QString &phoneColumn, const QString &screeningCodes)
{
    const CareInstance &c = careOf(kind);
    const QDate month =
        QDate::fromString(QString(lastMonth).remove(QLatin1Char('\'')), QStringLiteral("yyyy.MM."));
    const QDate lastDay = month.addMonths(1).addDays(-1);
    const QString day =
        QStringLiteral("DateSerial(%1, %2, %3)").arg(lastDay.year()).arg(lastDay.month()).arg(lastDay.day());
    const SqlText age = AgeOnDay(day, day, QString::number(lastDay.year()), ctx.dateFormatMode);
    SqlText s(QStringLiteral("select ja.taj as taj1, ja.nev as nev1,"));
    s << SqlText(age.tmpl() + QStringLiteral(" as eletkor1,"), age.args())
      << QStringLiteral("format(lv.utolso, 'yyyy.mm.dd.') as utolso1") +
             (phoneColumn.isEmpty() ? QString()
                                    : QStringLiteral(", b.") + phoneColumn + QStringLiteral(" as telefon1"))
      << QStringLiteral("from (((") << TargetGroupBlock(c.side, ctx, lastMonth) << QStringLiteral(") ja")
      << QStringLiteral("left join betegtorzs b on ja.betegid = b.azonosito)")
      << QStringLiteral("left join (") << CareWindowBlock(kind, ctx, lastMonth, screeningCodes)
      << QStringLiteral(") jb on ja.betegid = jb.betegid)")
      // Every patient of the target group came in this month, so the latest
      // visit up to its end is the latest of the month.
      << QStringLiteral("left join (select v.betegid, max(v.felvdatum) as utolso from eset v")
      << SqlText(QStringLiteral(
                     "where v.rendelokod in (%s) and left(v.felvdatum, 8) = %s group by v.betegid) lv"),
                 {ctx.groupCodeList(), lastMonth})
      << QStringLiteral("on ja.betegid = lv.betegid") << QStringLiteral("where jb.betegid is null")
      << QStringLiteral("order by lv.utolso desc, ja.nev");
    return s;
}

SqlText CareCountQuery(CareKind kind, const IndicatorContext &ctx, const QString &lastMonth,
                       const QString &tail)
{
    // Access SQL has no count(distinct), hence the inner select. It reduces the list to one row
    // per TAJ, so a patient with two cares in the window counts once.
    SqlText s(QStringLiteral("select count(*) from (select distinct taj1 from ("));
    s << CareListQuery(kind, ctx, lastMonth, tail) << QStringLiteral("))");
    return s;
}

// ---------------------------------------------------------------- I01–I02 cohort

namespace {
// The fillings of the filling window, one row per tooth with its last filling.
SqlText fillingBlock(const IndicatorContext &ctx, const FillingWindow &filling)
{
    SqlText s(QStringLiteral("select distinct"));
    s << QStringLiteral(
             "ab.betegid , aa.taj , aa.nev , ac.fogszam as fog_tomes , max ( ab.felvdatum ) as datum_tomes")
      << QStringLiteral("from ( betegtorzs aa left join eset ab on aa.azonosito = ab.betegid )")
      << QStringLiteral("left join vegzettbeav ac on ab.esetid = ac.esetid")
      << SqlText(QStringLiteral("where aa.tajtip = ") + QuoteText(cohortTajType()) +
                     QStringLiteral(" and ab.rendelokod in (%s)"),
                 {ctx.groupCodeList()})
      << SqlText(QStringLiteral("and left ( ab.felvdatum , 8 ) between %s and %s"),
                 {filling.from, filling.to})
      << QStringLiteral("and ac.beavkod in ( ") + FillingCodes() + QStringLiteral(" )")
      << QStringLiteral("group by ab.betegid , aa.taj , aa.nev , ac.fogszam")
      << QStringLiteral("order by aa.taj , aa.nev , ac.fogszam");
    return s;
}

SqlText rootCanalBlock(const IndicatorContext &ctx, const Period &period)
{
    SqlText s(QStringLiteral("select distinct"));
    s << QStringLiteral("bb.betegid , ba.taj , bc.fogszam as fog_gyoker , bb.felvdatum")
      << QStringLiteral("from ( betegtorzs ba left join eset bb on ba.azonosito = bb.betegid )")
      << QStringLiteral("left join vegzettbeav bc on bb.esetid = bc.esetid")
      << SqlText(QStringLiteral("where ba.tajtip = ") + QuoteText(cohortTajType()) +
                     QStringLiteral(" and bb.rendelokod in (%s)"),
                 {ctx.groupCodeList()})
      << SqlText(QStringLiteral("and left ( bb.felvdatum , 8 ) between %s and %s"),
                 {period.FirstMonth, period.LastMonth})
      << SqlText(QStringLiteral("and bc.beavkod in ( %s )"), {RootCanalCodes(ctx.groupType)})
      << QStringLiteral("order by ba.taj , bc.fogszam");
    return s;
}
} // namespace

SqlText filledTeethBlock(const IndicatorContext &ctx, const FillingWindow &filling, const Period &period)
{
    // The left join keeps teeth with no later root canal, with a null date. A last filling on
    // 2023.03.10 and root canals on 2023.02.01 and 2023.05.20 give 2023.05.20; the earlier one is
    // ignored. Grouping brings several later treatments back to one row, so the number of filled
    // teeth does not grow.
    SqlText s(QStringLiteral("select a.betegid , a.taj , a.nev , a.fog_tomes , a.datum_tomes , "
                             "min ( b.felvdatum ) as datum_gyoker"));
    s << QStringLiteral("from (") << fillingBlock(ctx, filling) << QStringLiteral(") a")
      << QStringLiteral("left join (") << rootCanalBlock(ctx, period) << QStringLiteral(") b")
      << QStringLiteral(
             "on a.betegid = b.betegid and a.fog_tomes = b.fog_gyoker and a.datum_tomes < b.felvdatum")
      << QStringLiteral("group by a.betegid , a.taj , a.nev , a.fog_tomes , a.datum_tomes");
    return s;
}

SqlText extractionBlock(const IndicatorContext &ctx, const Period &period)
{
    SqlText s(QStringLiteral("select distinct"));
    s << QStringLiteral("cb.betegid , ca.taj , cc.fogszam as fog_huzas , min ( cb.felvdatum ) as datum_huzas")
      << QStringLiteral("from ( betegtorzs ca left join eset cb on ca.azonosito = cb.betegid )")
      << QStringLiteral("left join vegzettbeav cc on cb.esetid = cc.esetid")
      << SqlText(QStringLiteral("where ca.tajtip = ") + QuoteText(cohortTajType()) +
                     QStringLiteral(" and cb.rendelokod in (%s)"),
                 {ctx.groupCodeList()})
      << SqlText(QStringLiteral("and left ( cb.felvdatum , 8 ) between %s and %s"),
                 {period.FirstMonth, period.LastMonth})
      << QStringLiteral("and cc.beavkod in ( ") + ExtractionCodes() + QStringLiteral(" )")
      << QStringLiteral("group by cb.betegid , ca.taj , cc.fogszam")
      << QStringLiteral("order by ca.taj , cc.fogszam");
    return s;
}

SqlText filledTeethJoin(const IndicatorContext &ctx, const FillingWindow &filling, const Period &period)
{
    // Begins at "from": the caller puts its select list in front and may add a where clause
    // behind, using ja for the filled tooth and c for its extraction.
    SqlText s(QStringLiteral("from ("));
    s << filledTeethBlock(ctx, filling, period) << QStringLiteral(") ja") << QStringLiteral("left join (")
      << extractionBlock(ctx, period) << QStringLiteral(") c")
      << QStringLiteral("on ja.betegid = c.betegid and ja.fog_tomes = c.fog_huzas");
    return s;
}

SqlText FillingCohortQuery(const IndicatorContext &ctx, const FillingWindow &filling, const Period &period)
{
    SqlText s(QStringLiteral("select ja.betegid , ja.taj , ja.nev , ja.fog_tomes , ja.datum_tomes , "
                             "ja.datum_gyoker , c.datum_huzas"));
    s << filledTeethJoin(ctx, filling, period) << QStringLiteral("order by ja.taj, ja.nev, ja.fog_tomes");
    return s;
}

SqlText indikator12Query(const IndicatorContext &ctx, const Period &period)
{
    // count(column) skips nulls, so counting the three dates gives each patient's filled,
    // root-canal treated and extracted teeth: three fillings of which one was treated later give
    // 3, 1, 0. The outer select adds up the patients and returns a single row, whose sums are null
    // when there is no filled tooth.
    SqlText s(QStringLiteral("select"));
    s << QStringLiteral("sum(db_tomes) as tomes, sum(db_gyoker) as gyoker , sum(db_huzas) as huzas")
      << QStringLiteral("from") << QStringLiteral("(") << QStringLiteral("select")
      << QStringLiteral("jb.betegid , jb.taj , jb.nev , count (jb.datum_tomes) as db_tomes, "
                        "count (jb.datum_gyoker ) as db_gyoker , count (jb.datum_huzas) as db_huzas")
      << QStringLiteral("from") << QStringLiteral("(")
      << FillingCohortQuery(ctx, fillingWindowOf(period), period) << QStringLiteral(")")
      << QStringLiteral("jb") << QStringLiteral("group by") << QStringLiteral("jb.betegid, jb.taj , jb.nev")
      << QStringLiteral(")");
    return s;
}

SqlText indikator12StatusListQuery(const IndicatorContext &ctx, const Period &period)
{
    // The same three counts per patient joined into one text, such as 3-1-0. Grouping by betegid
    // as well keeps two patient records apart even when name and TAJ agree.
    SqlText s(QStringLiteral("select"));
    s << QStringLiteral("jb.taj as taj1, jb.nev as nev1, cstr(count(jb.datum_tomes) & '-' & "
                        "count (jb.datum_gyoker ) & '-' & count (jb.datum_huzas)) as statusz1")
      << QStringLiteral("from (") << FillingCohortQuery(ctx, fillingWindowOf(period), period)
      << QStringLiteral(") jb") << QStringLiteral("group by") << QStringLiteral("jb.betegid, jb.taj , jb.nev")
      << QStringLiteral("order by") << QStringLiteral("jb.taj , jb.nev");
    return s;
}

SqlText indikator12ToothListQuery(const IndicatorContext &ctx, const Period &period, const QString &tail)
{
    SqlText s(QStringLiteral("select"));
    s << QStringLiteral(
             "ja.taj as taj1, ja.nev as nev1, ja.fog_tomes as fog_tomes1, "
             "left(ja.datum_tomes, 13) as datum_tomes1, left(ja.datum_gyoker, 13) as datum_gyoker1, "
             "left(c.datum_huzas, 13) as datum_huzas1")
      << filledTeethJoin(ctx, fillingWindowOf(period), period) << SqlText(QStringLiteral("%s"), {tail})
      << QStringLiteral("order by") << QStringLiteral("ja.taj, ja.nev, ja.fog_tomes");
    return s;
}

QString rootCanalTail()
{
    // Drops teeth whose date is null. This tail and the next one use the aliases of
    // filledTeethJoin, so they fit indikator12ToothListQuery and not the queries that wrap the
    // cohort as jb.
    return QStringLiteral("where ja.datum_gyoker <> '' ");
}
QString extractionTail()
{
    return QStringLiteral("where c.datum_huzas <> '' ");
}

// ---------------------------------------------------------------- mis-coded screenings

SqlText MiscodedScreeningQuery(const IndicatorContext &ctx, const QString &lastMonth)
{
    SqlText s(QStringLiteral("select"));
    s << QStringLiteral("b.taj as taj1, b.nev as nev1, cstr('szűrés') as tevekenyseg1,")
      << QStringLiteral("format(ja.felvdatum, 'yyyy.mm.dd.') as datum1, c.beavkod as kod1")
      << QStringLiteral("from (") << QStringLiteral("select *") << QStringLiteral("from eset a")
      << QStringLiteral("left join betegtorzs b on a.betegid = b.azonosito")
      << targetVisitsFilter(AgeSide::Adult, ctx, lastMonth) << QStringLiteral(") ja")
      << QStringLiteral("left join vegzettbeav c on ja.esetid = c.esetid")
      << QStringLiteral("where c.beavkod in ( ") + ChildScreeningCodes() + QStringLiteral(" )");
    return s;
}

SqlText miscodedScreeningCountQuery(const IndicatorContext &ctx, const QString &lastMonth)
{
    SqlText s(QStringLiteral("select count(*) from ("));
    s << MiscodedScreeningQuery(ctx, lastMonth) << QStringLiteral(")");
    return s;
}
