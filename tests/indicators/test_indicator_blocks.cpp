// The building blocks of the indicator queries run on a small practice, each
// case in its own surgery so the cases stay apart: who is in, who is out, at
// the borders of dates, ages, codes and surgeries. Then the arithmetic and the
// texts of the summaries.

#include "TestSupport.h"
#include "data/uPontar_Adat.h"
#include "indicators/Figures.h"
#include "indicators/Indicators.h"
#include "indicators/QueryBlocks.h"

#include <QTemporaryDir>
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

const QString April = QStringLiteral("'2023.04.'");
const QString Adult = QStringLiteral("1970.01.01.");
const QString Child = QStringLiteral("2015.01.01.");

IndicatorContext Ctx(const QStringList &codes, int dateFormatMode, int groupType = 1)
{
    IndicatorContext c;
    c.groupCodes = codes;
    c.groupType = groupType;
    c.dateFormatMode = dateFormatMode;
    return c;
}

// Every row of the query, as texts of the named columns.
QList<QStringList> Rows(const SqlText &sql, const QStringList &columns)
{
    TUniQuery *q = dmAdat->UniQuery;
    q->close();
    q->sql = sql.text();
    q->open();
    QList<QStringList> out;
    for (q->first(); !q->eof(); q->next()) {
        QStringList row;
        for (const QString &c : columns)
            row << q->asString(q->fieldIndex(c));
        out << row;
    }
    q->close();
    return out;
}

// One column of the query, sorted.
QStringList Column(const SqlText &sql, const QString &column)
{
    QStringList out;
    for (const QStringList &row : Rows(sql, {column}))
        out << row.value(0);
    out.sort();
    return out;
}

int Count(const SqlText &sql)
{
    TUniQuery *q = dmAdat->UniQuery;
    q->close();
    q->sql = sql.text();
    q->open();
    q->first();
    const int n = q->asInteger(0);
    q->close();
    return n;
}

QString Day(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy.MM.dd."));
}

// The I03/I04 members, each on its own surgery: the window's length, its codes
// and the age side it counts.
struct CareCase
{
    CareKind kind;
    const char *surgery;
    int days;
    const char *code;
    const char *secondCode; // "" when the member has one code
    bool adult;
};
const CareCase CareCases[] = {
    {CareKind::Fogko, "21", 183, "TA111", "TA112", true},
    {CareKind::Barazda, "22", 366, "TA190", "", false},
    {CareKind::Szures, "23", 366, "TA186", "TA184", true},
    {CareKind::Szures2, "24", 183, "TA185", "", false},
};
const CareCase &careCase(CareKind kind)
{
    return CareCases[int(kind)];
}
// Every month visit of the care cases is on this day.
const QDate CareVisit(2023, 4, 20);

} // namespace

class TestIndicatorBlocks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void periodRanges_data();
    void periodRanges();
    void visitDays_data();
    void visitDays();
    void fillingWindow_data();
    void fillingWindow();
    void targetGroup_data();
    void targetGroup();
    void careWindow_data();
    void careWindow();
    void careListAndCount_data();
    void careListAndCount();
    void fillingCohort_data();
    void fillingCohort();
    void fillingCohortLists();
    void miscodedScreenings_data();
    void miscodedScreenings();
    void percent_data();
    void percent();
    void workedTargets_data();
    void workedTargets();
    void neededLabelTexts_data();
    void neededLabelTexts();
    void waitingLabelTexts();
    void miscodedHint();

private:
    QTemporaryDir m_dir;
};

void TestIndicatorBlocks::initTestCase()
{
    const QString path = m_dir.filePath(QStringLiteral("blocks.db"));
    {
        FixtureDb db(path);
        int taj = 100000000;
        const auto person = [&](const QString &name, const QString &birth, bool deleted = false,
                                const QString &tajtip = QStringLiteral("1")) {
            return db.patient(QString::number(++taj), name, birth, deleted, tajtip);
        };
        const auto S = [](const char *s) { return QString::fromLatin1(s); };

        // The month's patients, surgeries '01' and '02' of the group, '03' not.
        db.visit(person(QStringLiteral("Felnőtt Anna"), Adult), S("2023.04.10."), S("01"));
        db.visit(person(QStringLiteral("Második Rendelő"), Adult), S("2023.04.11."), S("02"));
        db.visit(person(QStringLiteral("Idegen Rendelő"), Adult), S("2023.04.12."), S("03"));
        db.visit(person(QStringLiteral("Márciusi Márta"), Adult), S("2023.03.31."), S("01"));
        db.visit(person(QStringLiteral("Hónapvégi Ábel"), Adult), S("2023.04.30."), S("01"));
        db.visit(person(QStringLiteral("Májusi Mária"), Adult), S("2023.05.01."), S("01"));
        db.visit(person(QStringLiteral("Ma 18 Szilvia"), S("2005.04.15.")), S("2023.04.15."), S("01"));
        db.visit(person(QStringLiteral("Holnap 18 Hugó"), S("2005.04.16.")), S("2023.04.15."), S("01"));
        db.visit(person(QStringLiteral("Gyerek Gábor"), Child), S("2023.04.05."), S("01"));
        db.visit(person(QStringLiteral("Törölt Tamás"), Adult, true), S("2023.04.06."), S("01"));
        db.visit(person(QStringLiteral("Gyerek Törölt"), Child, true), S("2023.04.06."), S("01"));
        db.visit(person(QStringLiteral("Hetes Hédi"), Adult), S("2023.04.07."), S("01"), S("7S"));

        // The care members: one patient per border, all seen on CareVisit.
        for (const CareCase &c : CareCases) {
            const QString surgery = QString::fromLatin1(c.surgery);
            const QString own = c.adult ? Adult : Child;
            const QString prefix = QString::fromLatin1(c.code) + QLatin1Char(' ');
            const auto seen = [&](const QString &name, const QString &birth = QString()) {
                const int p = person(prefix + name, birth.isEmpty() ? own : birth);
                return std::pair{p, db.visit(p, Day(CareVisit), surgery)};
            };
            db.care(seen(QStringLiteral("same visit")).second, S(c.code));
            if (*c.secondCode)
                db.care(seen(QStringLiteral("second code")).second, S(c.secondCode));
            const auto earlier = [&](const QString &name, int daysBefore, const QString &where) {
                const int p = seen(name).first;
                db.care(db.visit(p, Day(CareVisit.addDays(-daysBefore)), where), S(c.code));
            };
            earlier(QStringLiteral("last day in"), c.days - 1, surgery);
            earlier(QStringLiteral("first day out"), c.days, surgery);
            earlier(QStringLiteral("other surgery"), 1, S("29"));
            db.care(seen(QStringLiteral("other code")).second, S("TA113"));
            db.care(seen(QStringLiteral("other age"), c.adult ? Child : Adult).second, S(c.code));
            const int after = seen(QStringLiteral("care in May")).first;
            db.care(db.visit(after, S("2023.05.02."), surgery), S(c.code));
        }

        // The I01–I02 cohort on surgery '31'.
        const auto treat = [&](int p, const char *date, const char *code, const char *tooth,
                               const char *surgery = "31") {
            db.care(db.visit(p, S(date), S(surgery)), S(code), S(tooth));
        };
        const int t = person(QStringLiteral("Tömött Tivadar"), Adult);
        treat(t, "2022.03.01.", "TA100", "11");
        treat(t, "2022.06.01.", "TA110", "11"); // root-canal treated after the filling
        treat(t, "2022.03.01.", "TA101", "12");
        treat(t, "2022.09.01.", "TA130", "12"); // extracted
        treat(t, "2022.02.01.", "TA110", "13"); // treated before its filling only
        treat(t, "2022.03.01.", "TA102", "13");
        treat(t, "2022.01.10.", "TA103", "15"); // filled, treated, filled again
        treat(t, "2022.02.01.", "TA110", "15");
        treat(t, "2022.03.01.", "TA100", "15");
        treat(t, "2022.04.01.", "TA110", "16", "39"); // treated in another surgery
        treat(t, "2022.03.01.", "TA100", "16");
        treat(t, "2022.03.01.", "TA100", "17");
        treat(t, "2022.03.01.", "TA110", "17"); // treated on the filling's day
        const int h = person(QStringLiteral("Határ Hanna"), Adult);
        treat(h, "2021.04.30.", "TA100", "34");
        treat(h, "2021.05.01.", "TA100", "31");
        treat(h, "2023.04.30.", "TA100", "32");
        treat(h, "2023.05.01.", "TA100", "33");
        const int g = person(QStringLiteral("Felnőtt Gyökér"), Adult);
        treat(g, "2022.03.01.", "TA100", "21");
        treat(g, "2022.05.01.", "TA107", "21"); // an adult's root-canal code only
        treat(person(QStringLiteral("Külföldi Kata"), Adult, false, QStringLiteral("2")), "2022.03.01.",
              "TA100", "22");
        treat(person(QStringLiteral("Idegen Ida"), Adult), "2022.03.01.", "TA100", "23", "39");
        const int j = person(QStringLiteral("Januári János"), Adult);
        treat(j, "2021.02.15.", "TA100", "41");
        treat(j, "2023.01.20.", "TA110", "41");
        treat(j, "2021.03.01.", "TA100", "42");

        // TA185 for adults on surgery '41'.
        const auto screened = [&](const QString &name, const QString &birth, const char *date,
                                  const char *code, bool deleted = false, const char *terites = "01") {
            const int v = db.visit(person(name, birth, deleted), S(date), S("41"), S(terites));
            db.care(v, S(code));
            return v;
        };
        screened(QStringLiteral("TA185 felnőtt"), Adult, "2023.04.10.", "TA185");
        db.care(screened(QStringLiteral("TA185 kétszer"), Adult, "2023.04.11.", "TA185"), S("TA185"));
        screened(QStringLiteral("TA185 gyerek"), Child, "2023.04.10.", "TA185");
        screened(QStringLiteral("TA186 felnőtt"), Adult, "2023.04.10.", "TA186");
        screened(QStringLiteral("TA185 törölt"), Adult, "2023.04.10.", "TA185", true);
        screened(QStringLiteral("TA185 hetes"), Adult, "2023.04.10.", "TA185", false, "7S");
        screened(QStringLiteral("TA185 márciusban"), Adult, "2023.03.31.", "TA185");
    }
    ConnectTestDatabase(path);
}

void TestIndicatorBlocks::cleanupTestCase()
{
    DisconnectTestDatabase();
}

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

// The I01–I02 period reaches furthest back (the cares look back a year at
// most); every window ends in the month.
void TestIndicatorBlocks::visitDays_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("2023 április") << 2023 << 4 << QDate(2021, 5, 1) << QDate(2023, 4, 30);
    QTest::newRow("2023 január") << 2023 << 1 << QDate(2021, 2, 1) << QDate(2023, 1, 31);
    QTest::newRow("2026 november") << 2026 << 11 << QDate(2024, 12, 1) << QDate(2026, 11, 30);
    QTest::newRow("2024 február, a leap day") << 2024 << 2 << QDate(2022, 3, 1) << QDate(2024, 2, 29);
}

void TestIndicatorBlocks::visitDays()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QCOMPARE(earliestVisitDay(year, month), first);
    QCOMPARE(latestVisitDay(year, month), last);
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

void TestIndicatorBlocks::targetGroup_data()
{
    QTest::addColumn<AgeSide>("side");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("names");
    const QStringList adults = {QStringLiteral("Felnőtt Anna"), QStringLiteral("Hónapvégi Ábel"),
                                QStringLiteral("Ma 18 Szilvia"), QStringLiteral("Második Rendelő")};
    const QStringList children = {QStringLiteral("Gyerek Gábor"), QStringLiteral("Holnap 18 Hugó")};
    for (const int mode : {0, 1}) {
        QTest::addRow("adults, mode %d", mode) << AgeSide::Adult << mode << adults;
        QTest::addRow("children, mode %d", mode) << AgeSide::Child << mode << children;
    }
}

// The month's patients of the group on one age side: another surgery, the days
// either side of the month, a deleted patient and a '7S' visit are out; one who
// turns 18 on the visit day is an adult, one who turns 18 the day after a child.
void TestIndicatorBlocks::targetGroup()
{
    QFETCH(AgeSide, side);
    QFETCH(int, mode);
    QFETCH(QStringList, names);
    QCOMPARE(Column(TargetGroupBlock(side, Ctx({QStringLiteral("01"), QStringLiteral("02")}, mode), April),
                    QStringLiteral("nev")),
             names);
}

void TestIndicatorBlocks::careWindow_data()
{
    QTest::addColumn<CareKind>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("found");
    for (const int mode : {0, 1}) {
        QTest::addRow("Fogko, mode %d", mode)
            << CareKind::Fogko << mode
            << QStringList{"TA111 last day in", "TA111 same visit", "TA111 second code"};
        QTest::addRow("Barazda, mode %d", mode)
            << CareKind::Barazda << mode << QStringList{"TA190 last day in", "TA190 same visit"};
        QTest::addRow("Szures, mode %d", mode)
            << CareKind::Szures << mode
            << QStringList{"TA186 last day in", "TA186 same visit", "TA186 second code"};
        QTest::addRow("Szures2, mode %d", mode)
            << CareKind::Szures2 << mode << QStringList{"TA185 last day in", "TA185 same visit"};
    }
}

// A member's care counts on the visit's day and back to the last day of its
// window; a day earlier, in another surgery, another code, the other age side
// or after the month it does not.
void TestIndicatorBlocks::careWindow()
{
    QFETCH(CareKind, kind);
    QFETCH(int, mode);
    QFETCH(QStringList, found);
    const IndicatorContext c = Ctx({QString::fromLatin1(careCase(kind).surgery)}, mode);
    QHash<QString, QString> nameOf;
    for (const QStringList &p : Rows(SqlText(QStringLiteral("select taj, nev from betegtorzs")),
                                     {QStringLiteral("taj"), QStringLiteral("nev")}))
        nameOf.insert(p[0], p[1]);
    QStringList names;
    for (const QStringList &row : Rows(CareWindowBlock(kind, c, April), {QStringLiteral("taj")}))
        names << nameOf.value(row[0]);
    names.sort();
    QCOMPARE(names, found);
}

void TestIndicatorBlocks::careListAndCount_data()
{
    QTest::addColumn<CareKind>("kind");
    QTest::addColumn<int>("n"); // the month's patients of the side
    QTest::addColumn<int>("d"); // those with the care in the window
    QTest::newRow("Fogko") << CareKind::Fogko << 7 << 3;
    QTest::newRow("Barazda") << CareKind::Barazda << 6 << 2;
    QTest::newRow("Szures") << CareKind::Szures << 7 << 3;
    QTest::newRow("Szures2") << CareKind::Szures2 << 6 << 2;
}

// The list has every patient of the target group once, with the care and its
// date or with nothing; the done filter keeps those with the care, and the
// counts are the list's patients.
void TestIndicatorBlocks::careListAndCount()
{
    QFETCH(CareKind, kind);
    QFETCH(int, n);
    QFETCH(int, d);
    const CareCase &cc = careCase(kind);
    const IndicatorContext c = Ctx({QString::fromLatin1(cc.surgery)}, 0);
    const QStringList columns = {QStringLiteral("nev1"), QStringLiteral("tevekenyseg1"),
                                 QStringLiteral("datum1")};
    const QList<QStringList> all = Rows(CareListQuery(kind, c, April, QString()), columns);
    const QList<QStringList> done = Rows(CareListQuery(kind, c, April, DoneFilter()), columns);
    QCOMPARE(all.size(), n);
    QCOMPARE(done.size(), d);
    const QString activity = careOf(kind).activity.mid(1).chopped(1);
    const QString prefix = QString::fromLatin1(cc.code) + QLatin1Char(' ');
    for (const QStringList &row : all) {
        const bool counted = done.contains(row);
        QCOMPARE(row.value(1), counted ? activity : QString());
        if (row.value(0) == prefix + QStringLiteral("same visit"))
            QCOMPARE(row.value(2), QStringLiteral("2023.04.20."));
        if (row.value(0) == prefix + QStringLiteral("last day in"))
            QCOMPARE(row.value(2), Day(CareVisit.addDays(1 - cc.days)));
    }
    QCOMPARE(Count(CareCountQuery(kind, c, April, QString())), n);
    QCOMPARE(Count(CareCountQuery(kind, c, April, DoneFilter())), d);
}

void TestIndicatorBlocks::fillingCohort_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("groupType");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("teeth"); // "name tooth root-canal? extracted?"
    const QStringList april = {"Felnőtt Gyökér 21 R -", "Határ Hanna 31 - -",    "Határ Hanna 32 - -",
                               "Tömött Tivadar 11 R -", "Tömött Tivadar 12 - E", "Tömött Tivadar 13 - -",
                               "Tömött Tivadar 15 - -", "Tömött Tivadar 16 - -", "Tömött Tivadar 17 - -"};
    QStringList aprilChild = april;
    aprilChild[0] = QStringLiteral("Felnőtt Gyökér 21 - -");
    for (const int mode : {0, 1}) {
        QTest::addRow("2023 április, adult codes, mode %d", mode) << 2023 << 4 << 1 << mode << april;
        QTest::addRow("2023 április, child codes, mode %d", mode) << 2023 << 4 << 2 << mode << aprilChild;
        QTest::addRow("2023 január: fillings of 2021.02. only, mode %d", mode)
            << 2023 << 1 << 1 << mode << QStringList{"Januári János 41 R -"};
    }
}

// One row per filled tooth of the window with its last filling; a root-canal
// treatment counts after that filling in the group's surgeries and with the
// group type's codes; foreign TAJ numbers and other surgeries are out.
void TestIndicatorBlocks::fillingCohort()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, groupType);
    QFETCH(int, mode);
    QFETCH(QStringList, teeth);
    const IndicatorContext c = Ctx({QStringLiteral("31")}, mode, groupType);
    const Period p = periodRange(year, month, 24);
    QStringList got;
    for (const QStringList &r : Rows(FillingCohortQuery(c, fillingWindowOf(p), p),
                                     {QStringLiteral("nev"), QStringLiteral("fog_tomes"),
                                      QStringLiteral("datum_gyoker"), QStringLiteral("datum_huzas")}))
        got << QStringLiteral("%1 %2 %3 %4")
                   .arg(r[0], r[1], r[2].isEmpty() ? QStringLiteral("-") : QStringLiteral("R"),
                        r[3].isEmpty() ? QStringLiteral("-") : QStringLiteral("E"));
    got.sort();
    QCOMPARE(got, teeth);

    int rootCanals = 0, extractions = 0;
    for (const QString &t : teeth) {
        rootCanals += t.contains(QStringLiteral(" R "));
        extractions += t.endsWith(QLatin1Char('E'));
    }
    const QList<QStringList> sums = Rows(
        indikator12Query(c, p), {QStringLiteral("tomes"), QStringLiteral("gyoker"), QStringLiteral("huzas")});
    QCOMPARE(sums.value(0), (QStringList{QString::number(teeth.size()), QString::number(rootCanals),
                                         QString::number(extractions)}));
}

// The detail lists of the same cohort: one line per patient with its counts,
// and the teeth, all of them or only the treated or the extracted ones.
void TestIndicatorBlocks::fillingCohortLists()
{
    const IndicatorContext c = Ctx({QStringLiteral("31")}, 0);
    const Period p = periodRange(2023, 4, 24);
    QCOMPARE(Rows(indikator12StatusListQuery(c, p), {QStringLiteral("nev1"), QStringLiteral("statusz1")}),
             (QList<QStringList>{
                 {"Tömött Tivadar", "6-1-1"}, {"Határ Hanna", "2-0-0"}, {"Felnőtt Gyökér", "1-1-0"}}));
    const QStringList columns = {QStringLiteral("nev1"), QStringLiteral("fog_tomes1"),
                                 QStringLiteral("datum_tomes1"), QStringLiteral("datum_gyoker1"),
                                 QStringLiteral("datum_huzas1")};
    QCOMPARE(Rows(indikator12ToothListQuery(c, p, rootCanalTail()), columns),
             (QList<QStringList>{{"Tömött Tivadar", "11", "2022.03.01.", "2022.06.01.", ""},
                                 {"Felnőtt Gyökér", "21", "2022.03.01.", "2022.05.01.", ""}}));
    QCOMPARE(Rows(indikator12ToothListQuery(c, p, extractionTail()), columns),
             (QList<QStringList>{{"Tömött Tivadar", "12", "2022.03.01.", "", "2022.09.01."}}));
    QCOMPARE(Rows(indikator12ToothListQuery(c, p, QString()), columns).size(), 9);
}

void TestIndicatorBlocks::miscodedScreenings_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("mode 0") << 0;
    QTest::newRow("mode 1") << 1;
}

// TA185 recorded for an adult in the month, once per intervention; a child's,
// another code, a deleted patient, a '7S' visit and another month are not.
void TestIndicatorBlocks::miscodedScreenings()
{
    QFETCH(int, mode);
    const IndicatorContext c = Ctx({QStringLiteral("41")}, mode);
    QList<QStringList> rows =
        Rows(MiscodedScreeningQuery(c, April), {QStringLiteral("nev1"), QStringLiteral("tevekenyseg1"),
                                                QStringLiteral("datum1"), QStringLiteral("kod1")});
    std::sort(rows.begin(), rows.end());
    QCOMPARE(rows, (QList<QStringList>{{"TA185 felnőtt", "szűrés", "2023.04.10.", "TA185"},
                                       {"TA185 kétszer", "szűrés", "2023.04.11.", "TA185"},
                                       {"TA185 kétszer", "szűrés", "2023.04.11.", "TA185"}}));
    QCOMPARE(Count(miscodedScreeningCountQuery(c, April)), 3);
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

QTEST_GUILESS_MAIN(TestIndicatorBlocks)
#include "test_indicator_blocks.moc"
