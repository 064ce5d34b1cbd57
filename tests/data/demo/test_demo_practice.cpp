#include "TestSupport.h"
#include "ToolRun.h"

#include "access/DatabaseError.h"
#include "data/demo/DemoPractice.h"
#include "data/uPontar_Adat.h"

#include "data/settings/IniFile.h"
#include "data/settings/SettingsStore.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <limits>
#include <sqlite3.h>

namespace {

// A fixed day keeps ages and visit dates from drifting as real time passes. The "children" rule
// and dateForms() have this day, or the day three years before it, written into their texts, so
// they change together with it.
const QDate Today(2023, 5, 15);

// dateForm is the length of a stored date: 11 is 2023.05.15. with its closing dot, 10 is the same
// without it. patients and years keep the defaults of the struct, and the tests count on 600
// patients and three years.
DemoPractice::Options options(int dateForm = 11, quint64 seed = 7)
{
    DemoPractice::Options o;
    o.seed = seed;
    o.dateForm = dateForm;
    o.today = Today;
    return o;
}

// The rows of a query on the file itself, read only, every value as text
// ("<null>" for null).
QList<QStringList> rows(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    QList<QStringList> result;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and it has to be closed as
        // well.
        sqlite3_close(db);
        qFatal("cannot open %s", qPrintable(path));
    }
    sqlite3_stmt *stmt = nullptr;
    // A mistyped query ends the whole test program with SQLite's message, so it cannot pass for an
    // empty result.
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(db));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            // A null is given a visible text because SQLite returns a null pointer for it, which
            // would become an empty string. tableContents() could then not tell a null tooth text
            // from an empty one.
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                row << QStringLiteral("<null>");
            else
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
        }
        result << row;
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

// value(0) gives a default where there is no row, so an empty result counts as 0, and so does a
// null such as a sum over no rows. toInt() also gives 0 for a text like "3.5", so queries must
// return whole numbers.
int count(const QString &path, const QString &sql)
{
    return rows(path, sql).value(0).value(0).toInt();
}

// Takes the first column and keeps the order of the query, which dateForms() relies on.
QStringList column(const QString &path, const QString &sql)
{
    QStringList values;
    for (const QStringList &row : rows(path, sql))
        values << row.value(0);
    return values;
}

// The host tables as bytes, in key order.
QByteArray tableContents(const QString &path)
{
    QByteArray out;
    for (const char *table : {"rendelo", "user", "betegtorzs", "eset", "vegzettbeav"}) {
        // The table name separates the tables, so a row that moved from one to the next would
        // change the bytes.
        out += table;
        for (const QStringList &row : rows(path, QStringLiteral("select * from %1 order by 1").arg(table)))
            out += row.join(QLatin1Char('|')).toUtf8() + '\n';
    }
    return out;
}

// Pairs of visits of one patient with one of the codes, less than days apart.
QString twiceWithin(const QString &codes, int days)
{
    // The same list of visits is joined to itself as x and y. Because x must be strictly earlier,
    // two codes on one day are not a pair and no pair counts twice, while three visits close
    // together give three pairs. Example: 2023.01.10. and 2023.05.10. are 120 days apart and count
    // when days is 183. The replace() is needed because julianday() reads dates with dashes, and
    // the substr() drops the closing dot.
    const QString visits = QStringLiteral("select e.betegid, e.felvdatum from eset e join vegzettbeav v "
                                          "on v.esetid = e.esetid where v.beavkod in (%1)")
                               .arg(codes);
    return QStringLiteral(
               "select count(*) from (%1) x join (%1) y on x.betegid = y.betegid and "
               "x.felvdatum < y.felvdatum and julianday(replace(substr(y.felvdatum, 1, 10), '.', '-')) "
               "- julianday(replace(substr(x.felvdatum, 1, 10), '.', '-')) < %2")
        .arg(visits)
        .arg(days);
}

// Age on the visit day below 18, in SQLite, for stored texts of either form.
const QString ChildAtVisit =
    QStringLiteral("date(replace(substr(b.szuldatum, 1, 10), '.', '-'), '+18 years') > "
                   "replace(substr(e.felvdatum, 1, 10), '.', '-')");

} // namespace

class TestDemoPractice : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString demo11, demo10;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        demo11 = dir.filePath(QStringLiteral("demo11.db"));
        demo10 = dir.filePath(QStringLiteral("demo10.db"));
        const DemoPractice::Summary s = DemoPractice::generate(demo11, options(11));
        QCOMPARE(s.patients, 600);
        // The summary is held against the rows really in the file, so it cannot drift away from
        // what was written.
        QCOMPARE(count(demo11, QStringLiteral("select count(*) from eset")), s.visits);
        QCOMPARE(count(demo11, QStringLiteral("select count(*) from vegzettbeav")), s.interventions);
        // Nothing is compared yet: the 10-character form is examined in dateForms().
        DemoPractice::generate(demo10, options(10));
    }

    void sameSeedSameRows()
    {
        DemoPractice::Options small = options(11, 42);
        // Fewer patients and years are enough here, as the test compares whole tables and not
        // shares of a practice.
        small.patients = 150;
        small.years = 2;
        const QString a = dir.filePath(QStringLiteral("a.db"));
        const QString b = dir.filePath(QStringLiteral("b.db"));
        const QString c = dir.filePath(QStringLiteral("c.db"));
        DemoPractice::generate(a, small);
        DemoPractice::generate(b, small);
        small.seed = 43;
        DemoPractice::generate(c, small);
        // Without a lower limit on the size, two databases with empty tables would pass as equal.
        QVERIFY(tableContents(a).size() > 10000);
        QCOMPARE(tableContents(a), tableContents(b));
        // Another seed must give other rows, otherwise a generator that ignored the seed would
        // pass the comparison above.
        QVERIFY(tableContents(a) != tableContents(c));
    }

    void tajCheckDigit_data()
    {
        QTest::addColumn<QString>("firstEight");
        QTest::addColumn<int>("digit");
        // The digits are multiplied by 3 and 7 in turn, added up, and the last digit of the sum is
        // taken: 3+14+9+28+15+42+21+56 = 188, so 8.
        QTest::newRow("worked example") << QStringLiteral("12345678") << 8;
        // Shows that leading zeros keep their places: the 1 stands eighth and so has weight 7.
        // Read as a number without its zeros it would get weight 3.
        QTest::newRow("leading zeros") << QStringLiteral("00000001") << 7;
        QTest::newRow("all zero") << QStringLiteral("00000000") << 0;
        // 9 times (4 x 3 + 4 x 7) is 360, so the digit is 0.
        QTest::newRow("all nines") << QStringLiteral("99999999") << 0;
    }
    void tajCheckDigit()
    {
        QFETCH(QString, firstEight);
        QFETCH(int, digit);
        QCOMPARE(DemoPractice::tajCheckDigit(firstEight), digit);
    }

    void tajNumbers()
    {
        const QStringList tajs = column(demo11, QStringLiteral("select taj from betegtorzs"));
        QCOMPARE(tajs.size(), 600);
        // A set drops duplicates, so equal sizes mean that no two patients share a number.
        QCOMPARE(QSet<QString>(tajs.begin(), tajs.end()).size(), tajs.size());
        const QRegularExpression nineDigits(QStringLiteral("^[0-9]{9}$"));
        for (const QString &taj : tajs) {
            QVERIFY2(nineDigits.match(taj).hasMatch(), qPrintable(taj));
            // The sum is worked out here again and not taken from tajCheckDigit(), so a mistake in
            // that function cannot confirm itself. Counting from 0, even places weigh 3 and odd
            // places 7.
            int sum = 0;
            for (int i = 0; i < 8; ++i)
                sum += taj.at(i).digitValue() * (i % 2 ? 7 : 3);
            QVERIFY2(sum % 10 == taj.at(8).digitValue(), qPrintable(taj));
        }
        // Visits carry their patient's TAJ.
        QCOMPARE(count(demo11, QStringLiteral("select count(*) from eset e join betegtorzs b "
                                              "on e.betegid = b.azonosito where e.taj <> b.taj")),
                 0);
    }

    void dateForms_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("datePattern");
        QTest::newRow("11 characters")
            << QStringLiteral("11") << 11 << QStringLiteral("^[0-9]{4}\\.[0-9]{2}\\.[0-9]{2}\\.$");
        QTest::newRow("10 characters")
            << QStringLiteral("10") << 10 << QStringLiteral("^[0-9]{4}\\.[0-9]{2}\\.[0-9]{2}$");
    }
    void dateForms()
    {
        QFETCH(QString, which);
        QFETCH(int, length);
        QFETCH(QString, datePattern);
        // The row names the database by a short text because it is picked here from the two that
        // initTestCase made.
        const QString path = which == QLatin1String("11") ? demo11 : demo10;
        const QRegularExpression form(datePattern);

        // The order by visit number matters: the sort check below then proves that a higher number
        // never has an earlier date. Comparing texts is enough, as year, month and day have fixed
        // widths and come in that order.
        const QStringList visits = column(path, QStringLiteral("select felvdatum from eset order by esetid"));
        QVERIFY(!visits.isEmpty());
        for (const QString &d : visits) {
            QVERIFY2(form.match(d).hasMatch() && d.size() == length, qPrintable(d));
            QVERIFY(QDate::fromString(d.left(10), QStringLiteral("yyyy.MM.dd")).isValid());
        }
        // Visit numbers follow the date; the visits span the years up to today.
        QVERIFY(std::is_sorted(visits.begin(), visits.end()));
        // The limits are cut to the length of the stored form. With the closing dot left on, the
        // 10-character date 2020.05.15 would sort before 2020.05.15. and a visit on the very first
        // day would fail.
        const QString first = QStringLiteral("2020.05.15.").left(length);
        const QString last = QStringLiteral("2023.05.15.").left(length);
        // The first visit must fall between 15 May and the end of June 2020. The bare "2020.07."
        // works as a limit because it sorts after 2020.06.30. and before each day of July.
        QVERIFY2(visits.constFirst() >= first && visits.constFirst() < QStringLiteral("2020.07."),
                 qPrintable(visits.constFirst()));
        // The last visit must be in May 2023 and not after the fixed current day.
        QVERIFY2(visits.constLast() <= last && visits.constLast() >= QStringLiteral("2023.05."),
                 qPrintable(visits.constLast()));

        // Some birth dates are meant to be stored with dashes, and the count at the end demands at
        // least one. The queries in this file therefore cut a birth date to 10 characters and
        // replace the dots, which leaves the dashed form unchanged.
        const QRegularExpression dashed(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
        int dashes = 0;
        for (const QString &d : column(path, QStringLiteral("select szuldatum from betegtorzs"))) {
            if (dashed.match(d).hasMatch()) {
                ++dashes;
                QVERIFY(QDate::fromString(d, QStringLiteral("yyyy-MM-dd")).isValid());
            } else {
                // A birth date without dashes must follow the same form as the visits of that
                // database, with or without the closing dot.
                QVERIFY2(form.match(d).hasMatch(), qPrintable(d));
                QVERIFY(QDate::fromString(d.left(10), QStringLiteral("yyyy.MM.dd")).isValid());
            }
        }
        QVERIFY(dashes > 0);
    }

    // Each row: a count over the 600-patient practice and the range it must fall in.
    void contentRules_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("atLeast");
        QTest::addColumn<int>("atMost");
        // Stands for "no upper limit", since contentRules() tests both ends of each range.
        const int any = std::numeric_limits<int>::max();
        // Keeps the order name, query, lowest and highest count the same for the rows below.
        auto row = [](const char *name, const QString &sql, int lo, int hi) {
            QTest::newRow(name) << sql << lo << hi;
        };
        row("admin",
            QStringLiteral("select count(*) from user where user = 'admin' and pass = 'admin' "
                           "and torolve = 0"),
            1, 1);
        row("dr.kovacs",
            QStringLiteral("select count(*) from user where user = 'dr.kovacs' "
                           "and pass = 'Fog2023!' and torolve = 0"),
            1, 1);
        row("asszisztens",
            QStringLiteral("select count(*) from user where user = 'asszisztens' "
                           "and pass = 'Pontar1' and torolve = 0"),
            1, 1);
        // True is stored as -1 in this column and false as 0, so a query for 1 would find nothing.
        // The "Yes/No flags only" rule holds the patients to these two values.
        row("one deleted user", QStringLiteral("select count(*) from user where torolve = -1"), 1, 1);
        row("active surgeries", QStringLiteral("select count(*) from rendelo where torolve = 0"), 4, any);
        row("one deleted surgery", QStringLiteral("select count(*) from rendelo where torolve = -1"), 1, 1);
        // The query does not look at torolve, so the deleted surgery must have visits too.
        row("every surgery has visits",
            QStringLiteral("select count(*) from rendelo r where not exists "
                           "(select 1 from eset e where e.rendelokod = r.kod)"),
            0, 0);
        row("deleted patients", QStringLiteral("select count(*) from betegtorzs where torolve = -1"), 2, 30);
        row("Yes/No flags only",
            QStringLiteral("select count(*) from betegtorzs where torolve not in (0, -1)"), 0, 0);
        row("tajtip not 1", QStringLiteral("select count(*) from betegtorzs where tajtip <> '1'"), 2, 30);
        // Counts patients whose 18th birthday comes after the fixed current day, so someone born
        // on 2005.05.15. is no longer a child. The range is 10 to 50 percent of the 600.
        row("children",
            QStringLiteral("select count(*) from betegtorzs where date(replace(substr(szuldatum, "
                           "1, 10), '.', '-'), '+18 years') > '2023-05-15'"),
            60, 300);
        // glob respects upper and lower case and the list has small letters alone, so a name whose
        // one accented letter is a capital does not count.
        row("names with accents",
            QStringLiteral("select count(*) from betegtorzs where nev glob '*[áéíóöőúüű]*'"), 100, any);
        row("missing teeth",
            QStringLiteral("select count(*) from betegtorzs where fog1 = '1' or fog8 = '1' "
                           "or fog17 = '1' or fog24 = '1'"),
            10, any);
        // Builds one condition for each of the 32 tooth columns. They are joined with "or", so one
        // wrong value is enough for a patient to be counted.
        QStringList teeth;
        for (int i = 1; i <= 32; ++i)
            teeth << QStringLiteral("fog%1 not in ('0', '1')").arg(i);
        row("tooth status 0 or 1",
            QStringLiteral("select count(*) from betegtorzs where ") + teeth.join(" or "), 0, 0);
        row("7S visits", QStringLiteral("select count(*) from eset where terites = '7S'"), 20, 300);
        row("01 visits", QStringLiteral("select count(*) from eset where terites = '01'"), 1000, any);
        // The factor 10 keeps one decimal in SQLite's whole-number division: 5000 interventions in
        // 1700 visits give 50000 / 1700 = 29, that is 2.9 a visit. The range stands for 2.5 to
        // just under 3.6.
        row("interventions per visit",
            QStringLiteral("select 10 * (select count(*) from vegzettbeav) / (select count(*) from eset)"),
            25, 35);
        // A comparison is 0 or 1 in SQLite, so the sum counts the visits outside surgeries 05 and
        // 11, and the result is their percentage. ChildAtVisit is plain text that expects the
        // patients under the alias b and the visits under e, as must any query that adds it.
        row("children outside children's surgeries",
            QStringLiteral("select 100 * sum(e.rendelokod not in ('05', '11')) / count(*) from eset e "
                           "join betegtorzs b on e.betegid = b.azonosito where ") +
                ChildAtVisit,
            1, 20);
        // Compares two yes/no answers, "has no tooth" and "is not a tooth code", and counts the
        // rows where they differ. This catches both mistakes: TA100 without a tooth gives 1 and 0,
        // TA111 with a tooth gives 0 and 1. coalesce treats null like an empty text.
        row("teeth on tooth codes only",
            QStringLiteral("select count(*) from vegzettbeav where (coalesce(fogszam, '') = '') <> "
                           "(beavkod not in ('TA100', 'TA101', 'TA102', 'TA103', 'FA098', 'TA107', "
                           "'TA110', 'TA130', 'TB131', 'TA190'))"),
            0, 0);
        // count(distinct) skips nulls, so null is first turned into a word. The result 2 means
        // that both ways of storing "no tooth" occur.
        row("null and empty tooth texts",
            QStringLiteral("select count(distinct coalesce(fogszam, 'null')) from vegzettbeav "
                           "where coalesce(fogszam, '') = ''"),
            2, 2);
        // The tooth number is text, and two-digit texts compare like numbers. Permanent teeth end
        // at 48 in the two-digit notation, so 51 and above are deciduous.
        row("deciduous fillings",
            QStringLiteral("select count(*) from vegzettbeav where beavkod like 'TA10_' and fogszam >= '51'"),
            5, any);
        // The age counts on the day of the visit, not today: a patient who is 19 now may have been
        // a child then. From the 18th birthday on the patient is an adult, as ChildAtVisit asks
        // for a birthday strictly after the visit. The bare "not" needs no brackets because SQLite
        // applies it after the comparison.
        row("fissure sealings of children only",
            QStringLiteral("select count(*) from vegzettbeav v join eset e on v.esetid = e.esetid "
                           "join betegtorzs b on e.betegid = b.azonosito where v.beavkod = 'TA190' "
                           "and not ") +
                ChildAtVisit,
            0, 0);
        // Unlike the sealings above, some of these records are wanted, so the lower limit is 2 and
        // a generator that left them out would fail.
        row("TA185 recorded for adults",
            QStringLiteral("select count(*) from vegzettbeav v join eset e on v.esetid = e.esetid "
                           "join betegtorzs b on e.betegid = b.azonosito where v.beavkod = 'TA185' "
                           "and not ") +
                ChildAtVisit,
            2, 40);
        // The codes keep their quotes because they go unchanged into the SQL list. Either code may
        // follow the other: a TA111 and a later TA112 of one patient are a pair. 183 days stand
        // for the six months and 274 for the nine.
        row("tartar removal twice within 6 months", twiceWithin(QStringLiteral("'TA111', 'TA112'"), 183), 3,
            any);
        row("pregnancy care twice within 9 months", twiceWithin(QStringLiteral("'TA184'"), 274), 1, any);
        row("pregnancy care for adults only",
            QStringLiteral("select count(*) from vegzettbeav v join eset e on v.esetid = e.esetid "
                           "join betegtorzs b on e.betegid = b.azonosito where v.beavkod = 'TA184' and ") +
                ChildAtVisit,
            0, 0);
    }
    void contentRules()
    {
        QFETCH(QString, sql);
        QFETCH(int, atLeast);
        QFETCH(int, atMost);
        const int n = count(demo11, sql);
        QVERIFY2(n >= atLeast && n <= atMost, qPrintable(QString::number(n)));
    }

    void everyInterventionCode_data()
    {
        QTest::addColumn<QString>("code");
        // The first nine codes and TA190 are also the list of tooth codes in contentRules_data().
        // A new code that belongs to a tooth has to be added in both places.
        for (const char *code :
             {"TA100", "TA101", "TA102", "TA103", "FA098", "TA107", "TA110", "TA130", "TB131", "TA111",
              "TA112", "TA190", "TA184", "TA185", "TA186", "TA120", "TA150"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }
    void everyInterventionCode()
    {
        QFETCH(QString, code);
        QVERIFY(count(demo11,
                      QStringLiteral("select count(*) from vegzettbeav where beavkod = '%1'").arg(code)) > 0);
    }

    // I01 and I02 need filled teeth that come back: a few percent of them.
    void filledTeethComeBack_data()
    {
        QTest::addColumn<QString>("codes");
        QTest::newRow("root-canal treatment") << QStringLiteral("'FA098', 'TA107', 'TA110'");
        QTest::newRow("extraction") << QStringLiteral("'TA130', 'TB131'");
    }
    void filledTeethComeBack()
    {
        QFETCH(QString, codes);
        // Gives one row for each patient and tooth with the date of its latest filling. max()
        // works on the texts, as the dates of one database share one form. A tooth filled twice
        // thus counts once, and a treatment must come after the last filling to count as a return.
        const QString filled = QStringLiteral(
            "select e.betegid, v.fogszam, max(e.felvdatum) as d from eset e join vegzettbeav v "
            "on v.esetid = e.esetid where v.beavkod in ('TA100', 'TA101', 'TA102', 'TA103') "
            "group by e.betegid, v.fogszam");
        const int all = count(demo11, QStringLiteral("select count(*) from (%1)").arg(filled));
        // The match is on patient and tooth together and on a strictly later date, so a treatment
        // on the day of the filling does not count. The arg() call with two texts fills both
        // markers in one pass and does not search the inserted SQL again.
        const int back = count(
            demo11, QStringLiteral("select count(*) from (%1) f where exists (select 1 from eset e "
                                   "join vegzettbeav v on v.esetid = e.esetid where e.betegid = f.betegid "
                                   "and v.fogszam = f.fogszam and e.felvdatum > f.d and v.beavkod in (%2))")
                        .arg(filled, codes));
        // With few filled teeth, one or two returns would swing the percentage, so a fair number
        // is required first.
        QVERIFY(all > 300);
        // Multiplied out to avoid division: between 1 and 10 percent. With 30 of 1000, 3000 lies
        // between 1000 and 10000.
        QVERIFY2(back * 100 >= all && back * 100 <= all * 10,
                 qPrintable(QStringLiteral("%1 of %2").arg(back).arg(all)));
    }

    void programPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("opens");
        // options() sets no password, so the generator must protect the file with its default one,
        // and the program must be able to open it with that.
        QTest::newRow("default setting") << QStringLiteral("m3062x") << true;
        // Differs from the right one just in the case of its last letter, so the comparison has to
        // respect case.
        QTest::newRow("wrong") << QStringLiteral("m3062X") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void programPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, opens);
        TestSeams seams;
        bool opened = false;
        try {
            // A refused password is expected to arrive as a DatabaseError. Any other exception is
            // not caught and fails the test.
            ConnectTestDatabase(demo11, password);
            opened = true;
        } catch (const DatabaseError &) {
        }
        QCOMPARE(opened, opens);
        // Opening alone does not show that the content can be read, so a count is fetched through
        // the program's own query object.
        if (opened) {
            dmAdat->UniQuery->sql = QStringLiteral("select count(*) from betegtorzs");
            dmAdat->UniQuery->open();
            QCOMPARE(dmAdat->UniQuery->asString(0), QStringLiteral("600"));
        }
        DisconnectTestDatabase();
    }

    void replacesFileAndLeavesNoJournal()
    {
        const QString path = dir.filePath(QStringLiteral("replace/dentora-demo.db"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        // Both the database and a journal of the same name exist beforehand with useless content.
        // SQLite looks for a file of that journal name when it opens a database, so a leftover
        // must not stay beside the new one.
        for (const QString &name : {path, path + QStringLiteral("-journal")}) {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a database");
        }
        DemoPractice::Options o = options();
        o.patients = 20;
        o.years = 1;
        DemoPractice::generate(path, o);
        QCOMPARE(count(path, QStringLiteral("select count(*) from betegtorzs")), 20);
        // The exact list also rules out a leftover part file, not just the journal.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("dentora-demo.db")});
        // Write-ahead mode is recorded in the file itself and would show up here in a new
        // connection. It would also need extra files beside the database.
        QCOMPARE(rows(path, QStringLiteral("pragma journal_mode")).value(0).value(0),
                 QStringLiteral("delete"));
    }

    // The old demo is never gone before the new one is in place.
    void replaceFile_data()
    {
        QTest::addColumn<QByteArray>("from"); // null: no such file
        QTest::addColumn<QString>("to");      // "file" holding "old", "none", or "folder" (not empty)
        QTest::addColumn<bool>("replaced");
        QTest::newRow("over an existing file") << QByteArray("new") << "file" << true;
        QTest::newRow("where there was none") << QByteArray("new") << "none" << true;
        QTest::newRow("nothing to move: the old file stays") << QByteArray() << "file" << false;
        QTest::newRow("a folder in the way") << QByteArray("new") << "folder" << false;
    }
    void replaceFile()
    {
        QFETCH(QByteArray, from);
        QFETCH(QString, to);
        QFETCH(bool, replaced);
        QTemporaryDir tmp;
        const QString source = tmp.filePath(QStringLiteral("dentora-demo.db.part"));
        const QString target = tmp.filePath(QStringLiteral("dentora-demo.db"));
        // The file object closes when the lambda returns, so the bytes are on disk before the call
        // under test.
        const auto write = [](const QString &name, const QByteArray &bytes) {
            QFile f(name);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        const auto read = [](const QString &name) {
            QFile f(name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // A null array means that there is no source file at all, which is not the same as an
        // empty one.
        if (!from.isNull())
            QVERIFY(write(source, from));
        if (to == QLatin1String("file"))
            QVERIFY(write(target, "old"));
        if (to == QLatin1String("folder")) {
            // With a file inside, the folder cannot be taken for an empty one and simply be
            // removed to make room.
            QVERIFY(QDir().mkpath(target));
            QVERIFY(write(target + QStringLiteral("/x"), "x"));
        }

        QCOMPARE(DemoPractice::replaceFile(source, target), replaced);
        // After a success the source is gone, so it was moved and not copied. After a failure one
        // good file must remain: the old target where there was one, or the new source where a
        // folder blocks the way.
        if (replaced) {
            QCOMPARE(read(target), from);
            QVERIFY(!QFileInfo::exists(source));
        } else if (to == QLatin1String("file")) {
            QCOMPARE(read(target), QByteArray("old"));
        } else {
            QCOMPARE(read(source), from);
        }
    }

    void badOptions_data()
    {
        QTest::addColumn<int>("patients");
        QTest::addColumn<int>("years");
        QTest::addColumn<int>("dateForm");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<bool>("accepted");
        // The two accepted rows are the ends of the ranges, 1 to 100000 patients, 1 to 10 years
        // and date form 10 or 11. Each refused row breaks one of these rules alone.
        QTest::newRow("smallest") << 1 << 1 << 10 << Today << true;
        QTest::newRow("largest") << 100000 << 10 << 11 << Today << true;
        QTest::newRow("no patients") << 0 << 3 << 11 << Today << false;
        QTest::newRow("too many patients") << 100001 << 3 << 11 << Today << false;
        QTest::newRow("no years") << 600 << 0 << 11 << Today << false;
        QTest::newRow("too many years") << 600 << 11 << 11 << Today << false;
        QTest::newRow("date form 12") << 600 << 3 << 12 << Today << false;
        QTest::newRow("no today") << 600 << 3 << 11 << QDate() << false;
    }
    void badOptions()
    {
        QFETCH(int, patients);
        QFETCH(int, years);
        QFETCH(int, dateForm);
        QFETCH(QDate, today);
        QFETCH(bool, accepted);
        DemoPractice::Options o = options(dateForm);
        o.patients = patients;
        o.years = years;
        o.today = today;
        // An empty text from checkOptions means that the options are accepted. Those rows stop
        // here, so the 100000 patients are never generated.
        QCOMPARE(DemoPractice::checkOptions(o).isEmpty(), accepted);
        if (accepted)
            return;
        // A refused run leaves the file that was there.
        const QString path = dir.filePath(QStringLiteral("kept.db"));
        // The copy has 600 patients, so the count after the refused run shows whether the file was
        // touched. QFile::copy does not overwrite, which is why the file is removed at the end:
        // the next row must start from a new copy.
        QFile::copy(demo10, path);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, DemoPractice::generate(path, o));
        QCOMPARE(count(path, QStringLiteral("select count(*) from betegtorzs")), 600);
        QFile::remove(path);
    }

    void toolWritesIniAndDatabase()
    {
        const QString folder = dir.filePath(QStringLiteral("tool"));
        for (int run = 0; run < 2; ++run) { // the second run replaces the first
            const ToolRun tool =
                runTool(QStringLiteral(PONTAR_DEMO_TOOL),
                        {QStringLiteral("--seed"), QStringLiteral("3"), QStringLiteral("--patients"),
                         QStringLiteral("40"), QStringLiteral("--years"), QStringLiteral("1"),
                         QStringLiteral("--date-form"), QStringLiteral("10"), folder});
            QCOMPARE(tool.exitCode, 0);
            const QString out = tool.outText();
            QVERIFY2(out.contains(QStringLiteral("dentora-demo.db")) &&
                         out.contains(QStringLiteral("dentora.ini")),
                     qPrintable(out));
        }
        const QString db = QDir(folder).absoluteFilePath(QStringLiteral("dentora-demo.db"));
        // As Dentora reads it: profile-file rules, the path as written (backslashes on Windows).
        const QString written = IniFile::read(QDir(folder).filePath(QStringLiteral("dentora.ini")))
                                    .value(QStringLiteral("Database"), QStringLiteral("path"));
        QCOMPARE(QDir::fromNativeSeparators(written), db);
        QCOMPARE(count(db, QStringLiteral("select count(*) from betegtorzs")), 40);
        QCOMPARE(count(db, QStringLiteral("select max(length(felvdatum)) from eset")), 10);
        QCOMPARE(QDir(folder).entryList(QDir::Files),
                 (QStringList{QStringLiteral("dentora-demo.db"), QStringLiteral("dentora.ini"),
                              QStringLiteral("pontar-admin.ini"), QStringLiteral("pontar.ini")}));
        // The demo users find a group, and the demo starts without the maker's server.
        const UserSettings kovacs = loadUserSettings(QDir(folder).filePath(QStringLiteral("pontar.ini")),
                                                     QStringLiteral("dr.kovacs"));
        QCOMPARE(kovacs.groups.size(), 1);
        QCOMPARE(kovacs.dateformat, QStringLiteral("10 karakter"));
        QCOMPARE(IniFile::read(QDir(folder).filePath(QStringLiteral("pontar-admin.ini")))
                     .value(QStringLiteral("Update"), QStringLiteral("server"), QStringLiteral("x")),
                 QString());
    }

    void toolBadArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("patients not a number") << QStringList{"--patients", "many"};
        QTest::newRow("too many patients") << QStringList{"--patients", "100001"};
        QTest::newRow("no years") << QStringList{"--years", "0"};
        QTest::newRow("date form 12") << QStringList{"--date-form", "12"};
        QTest::newRow("negative seed") << QStringList{"--seed", "-1"};
        QTest::newRow("value missing") << QStringList{"--patients"};
        QTest::newRow("unknown option") << QStringList{"--colour", "red"};
        QTest::newRow("two folders") << QStringList{"a", "b"};
    }
    void toolBadArguments()
    {
        QFETCH(QStringList, arguments);
        QTemporaryDir cwd;
        ToolOptions inFolder;
        inFolder.workingDirectory = cwd.path();
        const ToolRun tool = runTool(QStringLiteral(PONTAR_DEMO_TOOL), arguments, inFolder);
        QCOMPARE(tool.exitCode, 2);
        const QString err = tool.errText();
        QCOMPARE(err.count(QLatin1Char('\n')), 1);
        QVERIFY2(err.startsWith(QStringLiteral("pontar-demo: ")), qPrintable(err));
        QVERIFY(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }
};

// No window is needed here, so the test also runs on a machine without a display.
QTEST_GUILESS_MAIN(TestDemoPractice)
#include "test_demo_practice.moc"
