// The building blocks, the arithmetic and the texts of the indicator
// summaries: pure functions, no database.

#include "indicators/Figures.h"
#include "indicators/Indicators.h"
#include "indicators/QueryBlocks.h"

#include <QtTest>

// Compares the SQL texts, placeholder arguments, month arithmetic, percentages and label texts of
// the indicators with expected values written out by hand, so a changed blank or code shows up as
// a failure. Most checks come in pairs: Qt Test runs the slot ending in _data first to fill a
// table, then runs its partner once for each row. The two enums are registered as metatypes here
// because table columns travel as QVariant. The tests share only constants, so they can run in any
// order or singly.
Q_DECLARE_METATYPE(CareKind)
Q_DECLARE_METATYPE(AgeSide)

namespace {
// Both constants carry their own SQL quotes, because the query templates insert them as they are.
// The month keeps its closing dot: '2023.04.' has the eight characters that left(a.felvdatum, 8)
// cuts from a visit date.
const QString Codes = QStringLiteral("'01','02'");
const QString Month = QStringLiteral("'2023.04.'");

// In the expectations below group type 1 stands for adults and 2 for children. Date format mode 0
// wraps dates in datevalue, and mode 1 leaves the columns bare.
IndicatorContext Ctx(int groupType, int dateFormatMode)
{
    IndicatorContext c;
    c.groupCodeList = Codes;
    c.groupType = groupType;
    c.dateFormatMode = dateFormatMode;
    return c;
}

// What DateExpr gives in mode 0 for the birth date, the visit date and the visit date under the
// alias xa. The blanks at both ends belong to the value: the argument lists are compared exactly,
// without simplified().
const QString Birth0 = QStringLiteral(" datevalue(left(b.szuldatum, 10)) ");
const QString Visit0 = QStringLiteral(" datevalue(left(a.felvdatum, 10)) ");
const QString Xa0 = QStringLiteral(" datevalue(left(xa.felvdatum, 10)) ");

// The age rule's arguments in the order the text uses them: birth and visit for the difference in
// years, then the visit's year with the birth's month and day for the birthday. The visit column
// left of "<" is part of the template, so it is not among the five.
QStringList AgeArgs(const QString &birth, const QString &visit)
{
    return {birth, visit, visit, birth, birth};
}

// The tartar-removal care block of one group and month, clause by clause.
const QString FogkoWindow = QStringLiteral(
    "select distinct xa.betegid, xa.taj, 'fogkő-eltávolítás' as tevekenyseg, xb.felvdatum as fogko_datum "
    "from ( select a.esetid, a.betegid, a.taj, a.felvdatum, b.szuldatum from eset a "
    "left join betegtorzs b on a.betegid = b.azonosito "
    "where a.rendelokod in ('01','02') and left(a.felvdatum, 8) = '2023.04.' and "
    "DateDiff('yyyy', b.szuldatum, a.felvdatum) +"
    "(a.felvdatum < DateSerial(Year(a.felvdatum), Month(b.szuldatum), Day(b.szuldatum))) >= 18 ) xa "
    "left join ( select a.esetid, a.betegid, a.taj, a.felvdatum, 'fogkő-eltávolítás' as tevekenyseg from "
    "eset a left join vegzettbeav b on a.esetid = b.esetid where b.beavkod in ('TA111', 'TA112') "
    "and a.rendelokod in ('01','02') ) xb "
    "on xa.betegid = xb.betegid and xb.felvdatum <= xa.felvdatum and xb.felvdatum > dateadd('d', -183, "
    "xa.felvdatum) "
    "where xb.esetid is not null order by xa.taj");
} // namespace

// A _data slot is tied to its test by name alone. Rename both together, or the test runs without
// its table and its QFETCH calls fail.
class TestIndicatorBlocks : public QObject
{
    Q_OBJECT

private slots:
    void periodRanges_data();
    void periodRanges();
    void fillingWindow_data();
    void fillingWindow();
    void dateExpr_data();
    void dateExpr();
    void rootCanalCodes_data();
    void rootCanalCodes();
    void ageAtVisit_data();
    void ageAtVisit();
    void targetGroupBlock();
    void careWindowBlock_data();
    void careWindowBlock();
    void placeholders_data();
    void placeholders();
    void careListTails();
    void percent_data();
    void percent();
    void workedTargets_data();
    void workedTargets();
    void neededLabelTexts_data();
    void neededLabelTexts();
    void waitingLabelTexts();
    void miscodedHint();
};

// The span counts the last month too, so the first month lies span − 1 months back: 24 months
// ending in 2023.04. begin 23 months earlier, in 2021.05.
void TestIndicatorBlocks::periodRanges_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("span");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("2023 április, 24") << 2023 << 4 << 24 << "'2021.05.'"
                                      << "'2023.04.'";
    // From January the step back crosses two year ends: 23 months before 2023.01. is 2021.02., not
    // a month of 2022.
    QTest::newRow("2023 január, 24") << 2023 << 1 << 24 << "'2021.02.'"
                                     << "'2023.01.'";
    QTest::newRow("2023 február, 24") << 2023 << 2 << 24 << "'2021.03.'"
                                      << "'2023.02.'";
    // Five months back from March passes January, so the year has to drop by one while the month
    // becomes 10.
    QTest::newRow("2024 március, 6: across a year") << 2024 << 3 << 6 << "'2023.10.'"
                                                    << "'2024.03.'";
    QTest::newRow("2023 április, 6") << 2023 << 4 << 6 << "'2022.11.'"
                                     << "'2023.04.'";
    QTest::newRow("2024 január, 12") << 2024 << 1 << 12 << "'2023.02.'"
                                     << "'2024.01.'";
    // With a span of one month both ends are the same. December also shows that month 12 is not
    // carried over into the next year.
    QTest::newRow("span 1") << 2023 << 12 << 1 << "'2023.12.'"
                            << "'2023.12.'";
}

void TestIndicatorBlocks::periodRanges()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, span);
    QFETCH(QString, first);
    QFETCH(QString, last);
    const Period p = periodRange(year, month, span);
    QCOMPARE(p.FirstMonth, first);
    QCOMPARE(p.LastMonth, last);
}

// The rows stand on both sides of the cutover. A period ending in 2023.01. or earlier takes
// fillings from its first month only; one ending later takes them from the whole period.
void TestIndicatorBlocks::fillingWindow_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<bool>("spans");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // The cutover month itself still belongs to the narrow side, so the comparison has to be
    // strict: 2023.01. gives one month, 2023.02. gives all 24.
    QTest::newRow("2023 január: the first month only") << 2023 << 1 << false << "'2021.02.'"
                                                       << "'2021.02.'";
    QTest::newRow("2022 december") << 2022 << 12 << false << "'2021.01.'"
                                   << "'2021.01.'";
    QTest::newRow("2023 február: the whole span") << 2023 << 2 << true << "'2021.03.'"
                                                  << "'2023.02.'";
    QTest::newRow("2024 március") << 2024 << 3 << true << "'2022.04.'"
                                  << "'2024.03.'";
}

void TestIndicatorBlocks::fillingWindow()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(bool, spans);
    QFETCH(QString, from);
    QFETCH(QString, to);
    const Period p = periodRange(year, month, 24);
    // The rows were chosen around this month, so it is pinned as well. If it moves, they no longer
    // test the border.
    QCOMPARE(CutoverMonth(), QStringLiteral("'2023.01.'"));
    // The flag and the window are checked separately so that they cannot drift apart: false has to
    // go with equal ends, true with the ends of the period.
    QCOMPARE(fillingWindowSpansPeriod(p), spans);
    const FillingWindow w = fillingWindowOf(p);
    QCOMPARE(w.from, from);
    QCOMPARE(w.to, to);
}

void TestIndicatorBlocks::dateExpr_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    // Ten characters hold the date without its last dot or a time of day: '2024.04.05. 10:30' is
    // cut to '2024.04.05' before datevalue reads it.
    QTest::newRow("0: wrapped, one blank each side") << 0 << " datevalue(left(xa.felvdatum, 10)) ";
    QTest::newRow("1: unchanged") << 1 << "xa.felvdatum";
    // Only 0 asks for wrapping. An unknown mode behaves like 1 and is not an error.
    QTest::newRow("any other value: unchanged") << 7 << "xa.felvdatum";
}

void TestIndicatorBlocks::dateExpr()
{
    QFETCH(int, mode);
    QFETCH(QString, expected);
    QCOMPARE(DateExpr(QStringLiteral("xa.felvdatum"), mode), expected);
}

// TA107 counts for group type 1 alone. The blanks at both ends are part of the expected list.
void TestIndicatorBlocks::rootCanalCodes_data()
{
    QTest::addColumn<int>("groupType");
    QTest::addColumn<QString>("expected");
    QTest::newRow("adult") << 1 << " 'FA098', 'TA107', 'TA110' ";
    QTest::newRow("child") << 2 << " 'FA098', 'TA110' ";
    // A group type not yet set falls to the shorter list, the same one as for children.
    QTest::newRow("no type yet") << 0 << " 'FA098', 'TA110' ";
}

void TestIndicatorBlocks::rootCanalCodes()
{
    QFETCH(int, groupType);
    QFETCH(QString, expected);
    QCOMPARE(RootCanalCodes(groupType), expected);
    const Period p = periodRange(2023, 4, 24);
    // The list is also looked for in the finished cohort query, which proves that the query passes
    // its own group type on. The text is not simplified here, so the blanks of the list and those
    // of the template both have to be present.
    QVERIFY(FillingCohortQuery(Ctx(groupType, 0), fillingWindowOf(p), p)
                .text()
                .contains(QStringLiteral("bc.beavkod in ( ") + expected + QStringLiteral(" )")));
}

// In Access a true comparison is −1, so adding it takes off a year while the birthday is still to
// come. Born 2006.06.15. and seen 2024.06.14.: 18 − 1 = 17, a child; seen a day later: 18 + 0, an
// adult.
void TestIndicatorBlocks::ageAtVisit_data()
{
    QTest::addColumn<AgeSide>("side");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("expected");
    QTest::newRow("adult, as stored")
        << AgeSide::Adult << 1
        << "DateDiff('yyyy', b.szuldatum, a.felvdatum) +"
           "(a.felvdatum < DateSerial(Year(a.felvdatum), Month(b.szuldatum), Day(b.szuldatum))) >= 18";
    // The left operand of "<" stays the bare column.
    QTest::newRow("child, wrapped") << AgeSide::Child << 0
                                    << "DateDiff('yyyy', " + Birth0 + ", " + Visit0 +
                                           ") +(a.felvdatum < DateSerial(Year(" + Visit0 + "), Month(" +
                                           Birth0 + "), Day(" + Birth0 + "))) < 18";
}

void TestIndicatorBlocks::ageAtVisit()
{
    QFETCH(AgeSide, side);
    QFETCH(int, mode);
    QFETCH(QString, expected);
    const SqlText age = AgeAtVisit(side, mode);
    // AgeArgs rebuilds these five for the placeholder rows, so a change in their number or order
    // has to be made there too.
    QCOMPARE(age.args().size(), 5);
    QCOMPARE(age.text(), expected);
}

void TestIndicatorBlocks::targetGroupBlock()
{
    // simplified() folds line breaks and runs of blanks, so the layout of the block may change but
    // its words may not. The filters for '7S' and for deleted patients stand only here and not in
    // the care window block; the list starts from this block, so they still hold for the result.
    QCOMPARE(
        TargetGroupBlock(AgeSide::Adult, Ctx(1, 1), Month).text().simplified(),
        QStringLiteral("select distinct a.betegid, a.taj, b.nev from eset a "
                       "left join betegtorzs b on a.betegid = b.azonosito "
                       "where a.rendelokod in ('01','02') and a.terites <> '7S' and left(a.felvdatum, 8) = "
                       "'2023.04.' and not b.torolve and DateDiff('yyyy', b.szuldatum, a.felvdatum) +"
                       "(a.felvdatum < DateSerial(Year(a.felvdatum), Month(b.szuldatum), Day(b.szuldatum)))"
                       " >= 18"));
}

// Each row gives the five pieces in which a kind differs from the tartar-removal text. They
// replace literal substrings, so blanks inside the parentheses count.
void TestIndicatorBlocks::careWindowBlock_data()
{
    QTest::addColumn<CareKind>("kind");
    QTest::addColumn<QString>("activity");
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("days");
    QTest::addColumn<QString>("side");
    // The window is open at its far end: with −183 a care from the visit day up to 182 days before
    // it counts, and one exactly 183 days before does not. In the same way −366 reaches back 365
    // days.
    QTest::newRow("Fogko") << CareKind::Fogko << "'fogkő-eltávolítás'"
                           << "fogko_datum"
                           << "('TA111', 'TA112')"
                           << "-183"
                           << ">= 18";
    // The date column is called fogko_datum for this kind too, so here the alias replacement
    // changes nothing.
    QTest::newRow("Barazda") << CareKind::Barazda << "'barázdazárás'"
                             << "fogko_datum"
                             << "('TA190')"
                             << "-366"
                             << "< 18";
    // The blanks inside these parentheses come with the codes being passed as an argument. This is
    // why this kind has 18 placeholders and the others 17.
    QTest::newRow("Szures") << CareKind::Szures << "'szűrés'"
                            << "szures_datum"
                            << "( 'TA184', 'TA186' )"
                            << "-366"
                            << ">= 18";
    QTest::newRow("Szures2") << CareKind::Szures2 << "'szűrés'"
                             << "szures_datum"
                             << "('TA185')"
                             << "-183"
                             << "< 18";
}

// The four instances differ from the tartar-removal block only by their row.
void TestIndicatorBlocks::careWindowBlock()
{
    QFETCH(CareKind, kind);
    QFETCH(QString, activity);
    QFETCH(QString, alias);
    QFETCH(QString, codes);
    QFETCH(QString, days);
    QFETCH(QString, side);
    // replace() changes every occurrence, which is needed because the activity stands twice in the
    // text. The replacements run one after another, so no inserted value may contain a piece that
    // a later step looks for.
    QString expected = FogkoWindow;
    expected.replace(QStringLiteral("'fogkő-eltávolítás'"), activity)
        .replace(QStringLiteral("fogko_datum"), alias)
        .replace(QStringLiteral("('TA111', 'TA112')"), codes)
        .replace(QStringLiteral("-183"), days)
        .replace(QStringLiteral(">= 18"), side);
    // The context is of the adult type in every row, yet two rows expect "< 18": the side of the
    // age rule comes from the kind, not from the group type.
    QCOMPARE(CareWindowBlock(kind, Ctx(1, 1), Month).text().simplified(), expected);
}

// The queries are built here, and the test slot only compares their parts. The number in a row's
// name is the count of arguments expected.
void TestIndicatorBlocks::placeholders_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("tmpl");

    const IndicatorContext c = Ctx(1, 0);
    const QStringList age = AgeArgs(Birth0, Visit0);
    // One visit block takes seven arguments: the surgery codes, the month and the five of the age
    // rule.
    const QStringList block = QStringList{Codes, Month} + age;
    auto add = [](const char *name, const SqlText &sql, const QStringList &expected) {
        QTest::newRow(name) << sql.args() << expected << sql.tmpl();
    };
    // Two visit blocks, for the target group and for the care window, make 14. The window's
    // surgery codes, its date expression and the tail make 17. An empty tail still takes its
    // place.
    add("CareListQuery Fogko: 17", CareListQuery(CareKind::Fogko, c, Month, QString()),
        block + block + QStringList{Codes, Xa0, QString()});
    add("CareListQuery Barazda: 17", CareListQuery(CareKind::Barazda, c, Month, DoneFilter()),
        block + block + QStringList{Codes, Xa0, DoneFilter()});
    // The screening codes come before the surgery codes because the text names the care codes
    // first. Swapped, the query would remain valid SQL but look for surgeries among the care
    // codes.
    add("CareListQuery Szures: 18", CareListQuery(CareKind::Szures, c, Month, QString()),
        block + block + QStringList{AdultScreeningCodes(), Codes, Xa0, QString()});
    add("CareListQuery Szures2: 17", CareListQuery(CareKind::Szures2, c, Month, QString()),
        block + block + QStringList{Codes, Xa0, QString()});
    // The count is wrapped around the list query and adds no placeholder of its own, so the
    // arguments are those of the list.
    add("CareCountQuery Szures: 18", CareCountQuery(CareKind::Szures, c, Month, DoneFilter()),
        block + block + QStringList{AdultScreeningCodes(), Codes, Xa0, DoneFilter()});

    // January is the telling month: the first part gets 2021.02. at both ends, while the two later
    // parts still run to 2023.01.
    const Period jan = periodRange(2023, 1, 24);
    const QStringList tenJan = {Codes,        "'2021.02.'",      "'2021.02.'", Codes,        "'2021.02.'",
                                "'2023.01.'", RootCanalCodes(1), Codes,        "'2021.02.'", "'2023.01.'"};
    add("FillingCohortQuery 2023 január: 10", FillingCohortQuery(c, fillingWindowOf(jan), jan), tenJan);
    add("I01-I02 summary 2023 január: 10", indikator12Query(c, jan), tenJan);
    // Here the filling window equals the period, so all three parts carry the same two months. A
    // mix-up of window and period would show only in the January rows.
    const Period apr = periodRange(2023, 4, 24);
    const QStringList tenApr = {Codes,        "'2021.05.'",      "'2023.04.'", Codes,        "'2021.05.'",
                                "'2023.04.'", RootCanalCodes(1), Codes,        "'2021.05.'", "'2023.04.'"};
    add("I01-I02 summary 2023 április: 10", indikator12Query(c, apr), tenApr);
    add("I01-I02 status list: 10", indikator12StatusListQuery(c, apr), tenApr);
    // The tail is the last argument, after the ten of the cohort, so the order of the first ten
    // does not depend on it.
    add("I01-I02 tooth list: 10 and the tail", indikator12ToothListQuery(c, apr, rootCanalTail()),
        tenApr + QStringList{rootCanalTail()});
    add("MiscodedScreeningQuery: 7", MiscodedScreeningQuery(c, Month), block);
    add("mis-coded count: 7", miscodedScreeningCountQuery(c, Month), block);
}

void TestIndicatorBlocks::placeholders()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);
    QFETCH(QString, tmpl);
    QCOMPARE(args, expected);
    // Counting the marks in the template catches a %s added or dropped there, which the comparison
    // of the arguments alone would miss.
    QCOMPARE(int(tmpl.count(QLatin1String("%s"))), int(expected.size()));
}

void TestIndicatorBlocks::careListTails()
{
    const IndicatorContext c = Ctx(2, 1);
    // The closing blank lets "order by" follow directly. A patient without a care has a null
    // activity after the left join, and null <> '' is not true, so the filter keeps only patients
    // with a care.
    QCOMPARE(DoneFilter(), QStringLiteral("where jb.tevekenyseg <> '' "));
    const QString all = CareListQuery(CareKind::Szures2, c, Month, QString()).text().simplified();
    const QString done = CareListQuery(CareKind::Szures2, c, Month, DoneFilter()).text().simplified();
    QVERIFY(all.startsWith(
        QStringLiteral("select ja.taj as taj1, ja.nev as nev1, iif(isnull(jb.tevekenyseg), '', "
                       "cstr(jb.tevekenyseg)) as tevekenyseg1, "
                       "format(jb.szures_datum, 'yyyy.mm.dd.') as datum1 from ( select distinct")));
    QVERIFY(all.endsWith(QStringLiteral(") jb on ja.betegid = jb.betegid order by ja.taj")));
    QVERIFY(done.endsWith(
        QStringLiteral(") jb on ja.betegid = jb.betegid where jb.tevekenyseg <> '' order by ja.taj")));
    // The list is embedded whole, and distinct on the TAJ makes a patient with several cares count
    // once. Rows without a TAJ fold into a single null row, which count(*) still counts.
    const QString count = CareCountQuery(CareKind::Szures2, c, Month, QString()).text().simplified();
    QCOMPARE(count, QStringLiteral("select count(*) from (select distinct taj1 from ( ") + all +
                        QStringLiteral(" ))"));
}

// Two roundings are at work: the text takes halves upwards at the second decimal, while the bar
// takes halves to the even whole number.
void TestIndicatorBlocks::percent_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<int>("whole");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bar");
    // An empty whole gives zero for both and no division takes place.
    QTest::newRow("N = 0") << 0 << 0 << "0,00" << 0;
    QTest::newRow("1 of 3") << 1 << 3 << "33,33" << 33;
    QTest::newRow("0 of 3") << 0 << 3 << "0,00" << 0;
    QTest::newRow("2 of 3") << 2 << 3 << "66,67" << 67;
    QTest::newRow("all") << 3 << 3 << "100,00" << 100;
    // 12.5 lies halfway between 12 and 13 and goes to the even 12; in the next row 37.5 goes up to
    // the even 38.
    QTest::newRow("12.5: bar to even 12") << 1 << 8 << "12,50" << 12;
    QTest::newRow("37.5: bar to even 38") << 3 << 8 << "37,50" << 38;
    // 1 of 32 is 3.125 %. Rounding to even would give 3,12 here, so this row tells the two rules
    // apart for the text.
    QTest::newRow("3.125 goes up") << 1 << 32 << "3,13" << 3;
    QTest::newRow("0.625 goes up") << 1 << 160 << "0,63" << 1;
    // A share above zero can therefore have a bar of zero.
    QTest::newRow("0.5: bar to even 0") << 1 << 200 << "0,50" << 0;
    QTest::newRow("1.5: bar to even 2") << 3 << 200 << "1,50" << 2;
    QTest::newRow("80 %") << 4 << 5 << "80,00" << 80;
}

void TestIndicatorBlocks::percent()
{
    QFETCH(int, part);
    QFETCH(int, whole);
    QFETCH(QString, text);
    QFETCH(int, bar);
    QCOMPARE(percentText(part, whole), text);
    QCOMPARE(percentBar(part, whole), bar);
}

// Without new cares the need is N·t rounded up, less D. With new ones N grows as well, which works
// out as 4N − 5D at 80 % and 9N − 10D at 90 %. For N = 3, D = 1 at 80 %: 2.4 rounds up to 3, less
// 1 is 2; 12 − 5 is 7, and 8 of 10 is 80 %.
void TestIndicatorBlocks::workedTargets_data()
{
    // W / i per target; "reached" is 0 / 0 with the reached texts, "empty" the
    // empty cells of a month without a target group.
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QString>("cell80");
    QTest::addColumn<QString>("cell90");
    const auto row = [](const char *name, int n, int d, const char *percent, const char *c80,
                        const char *c90) {
        QTest::newRow(name) << n << d << QString::fromUtf8(percent) << QString::fromUtf8(c80)
                            << QString::fromUtf8(c90);
    };
    row("N = 0: nothing to measure", 0, 0, "0,00", "empty", "empty");
    row("1 0", 1, 0, "0,00", "1 / 4", "1 / 9");
    row("3 1: N·t not whole", 3, 1, "33,33", "2 / 7", "2 / 17");
    row("7 5: N·t not whole, just under 80 %", 7, 5, "71,43", "1 / 3", "2 / 13");
    row("7 6: 85,71 %", 7, 6, "85,71", "reached", "1 / 3");
    row("5 3: N·t whole, just under", 5, 3, "60,00", "1 / 5", "2 / 15");
    // Standing exactly on the target counts as reached. At 90 % the same month still lacks one:
    // 4.5 rounds up to 5.
    row("5 4: exactly 80 %", 5, 4, "80,00", "reached", "1 / 5");
    row("10 5: N·t whole, k − D odd", 10, 5, "50,00", "3 / 15", "4 / 40");
    row("10 6: N·t whole, k − D even", 10, 6, "60,00", "2 / 10", "3 / 30");
    row("10 8: exactly 80 %", 10, 8, "80,00", "reached", "1 / 10");
    row("10 9: exactly 90 %", 10, 9, "90,00", "reached", "reached");
    row("10 10", 10, 10, "100,00", "reached", "reached");
    row("20 17", 20, 17, "85,00", "reached", "1 / 10");
    // 35 · 0.8 is exactly 28, so one care is missing here and none in the next row. An error of a
    // hair in the product would shift both results.
    row("35 27: one care short of 80 %", 35, 27, "77,14", "1 / 5", "5 / 45");
    row("35 28: exactly 80 %", 35, 28, "80,00", "reached", "4 / 35");
    // Large needs are given in full: 4 · 3000 is 12000.
    row("3000 0: no cap", 3000, 0, "0,00", "2400 / 12000", "2700 / 27000");
    row("2504 1: over 10 000 new", 2504, 1, "0,04", "2003 / 10011", "2253 / 22526");
}

void TestIndicatorBlocks::workedTargets()
{
    QFETCH(int, n);
    QFETCH(int, d);
    QFETCH(QString, percent);
    QFETCH(QString, cell80);
    QFETCH(QString, cell90);
    QCOMPARE(percentText(d, n), percent);
    // The two functions differ only for an empty month: percentText gives "0,00", shownPercent an
    // empty string.
    QCOMPARE(shownPercent(d, n), n == 0 ? QString() : percent);
    const QList<QPair<int, QString>> targets = {{80, cell80}, {90, cell90}};
    for (const auto &[target, cell] : targets) {
        // The need depends on the numbers alone. The kind enters only through the labels, so one
        // kind is enough for checking the cells.
        const TargetNeed need = neededForTarget(n, d, target);
        const NeededTexts texts = neededLabels(CareKind::Fogko, target, need);
        if (cell == QLatin1String("empty")) {
            // A month without a target group is marked as reached and as empty at once. Code that
            // looks only at reached would show "0 / 0" instead of an empty cell.
            QVERIFY(need.reached && need.empty);
            QCOMPARE(need.withoutNew, 0);
            QCOMPARE(need.withNew, 0);
            QCOMPARE(texts.mainCellText, QString());
            QCOMPARE(texts.withoutNewText, QStringLiteral("- nincs adat"));
        } else if (cell == QLatin1String("reached")) {
            QVERIFY(need.reached && !need.empty);
            QCOMPARE(need.withoutNew, 0);
            QCOMPARE(need.withNew, 0);
            QCOMPARE(texts.mainCellText, QStringLiteral("0 / 0"));
        } else {
            QVERIFY(!need.reached);
            QCOMPARE(QStringLiteral("%1 / %2").arg(need.withoutNew).arg(need.withNew), cell);
            QCOMPARE(texts.mainCellText, cell);
            // Both answers reach the target, and one fewer would not.
            const qint64 w = need.withoutNew, i = need.withNew;
            // Whole numbers multiplied by 100 keep the check free of rounding. In this line only
            // the done cares grow, since N stays as it is.
            QVERIFY((d + w) * 100 >= qint64(n) * target && (d + w - 1) * 100 < qint64(n) * target);
            // A new care raises both sides. For 3 and 1 at 80 %, i = 7 gives 800 >= 800, and i = 6
            // gives 700 < 720.
            QVERIFY((d + i) * 100 >= (n + i) * target && (d + i - 1) * 100 < (n + i - 1) * target);
        }
    }
}

void TestIndicatorBlocks::neededLabelTexts_data()
{
    QTest::addColumn<CareKind>("kind");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("d");
    QTest::addColumn<QString>("withoutNew");
    QTest::addColumn<QString>("withNew");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("hint");
    // The labels use the short form of the care's name and the hint the full one. The hint breaks
    // its lines with \r\n, and this is compared too.
    QTest::newRow("Fogko 80 %, needed")
        << CareKind::Fogko << 80 << 10 << 5 << "- 3 db fogkő-eltáv. (új ellátás nélkül)"
        << "- 15 db fogkő-eltáv. (új ellátással)"
        << "3 / 15"
        << "80% eléréséhez szükséges a hónapban:\r\n- 3 fogkő-eltávolítás a meglévő ellátásokon, VAGY\r\n"
           "- 15 új ellátás, mindegyikben fogkő-eltávolítással";
    // 4 of 5 is enough for 80 % but not for 90 %: one more makes 5 of 5, or five new ones make 9
    // of 10.
    QTest::newRow("Barazda 90 %, exactly at 80 % still needs more")
        << CareKind::Barazda << 90 << 5 << 4 << "- 1 db barázdazárás (új ellátás nélkül)"
        << "- 5 db barázdazárás (új ellátással)"
        << "1 / 5"
        << "90% eléréséhez szükséges a hónapban:\r\n- 1 barázdazárás a meglévő ellátásokon, VAGY\r\n"
           "- 5 új ellátás, mindegyikben barázdazárással";
    // Once the target is reached the labels keep their form with zeros and only the hint changes
    // its wording. For screenings the hint has a word of its own, "szűrővizsgálat", where the
    // labels say "szűrés".
    QTest::newRow("Szures 80 %, exactly at the target: reached")
        << CareKind::Szures << 80 << 5 << 4 << "- 0 db szűrés (új ellátás nélkül)"
        << "- 0 db szűrés (új ellátással)"
        << "0 / 0"
        << "80% eléréséhez már nem szükséges több\r\nszűrővizsgálat a hónapban";
    QTest::newRow("Fogko 80 %, reached")
        << CareKind::Fogko << 80 << 10 << 9 << "- 0 db fogkő-eltáv. (új ellátás nélkül)"
        << "- 0 db fogkő-eltáv. (új ellátással)"
        << "0 / 0"
        << "80% eléréséhez már nem szükséges több\r\nfogkő-eltávolítás a hónapban";
    QTest::newRow("Barazda 80 %, reached")
        << CareKind::Barazda << 80 << 10 << 10 << "- 0 db barázdazárás (új ellátás nélkül)"
        << "- 0 db barázdazárás (új ellátással)"
        << "0 / 0"
        << "80% eléréséhez már nem szükséges több\r\nbarázdazárás a hónapban";
    QTest::newRow("Szures2 90 %, reached")
        << CareKind::Szures2 << 90 << 10 << 10 << "- 0 db szűrés (új ellátás nélkül)"
        << "- 0 db szűrés (új ellátással)"
        << "0 / 0"
        << "90% eléréséhez már nem szükséges több\r\nszűrővizsgálat a hónapban";
}

void TestIndicatorBlocks::neededLabelTexts()
{
    QFETCH(CareKind, kind);
    QFETCH(int, target);
    QFETCH(int, n);
    QFETCH(int, d);
    QFETCH(QString, withoutNew);
    QFETCH(QString, withNew);
    QFETCH(QString, cell);
    QFETCH(QString, hint);
    // The numbers go through neededForTarget first, so the rows test the calculation and the
    // wording together, as a pair.
    const NeededTexts t = neededLabels(kind, target, neededForTarget(n, d, target));
    QCOMPARE(t.withoutNewText, withoutNew);
    QCOMPARE(t.withNewText, withNew);
    QCOMPARE(t.mainCellText, cell);
    QCOMPARE(t.mainCellHint, hint);
}

void TestIndicatorBlocks::waitingLabelTexts()
{
    QCOMPARE(waitingLabels(CareKind::Fogko).withoutNewText,
             QStringLiteral("- ??? db fogkő-eltáv. (új ellátás nélkül)"));
    QCOMPARE(waitingLabels(CareKind::Fogko).withNewText,
             QStringLiteral("- ??? db fogkő-eltáv. (új ellátással)"));
    QCOMPARE(waitingLabels(CareKind::Barazda).withNewText,
             QStringLiteral("- ??? db barázdazárás (új ellátással)"));
    QCOMPARE(waitingLabels(CareKind::Szures2).withoutNewText,
             QStringLiteral("- ??? db szűrés (új ellátás nélkül)"));
}

void TestIndicatorBlocks::miscodedHint()
{
    QCOMPARE(
        miscodedWarningHint(2),
        QStringLiteral("FIGYELEM! 2 olyan ellátást találtam, ahol a páciens betöltötte a 18. életévét,\r\n"
                       "de a TA185 beavatkozáskódot rögzítették. Ha ezeknél az ellátásoknál a 01 térítési\r\n"
                       "kategóriát és a TA186 beavatkozáskódot rögzítik, az javítja az I04 indikátor "
                       "eredményét."));
    // Zero still gives the full sentence, so leaving out the warning when nothing was found is up
    // to the caller.
    QVERIFY(miscodedWarningHint(0).startsWith(QStringLiteral("FIGYELEM! 0 olyan")));
}

// This main creates no application object, which is enough as long as no test needs an event loop.
// The .moc include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestIndicatorBlocks)
#include "test_indicator_blocks.moc"
