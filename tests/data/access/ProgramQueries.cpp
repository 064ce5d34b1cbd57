/*
 * Builds SQL texts in Access dialect for care lists, the follow-up of fillings, last-treatment
 * lookups, patients, users and surgeries; nothing is executed here. Block functions return
 * subqueries as templates that are nested into larger ones. Fixed parts are set through numbered
 * places, while the remaining %s places wait for FormatSql. Its argument list is positional, so a
 * place added to or moved within a block needs the same change in the lists that serve it. Month
 * arguments must arrive already quoted, such as '2023.01.'.
 */
#include "ProgramQueries.h"

#include "uPontar_Global.h"

#include <QStringList>

namespace ProgramQueries {

namespace {

const QString AdultScreeningCodes = QStringLiteral(" 'TA184', 'TA186' ");

// Group type 1 also counts TA107. The list has no parentheses because RootCanalBlock supplies
// them.
QString RootCanalCodes(int groupType)
{
    return groupType == 1 ? QStringLiteral(" 'FA098', 'TA107', 'TA110' ") : QStringLiteral(" 'FA098', 'TA110' ");
}

// True is -1 in Access, so adding the comparison takes off a year while the birthday is still
// ahead. Born 2005.06.10 and seen 2023.03.01: the years differ by 18, the birthday has not come,
// 18 - 1 = 17, so the patient is under 18.
QString AgeAtVisit(bool adult)
{
    return QStringLiteral("DateDiff('yyyy', %s, %s) +(a.felvdatum < DateSerial(Year(%s), Month(%s), Day(%s)))")
           + (adult ? QStringLiteral(" >= 18") : QStringLiteral(" < 18"));
}

// The order follows the places in AgeAtVisit: birth and visit for DateDiff, then the visit's year
// with the month and day of birth.
QStringList AgeValues(int mode)
{
    const QString birth = DateExpr(QStringLiteral("b.szuldatum"), mode);
    const QString visit = DateExpr(QStringLiteral("a.felvdatum"), mode);
    return {birth, visit, visit, birth, birth};
}

// Despite the left join, a visit without a patient row drops out, because "not b.torolve" is Null
// for it. The places are surgery codes, month, then the five of AgeAtVisit.
QString TargetGroupBlock(bool adult)
{
    return QStringLiteral("select distinct a.betegid, a.taj, b.nev\n"
                          "from eset a\n"
                          "left join betegtorzs b on a.betegid = b.azonosito\n"
                          "where a.rendelokod in (%s) and a.terites <> '7S' and left(a.felvdatum, 8) = %s and\n"
                          "not b.torolve and ")
           + AgeAtVisit(adult);
}

// The strings are pasted into the SQL unchanged, so activity carries its own quotes and codes its
// own parentheses. days sets how far back a care may lie.
struct CareInstance
{
    QString activity, dateAlias, codes;
    int days;
    bool adult;
};

CareInstance instance(Care care)
{
    switch (care) {
    case Care::Fogko:
        return {QStringLiteral("'fogkő-eltávolítás'"), QStringLiteral("fogko_datum"),
                QStringLiteral("('TA111', 'TA112')"), 183, true};
    case Care::Barazda:
        return {QStringLiteral("'barázdazárás'"), QStringLiteral("fogko_datum"), QStringLiteral("('TA190')"), 366,
                false};
    case Care::Szures:
        // The codes here hold a %s, which gives the template one more place; CareListQuery
        // supplies the extra argument for this care.
        return {QStringLiteral("'szűrés'"), QStringLiteral("szures_datum"), QStringLiteral("(%s)"), 366, true};
    case Care::Szures2:
        return {QStringLiteral("'szűrés'"), QStringLiteral("szures_datum"), QStringLiteral("('TA185')"), 183,
                false};
    }
    return {};
}

// Pairs each visit of the month with cares of the same patient in the window before it. The start
// is exclusive: with 183 days and a visit on 2023.07.10, a care on 2023.01.08 is too early and one
// on 2023.01.09 counts. The last condition drops visits without a match.
QString CareWindowBlock(const CareInstance &c)
{
    return QStringLiteral("select distinct xa.betegid, xa.taj, %1 as tevekenyseg, xb.felvdatum as %2\n"
                          "from (\n"
                          "select a.esetid, a.betegid, a.taj, a.felvdatum, b.szuldatum\n"
                          "from eset a\n"
                          "left join betegtorzs b on a.betegid = b.azonosito\n"
                          "where a.rendelokod in (%s) and left(a.felvdatum, 8) = %s and ")
               .arg(c.activity, c.dateAlias)
           + AgeAtVisit(c.adult)
           + QStringLiteral("\n) xa\nleft join (\n"
                            "select a.esetid, a.betegid, a.taj, a.felvdatum, %1 as tevekenyseg from\n"
                            "eset a\n"
                            "left join vegzettbeav b on a.esetid = b.esetid\n"
                            "where b.beavkod in %2\n"
                            "and a.rendelokod in (%s)\n"
                            ") xb\n"
                            "on xa.betegid = xb.betegid and xb.felvdatum <= xa.felvdatum and "
                            "xb.felvdatum > dateadd('d', -%3, %s)\n"
                            "where xb.esetid is not null\n"
                            "order by xa.taj")
                 .arg(c.activity, c.codes)
                 .arg(c.days);
}

QString Quoted(const QString &s)
{
    return QuoteText(s);
}

// Gives the latest filling date per patient and tooth. Months compare correctly as text, since the
// first eight characters of a date like 2023.01.15. hold the year and the zero-padded month.
QString FillingBlock()
{
    return QStringLiteral(
        "select distinct ab.betegid , aa.taj , aa.nev , ac.fogszam as fog_tomes , max ( ab.felvdatum ) as "
        "datum_tomes\n"
        "from ( betegtorzs aa left join eset ab on aa.azonosito = ab.betegid ) "
        "left join vegzettbeav ac on ab.esetid = ac.esetid\n"
        "where aa.tajtip = '1' and ab.rendelokod in ( %s ) and left ( ab.felvdatum , 8 ) between %s and %s "
        "and ac.beavkod in ( 'TA100' , 'TA101' , 'TA102' , 'TA103' )\n"
        "group by ab.betegid , aa.taj , aa.nev , ac.fogszam\n"
        "order by aa.taj , aa.nev , ac.fogszam");
}

// Keeps all root canal dates, not one per tooth, because JaBlock has to find the first one after
// the filling.
QString RootCanalBlock()
{
    return QStringLiteral("select distinct bb.betegid , ba.taj , bc.fogszam as fog_gyoker , bb.felvdatum\n"
                          "from ( betegtorzs ba left join eset bb on ba.azonosito = bb.betegid ) "
                          "left join vegzettbeav bc on bb.esetid = bc.esetid\n"
                          "where ba.tajtip = '1' and bb.rendelokod in ( %s ) "
                          "and left ( bb.felvdatum , 8 ) between %s and %s and bc.beavkod in ( %s )\n"
                          "order by ba.taj , bc.fogszam");
}

// For a filling on 2023.01.10 and root canals on 2023.01.05, 2023.02.03 and 2023.04.01, min gives
// 2023.02.03, as the join admits only later dates. A tooth without one stays in the result with
// Null.
QString JaBlock()
{
    return QStringLiteral("select a.betegid , a.taj , a.nev , a.fog_tomes , a.datum_tomes , "
                          "min ( b.felvdatum ) as datum_gyoker\n"
                          "from ( ")
           + FillingBlock() + QStringLiteral(" ) a\nleft join ( ") + RootCanalBlock()
           + QStringLiteral(" ) b\non a.betegid = b.betegid and a.fog_tomes = b.fog_gyoker "
                            "and a.datum_tomes < b.felvdatum\n"
                            "group by a.betegid , a.taj , a.nev , a.fog_tomes , a.datum_tomes");
}

// Grouping leaves one extraction date per patient and tooth, so joining this block does not
// multiply the filled teeth that are counted later.
QString ExtractionBlock()
{
    return QStringLiteral(
        "select distinct cb.betegid , ca.taj , cc.fogszam as fog_huzas , min ( cb.felvdatum ) as datum_huzas\n"
        "from ( betegtorzs ca left join eset cb on ca.azonosito = cb.betegid ) "
        "left join vegzettbeav cc on cb.esetid = cc.esetid\n"
        "where ca.tajtip = '1' and cb.rendelokod in ( %s ) and left ( cb.felvdatum , 8 ) between %s and %s "
        "and cc.beavkod in ( 'TA130' , 'TB131' )\n"
        "group by cb.betegid , ca.taj , cc.fogszam\n"
        "order by ca.taj , cc.fogszam");
}

QString CohortTemplate()
{
    return QStringLiteral(
               "select ja.betegid , ja.taj , ja.nev , ja.fog_tomes , ja.datum_tomes , ja.datum_gyoker , "
               "c.datum_huzas\nfrom ( ")
           + JaBlock() + QStringLiteral(" ) ja\nleft join ( ") + ExtractionBlock()
           + QStringLiteral(" ) c\non ja.betegid = c.betegid and ja.fog_tomes = c.fog_huzas\n"
                            "order by ja.taj, ja.nev, ja.fog_tomes");
}

// Three values serve FillingBlock, four RootCanalBlock and three ExtractionBlock, in template
// order. Only the fillings have a month range of their own.
QStringList CohortArgs(const Context &ctx, const QString &fillFrom, const QString &fillTo, const QString &first,
                       const QString &last)
{
    return {ctx.groupCodeList, fillFrom, fillTo, ctx.groupCodeList, first, last, RootCanalCodes(ctx.groupType),
            ctx.groupCodeList, first,    last};
}

// Only the fillings of the first month count up to the cutover month.
QStringList PeriodArgs(const Context &ctx, const QString &first, const QString &last)
{
    // Both sides carry quotes, so the text comparison orders by year and month. With first
    // '2022.11.' and last '2023.01.', only fillings of 2022.11. count; with last '2023.02.', those
    // of the whole period do. Root canals and extractions run from first to last either way.
    const bool whole = last > QStringLiteral("'2023.01.'");
    return CohortArgs(ctx, first, whole ? last : first, first, last);
}

// Without group by, max returns one row, holding Null when nothing matches. Places inside
// extraCondition come after the surgery codes and taj, and codes must include its parentheses.
QString AdviceTemplate(const QString &alias, const QString &extraCondition, const QString &codes,
                       const QString &terites)
{
    return QStringLiteral(" select max(ab.felvdatum) as %1 from  (  \tbetegtorzs aa  left join  \teset ab on "
                          "aa.azonosito = ab.betegid  )  left join  \tvegzettbeav ac on ab.esetid = ac.esetid  "
                          "where ab.rendelokod in (%s) and aa.taj = %s%2  and ac.beavkod in %3%4")
        .arg(alias, extraCondition, codes, terites);
}

} // namespace

// Mode 0 cuts the text to ten characters, so 2023.01.15. loses its closing dot before datevalue;
// any other mode uses the bare column.
QString DateExpr(const QString &column, int mode)
{
    return mode == 0 ? QStringLiteral(" datevalue(left(") + column + QStringLiteral(", 10)) ") : column;
}

// As the tail of CareListQuery this keeps only patients with a care: for the others tevekenyseg is
// Null, and comparing Null with '' is not true.
QString DoneFilter()
{
    return QStringLiteral("where jb.tevekenyseg <> '' ");
}

QString CareListQuery(Care care, const Context &ctx, const QString &lastMonth, const QString &tail)
{
    const CareInstance c = instance(care);
    const QString tmpl =
        QStringLiteral("select ja.taj as taj1, ja.nev as nev1, iif(isnull(jb.tevekenyseg), '', "
                       "cstr(jb.tevekenyseg)) as tevekenyseg1,\nformat(jb.%1, 'yyyy.mm.dd.') as datum1 from\n(")
            .arg(c.dateAlias)
        + TargetGroupBlock(c.adult) + QStringLiteral(") ja\nleft join\n(") + CareWindowBlock(c)
        + QStringLiteral(") jb\non ja.betegid = jb.betegid\n%s\norder by ja.taj");
    // Seven values go to TargetGroupBlock and the same seven to the visits in CareWindowBlock; the
    // rest follow the care subquery, its date window and the tail.
    QStringList args;
    args << ctx.groupCodeList << lastMonth << AgeValues(ctx.dateFormatMode);
    args << ctx.groupCodeList << lastMonth << AgeValues(ctx.dateFormatMode);
    if (care == Care::Szures)
        args << AdultScreeningCodes;
    args << ctx.groupCodeList << DateExpr(QStringLiteral("xa.felvdatum"), ctx.dateFormatMode) << tail;
    return FormatSql(tmpl, args);
}

// Access has no count(distinct), so the inner select removes repeats first. A patient listed with
// two care dates counts once.
QString CareCountQuery(Care care, const Context &ctx, const QString &lastMonth, const QString &tail)
{
    return QStringLiteral("select count(*) from (select distinct taj1 from (")
           + CareListQuery(care, ctx, lastMonth, tail) + QStringLiteral("))");
}

// Finds adults with TA185, the code that instance() ties to screening under 18.
QString MiscodedScreeningQuery(const Context &ctx, const QString &lastMonth)
{
    const QString tmpl =
        QStringLiteral("select b.taj as taj1, b.nev as nev1, cstr('szűrés') as tevekenyseg1, "
                       "format(ja.felvdatum, 'yyyy.mm.dd.') as datum1\nfrom (\n"
                       "select *\nfrom eset a\nleft join betegtorzs b on a.betegid = b.azonosito\n"
                       "where a.rendelokod in (%s) and a.terites <> '7S' and left(a.felvdatum, 8) = %s and\n"
                       "not b.torolve and ")
        + AgeAtVisit(true)
        + QStringLiteral(
            "\n) ja\nleft join vegzettbeav c on ja.esetid = c.esetid\nwhere c.beavkod in ( 'TA185' )");
    QStringList args;
    args << ctx.groupCodeList << lastMonth << AgeValues(ctx.dateFormatMode);
    return FormatSql(tmpl, args);
}

// Counts rows, so a patient with two such visits in the month counts twice, unlike in
// CareCountQuery.
QString MiscodedScreeningCount(const Context &ctx, const QString &lastMonth)
{
    return QStringLiteral("select count(*) from (") + MiscodedScreeningQuery(ctx, lastMonth) + QStringLiteral(")");
}

// The caller sets the filling range, so the cutover rule of PeriodArgs does not apply.
QString FillingCohortQuery(const Context &ctx, const QString &fillFrom, const QString &fillTo,
                           const QString &firstMonth, const QString &lastMonth)
{
    return FormatSql(CohortTemplate(), CohortArgs(ctx, fillFrom, fillTo, firstMonth, lastMonth));
}

// count skips Null, so each patient adds filled teeth, those with a later root canal and those
// with an extraction. If no tooth was filled, the sums are Null, not 0.
QString Indikator12Summary(const Context &ctx, const QString &firstMonth, const QString &lastMonth)
{
    const QString tmpl =
        QStringLiteral("select sum(db_tomes) as tomes, sum(db_gyoker) as gyoker , sum(db_huzas) as huzas\nfrom (\n"
                       "select jb.betegid , jb.taj , jb.nev , count (jb.datum_tomes) as db_tomes, "
                       "count (jb.datum_gyoker ) as db_gyoker , count (jb.datum_huzas) as db_huzas\nfrom ( ")
        + CohortTemplate() + QStringLiteral(" ) jb\ngroup by jb.betegid, jb.taj , jb.nev\n)");
    return FormatSql(tmpl, PeriodArgs(ctx, firstMonth, lastMonth));
}

// Three filled teeth, one later root canal and no extraction give the status 3-1-0.
QString Indikator12StatusList(const Context &ctx, const QString &firstMonth, const QString &lastMonth)
{
    const QString tmpl =
        QStringLiteral("select jb.taj as taj1, jb.nev as nev1, cstr(count(jb.datum_tomes) & '-' & "
                       "count (jb.datum_gyoker ) & '-' & count (jb.datum_huzas)) as statusz1\nfrom (")
        + CohortTemplate()
        + QStringLiteral(") jb\ngroup by jb.betegid, jb.taj , jb.nev\norder by jb.taj , jb.nev");
    return FormatSql(tmpl, PeriodArgs(ctx, firstMonth, lastMonth));
}

// Repeats the join of CohortTemplate to make room for tail before order by. The first ten places
// keep their order, so PeriodArgs still fits and tail becomes the eleventh value.
QString Indikator12ToothList(const Context &ctx, const QString &firstMonth, const QString &lastMonth,
                             const QString &tail)
{
    const QString tmpl =
        QStringLiteral("select ja.taj as taj1, ja.nev as nev1, ja.fog_tomes as fog_tomes1, "
                       "left(ja.datum_tomes, 13) as datum_tomes1, left(ja.datum_gyoker, 13) as datum_gyoker1, "
                       "left(c.datum_huzas, 13) as datum_huzas1\nfrom (")
        + JaBlock() + QStringLiteral(") ja\nleft join (") + ExtractionBlock()
        + QStringLiteral(") c\non ja.betegid = c.betegid and ja.fog_tomes = c.fog_huzas\n%s\n"
                         "order by ja.taj, ja.nev, ja.fog_tomes");
    return FormatSql(tmpl, PeriodArgs(ctx, firstMonth, lastMonth) << tail);
}

QString LastTreatment(const Context &ctx, const QString &taj, const QString &tooth, const QString &codes)
{
    return FormatSql(
        AdviceTemplate(QStringLiteral("datum_tomes"), QStringLiteral(" and ac.fogszam = %s"), codes, QString()),
        {ctx.groupCodeList, Quoted(taj), Quoted(tooth)});
}

// The number becomes part of the column name: 14 tests fog14.
QString ToothStatusCount(const QString &taj, int column)
{
    return FormatSql(QStringLiteral("select count(*) from betegtorzs where taj = %s and fog%d = '1' "),
                     {Quoted(taj), QString::number(column)});
}

QString LastPrevention(const Context &ctx, const QString &taj, const QString &alias, const QString &codes)
{
    return FormatSql(AdviceTemplate(alias, QString(), codes, QStringLiteral(" and ab.terites not in ('7S')")),
                     {ctx.groupCodeList, Quoted(taj)});
}

// op enters the SQL unquoted, so it must be a comparison operator such as <=. felvdatum is
// compared as text, so date needs the same dotted form.
QString PregnancyCare(const Context &ctx, const QString &taj, const QString &op, const QString &date)
{
    return FormatSql(AdviceTemplate(QStringLiteral("datum_szures"), QStringLiteral(" and ab.felvdatum %s %s"),
                                    QStringLiteral("('TA184')"), QStringLiteral(" and ab.terites not in ('7S')")),
                     {ctx.groupCodeList, Quoted(taj), op, Quoted(date)});
}

// An unknown or deleted patient gives no row at all, which differs from a row with an empty name.
QString PatientName(const QString &taj)
{
    return FormatSql(QStringLiteral("select nev from betegtorzs where taj = %s and not torolve"), {Quoted(taj)});
}

QString PatientBirthDate(const QString &taj)
{
    return FormatSql(QStringLiteral("select szuldatum from betegtorzs where taj = %s and not torolve"),
                     {Quoted(taj)});
}

QString UserList()
{
    return QStringLiteral("select user from user where user <> 'admin' and not torolve order by user");
}

QString LoginCheck(const QString &user, const QString &password)
{
    return FormatSql(QStringLiteral("select count(*) from user where user = %s and pass = %s"),
                     {Quoted(user), Quoted(password)});
}

QString SurgeryCodes()
{
    return QStringLiteral("select kod from rendelo where not torolve order by kod");
}

} // namespace ProgramQueries
