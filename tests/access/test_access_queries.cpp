// Every query text the program builds, taken from the program's own builders,
// run on small hand-made practices whose rows were worked out by hand, in the
// program's own schema and in the plain form another tool would make.

#include "DialectFixture.h"
#include "TestSupport.h"

#include "access/DatabaseError.h"
#include "advice/Advice.h"
#include "app/MainQueries.h"
#include "data/SqlText.h"
#include "data/host/SqliteHost.h"
#include "data/uPontar_Adat.h"
#include "indicators/QueryBlocks.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString April = QStringLiteral("'2023.04.'");
const QStringList Groups{QStringLiteral("01"), QStringLiteral("02")};
const QString GroupText = QStringLiteral("'01', '02'"); // as the patient page is given it

// The group of surgeries 01 and 02, dates as stored unless told.
IndicatorContext context(int dateFormatMode = 1, int groupType = 1)
{
    IndicatorContext ctx;
    ctx.groupCodes = Groups;
    ctx.groupType = groupType;
    ctx.dateFormatMode = dateFormatMode;
    return ctx;
}

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

int patient(DialectFixture &f, const char *taj, const char *name, const char *birth, bool deleted = false,
            const char *tajtip = "1")
{
    return f.patient(u(taj), u(name), birth ? u(birth) : QString(), deleted, u(tajtip));
}

// A visit with the interventions recorded at it.
int visit(DialectFixture &f, int patient, const char *date, const char *surgery,
          std::initializer_list<const char *> codes = {}, const char *tooth = nullptr,
          const char *terites = "01")
{
    const int v = f.visit(patient, u(date), u(surgery), u(terites));
    for (const char *code : codes)
        f.care(v, u(code), tooth ? u(tooth) : QString());
    return v;
}

// I03 / I04 for 2023 április, surgeries 01 and 02 (03 is another group's).
void buildPrevention(DialectFixture &f)
{
    const int p1 = patient(f, "100000001", "Kovács Anna", "1980.05.10.");
    visit(f, p1, "2023.04.12.", "01");
    visit(f, p1, "2023.04.26.", "02", {"TA111"});
    visit(f, p1, "2022.10.12.", "01", {"TA111"}); // 182 days before the 12th
    visit(f, p1, "2022.04.11.", "01", {"TA186"}); // 366 days
    visit(f, p1, "2022.04.12.", "02", {"TA186"}); // 365 days

    // 18 on 20 April: a child at the visit of the 19th, an adult on the 20th.
    const int p2 = patient(f, "100000002", "Ábel Béla", "2005.04.20.");
    visit(f, p2, "2023.04.19.", "02", {"TA190"});
    visit(f, p2, "2023.04.20.", "01", {"TA185"});

    const int p3 = patient(f, "100000003", "Cseh Csilla", "2010.01.01.");
    visit(f, p3, "2023.04.05.", "01", {"TA185"});
    visit(f, p3, "2023.04.06.", "03", {"TA190"});

    const int p4 = patient(f, "100000004", "Dénes Törölt", "1970.01.01.", true);
    visit(f, p4, "2023.04.07.", "01", {"TA111", "TA185"});

    // Birth date with hyphens; a 7S visit stored in the 10-character form.
    const int p5 = patient(f, "100000005", "éles Éva", "1990-02-03");
    visit(f, p5, "2023.04.10", "01", {"TA112", "TA185"}, nullptr, "7S");
    visit(f, p5, "2023.04.11.", "02", {"TA184"});

    const int p6 = patient(f, "100000006", "Őri Ödön", "1960.12.31.");
    visit(f, p6, "2023.04.28.", "01", {"TA185", "TA185"});
    visit(f, p6, "2022.10.27.", "01", {"TA111"}); // exactly 183 days before the 28th
    visit(f, p6, "2023.03.30.", "01");

    // A visit whose patient record is missing.
    visit(f, 99, "2023.04.08.", "01", {"TA111"});
}

// I01 / I02.
void buildCohort(DialectFixture &f)
{
    const int q1 = patient(f, "200000001", "Apró Ági", "1970.01.01.");
    visit(f, q1, "2021.06.01.", "01", {"TA101"}, "11");
    visit(f, q1, "2021.08.01.", "01", {"TA110"}, "11");
    visit(f, q1, "2022.01.10.", "01", {"TA102"}, "11"); // filled again after the root canal
    visit(f, q1, "2022.03.03.", "02", {"TA100"}, "12");
    visit(f, q1, "2022.05.05.", "01", {"FA098"}, "12");
    visit(f, q1, "2022.07.07.", "02", {"TA107"}, "12");
    visit(f, q1, "2023.04.02.", "01", {"TA103"}, "21");
    visit(f, q1, "2022.02.02.", "01", {"TA130"}, "21"); // extracted before the filling

    const int q2 = patient(f, "200000002", "Bódi Bea", "1970.01.01.");
    visit(f, q2, "2021.04.30.", "01", {"TA100"}, "36");
    visit(f, q2, "2023.05.01.", "01", {"TA100"}, "36");
    visit(f, q2, "2022.08.08.", "03", {"TA101"}, "46");
    visit(f, q2, "2022.09.09.", "01", {"TA101"}, "47");
    visit(f, q2, "2023.01.15.", "03", {"TB131"}, "47");
    visit(f, q2, "2023.02.15.", "02", {"TB131"}, "47");
    visit(f, q2, "2023.03.01.", "01", {"TA110"}, "47");

    const int q3 = patient(f, "200000003", "Cili Tajtip", "1970.01.01.", false, "2");
    visit(f, q3, "2022.01.01.", "01", {"TA100"}, "11");

    const int q4 = patient(f, "200000004", "Dóra Dél", "1970.01.01.");
    visit(f, q4, "2022.06.06.", "01", {"TA100", "TA110"}, "11"); // same day: not after the filling
    visit(f, q4, "2022.10.10.", "01", {"TA100"}, "22");
    visit(f, q4, "2022.11.11.", "01", {"TA107"}, "22"); // a root canal for adult groups only

    const int q5 = patient(f, "200000005", "Ede Elek", "1970.01.01.");
    visit(f, q5, "2021.02.10.", "01", {"TA100"}, "11");
    visit(f, q5, "2021.03.10.", "01", {"TA100"}, "12");
    visit(f, q5, "2022.12.12.", "01", {"TA110"}, "11");
}

// Patient advice, login and the surgery list.
void buildPatientAndUsers(DialectFixture &f)
{
    const int r1 = patient(f, "300000001", "Kovács Réka", "1990.01.01.");
    f.exec(QStringLiteral("update betegtorzs set fog8 = '1' where azonosito = 1"));
    visit(f, r1, "2021.03.03.", "01", {"TA101"}, "11");
    visit(f, r1, "2022.05.05.", "02", {"TA100"}, "11");
    visit(f, r1, "2022.06.06.", "03", {"TA102"}, "11");
    visit(f, r1, "2022.07.07.", "01", {"TA110"}, "11");
    visit(f, r1, "2020.01.01.", "01", {"TA130"}, "21");
    visit(f, r1, "2023.01.10.", "01", {"TA111"});
    visit(f, r1, "2023.03.03.", "01", {"TA112"}, nullptr, "7S");
    visit(f, r1, "2022.12.12.", "02", {"TA186"});
    visit(f, r1, "2023.02.02.", "01", {"TA185"});
    visit(f, r1, "2022.01.01.", "01", {"TA184"});
    visit(f, r1, "2023.02.20.", "01", {"TA184"});
    visit(f, r1, "2023.03.20.", "03", {"TA184"});
    patient(f, "300000002", "Törölt Tamás", "1950.01.01.", true);

    for (const char *name :
         {"admin", "Admin", "Zoltán", "csaba", "Cecil", "Ödön", "Oszkár", "Ádám", "Adorján"})
        f.user(u(name), QStringLiteral("b"));
    f.user(QStringLiteral("törölt"), QStringLiteral("x"), true);
    for (const char *code : {"02", "01", "10", "a1", "B2"})
        f.surgery(u(code));
    f.surgery(QStringLiteral("03"), true);
}

QStringList sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

} // namespace

class TestAccessQueries : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DialectFixture> m_prevention[2], m_cohort[2], m_patient[2];

    SqliteHost &host(std::unique_ptr<DialectFixture> (&set)[2], int form) { return set[form]->host(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (int form = 0; form < 2; ++form) {
            const auto f = DialectFixture::Form(form);
            const QString tag = form == 0 ? QStringLiteral("typed") : QStringLiteral("plain");
            m_prevention[form] =
                std::make_unique<DialectFixture>(m_dir.filePath(tag + QStringLiteral("-prev.db")), f);
            buildPrevention(*m_prevention[form]);
            m_cohort[form] =
                std::make_unique<DialectFixture>(m_dir.filePath(tag + QStringLiteral("-cohort.db")), f);
            buildCohort(*m_cohort[form]);
            m_patient[form] =
                std::make_unique<DialectFixture>(m_dir.filePath(tag + QStringLiteral("-patient.db")), f);
            buildPatientAndUsers(*m_patient[form]);
        }
    }

    // ---- I03 / I04 lists and counts

    void careLists_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("care");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("done");

        const QStringList fogko = {
            QStringLiteral("100000001|Kovács Anna|fogkő-eltávolítás|2022.10.12."),
            QStringLiteral("100000001|Kovács Anna|fogkő-eltávolítás|2023.04.26."),
            QStringLiteral("100000002|Ábel Béla||\\N"),
            QStringLiteral("100000005|éles Éva|fogkő-eltávolítás|2023.04.10."),
            QStringLiteral("100000006|Őri Ödön||\\N"),
        };
        const QStringList szures = {
            QStringLiteral("100000001|Kovács Anna|szűrés|2022.04.12."),
            QStringLiteral("100000002|Ábel Béla||\\N"),
            QStringLiteral("100000005|éles Éva|szűrés|2023.04.11."),
            QStringLiteral("100000006|Őri Ödön||\\N"),
        };
        const QStringList barazda = {
            QStringLiteral("100000002|Ábel Béla|barázdazárás|2023.04.19."),
            QStringLiteral("100000003|Cseh Csilla||\\N"),
        };
        const QStringList szures2 = {
            QStringLiteral("100000002|Ábel Béla||\\N"),
            QStringLiteral("100000003|Cseh Csilla|szűrés|2023.04.05."),
        };
        for (int form = 0; form < 2; ++form) {
            for (int mode = 0; mode < 2; ++mode) {
                const QByteArray tag =
                    QByteArray(form == 0 ? "typed" : "plain") + (mode == 0 ? "-10char" : "-11char");
                QTest::newRow(tag + "-fogko") << form << mode << int(CareKind::Fogko) << fogko << 4 << 2;
                QTest::newRow(tag + "-szures") << form << mode << int(CareKind::Szures) << szures << 4 << 2;
                QTest::newRow(tag + "-barazda")
                    << form << mode << int(CareKind::Barazda) << barazda << 2 << 1;
                QTest::newRow(tag + "-szures2")
                    << form << mode << int(CareKind::Szures2) << szures2 << 2 << 1;
            }
        }
    }

    void careLists()
    {
        QFETCH(int, form);
        QFETCH(int, mode);
        QFETCH(int, care);
        QFETCH(QStringList, rows);
        QFETCH(int, target);
        QFETCH(int, done);
        const IndicatorContext ctx = context(mode);
        SqliteHost &h = host(m_prevention, form);
        const CareKind c = CareKind(care);

        const QueryResult all = h.select(CareListQuery(c, ctx, April, QString()).text());
        QCOMPARE(all.columns, QStringList({QStringLiteral("taj1"), QStringLiteral("nev1"),
                                           QStringLiteral("tevekenyseg1"), QStringLiteral("datum1")}));
        const QStringList got = resultRows(all);
        QCOMPARE(sorted(got), rows);
        QVERIFY(std::is_sorted(got.begin(), got.end(),
                               [](const QString &a, const QString &b) { return a.left(9) < b.left(9); }));

        QStringList doneRows;
        for (const QString &r : rows)
            if (!r.contains(QLatin1String("||")))
                doneRows << r;
        QCOMPARE(sorted(resultRows(h.select(CareListQuery(c, ctx, April, DoneFilter()).text()))), doneRows);

        QCOMPARE(resultRows(h.select(CareCountQuery(c, ctx, April, QString()).text())),
                 QStringList(QString::number(target)));
        QCOMPARE(resultRows(h.select(CareCountQuery(c, ctx, April, DoneFilter()).text())),
                 QStringList(QString::number(done)));
    }

    void miscodedScreenings_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("mode");
        for (int form = 0; form < 2; ++form)
            for (int mode = 0; mode < 2; ++mode)
                QTest::newRow(QByteArray(form == 0 ? "typed" : "plain") + (mode == 0 ? "-10char" : "-11char"))
                    << form << mode;
    }

    void miscodedScreenings()
    {
        QFETCH(int, form);
        QFETCH(int, mode);
        const IndicatorContext ctx = context(mode);
        SqliteHost &h = host(m_prevention, form);
        const QStringList expected = {
            QStringLiteral("100000002|Ábel Béla|szűrés|2023.04.20.|TA185"),
            QStringLiteral("100000006|Őri Ödön|szűrés|2023.04.28.|TA185"),
            QStringLiteral("100000006|Őri Ödön|szűrés|2023.04.28.|TA185"),
        };
        QCOMPARE(sorted(resultRows(h.select(MiscodedScreeningQuery(ctx, April).text()))), expected);
        QCOMPARE(resultRows(h.select(miscodedScreeningCountQuery(ctx, April).text())),
                 QStringList(QStringLiteral("3")));
    }

    // ---- I01 / I02

    void fillingCohort_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("groupType");
        QTest::addColumn<QStringList>("rows");
        const QStringList common = {
            QStringLiteral("200000001|Apró Ági|11|2022.01.10.|\\N|\\N"),
            QStringLiteral("200000001|Apró Ági|12|2022.03.03.|2022.05.05.|\\N"),
            QStringLiteral("200000001|Apró Ági|21|2023.04.02.|\\N|2022.02.02."),
            QStringLiteral("200000002|Bódi Bea|47|2022.09.09.|2023.03.01.|2023.02.15."),
            QStringLiteral("200000004|Dóra Dél|11|2022.06.06.|\\N|\\N"),
        };
        for (int form = 0; form < 2; ++form) {
            const QByteArray tag(form == 0 ? "typed" : "plain");
            QTest::newRow(tag + "-adult")
                << form << 1
                << (QStringList(common)
                    << QStringLiteral("200000004|Dóra Dél|22|2022.10.10.|2022.11.11.|\\N"));
            QTest::newRow(tag + "-child")
                << form << 2
                << (QStringList(common) << QStringLiteral("200000004|Dóra Dél|22|2022.10.10.|\\N|\\N"));
        }
    }

    void fillingCohort()
    {
        QFETCH(int, form);
        QFETCH(int, groupType);
        QFETCH(QStringList, rows);
        const IndicatorContext ctx = context(1, groupType);
        SqliteHost &h = host(m_cohort, form);
        const QString first = QStringLiteral("'2021.05.'");
        const Period period{first, April};

        const QueryResult cohort =
            h.select(FillingCohortQuery(ctx, FillingWindow{first, April}, period).text());
        QStringList got;
        for (const QString &r : resultRows(cohort))
            got << r.section(QLatin1Char('|'), 1); // without betegid
        QCOMPARE(got, rows);

        // The tooth lists: all, then those with a root-canal treatment, then
        // those with an extraction.
        QCOMPARE(resultRows(h.select(indikator12ToothListQuery(ctx, period, QString()).text())), rows);
        QStringList gyoker, huzas;
        for (const QString &r : rows) {
            if (r.section(QLatin1Char('|'), 4, 4) != QLatin1String("\\N"))
                gyoker << r;
            if (r.section(QLatin1Char('|'), 5, 5) != QLatin1String("\\N"))
                huzas << r;
        }
        QCOMPARE(resultRows(h.select(indikator12ToothListQuery(ctx, period, rootCanalTail()).text())),
                 gyoker);
        QCOMPARE(resultRows(h.select(indikator12ToothListQuery(ctx, period, extractionTail()).text())),
                 huzas);

        QCOMPARE(resultRows(h.select(indikator12StatusListQuery(ctx, period).text())),
                 QStringList({QStringLiteral("200000001|Apró Ági|3-1-1"),
                              QStringLiteral("200000002|Bódi Bea|1-1-1"),
                              groupType == 1 ? QStringLiteral("200000004|Dóra Dél|2-1-0")
                                             : QStringLiteral("200000004|Dóra Dél|2-0-0")}));
    }

    void indikator12Summary_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<int>("groupType");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("expected");
        const QStringList all = Groups;
        for (int form = 0; form < 2; ++form) {
            const QByteArray tag(form == 0 ? "typed" : "plain");
            QTest::newRow(tag + "-2023-04")
                << form << all << 1 << QStringLiteral("'2021.05.'") << April << QStringLiteral("6|3|2");
            QTest::newRow(tag + "-2023-04-child")
                << form << all << 2 << QStringLiteral("'2021.05.'") << April << QStringLiteral("6|2|2");
            // Up to the cutover month only the fillings of the first month count.
            QTest::newRow(tag + "-2023-01") << form << all << 1 << QStringLiteral("'2021.02.'")
                                            << QStringLiteral("'2023.01.'") << QStringLiteral("1|1|0");
            QTest::newRow(tag + "-2023-02") << form << all << 1 << QStringLiteral("'2021.03.'")
                                            << QStringLiteral("'2023.02.'") << QStringLiteral("7|2|1");
            QTest::newRow(tag + "-no-group") << form << QStringList() << 1 << QStringLiteral("'2021.05.'")
                                             << April << QStringLiteral("\\N|\\N|\\N");
        }
    }

    void indikator12Summary()
    {
        QFETCH(int, form);
        QFETCH(QStringList, groups);
        QFETCH(int, groupType);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, expected);
        IndicatorContext ctx = context(1, groupType);
        ctx.groupCodes = groups;
        const QueryResult r = host(m_cohort, form).select(indikator12Query(ctx, Period{first, last}).text());
        QCOMPARE(r.columns,
                 QStringList({QStringLiteral("tomes"), QStringLiteral("gyoker"), QStringLiteral("huzas")}));
        QCOMPARE(resultRows(r), QStringList(expected));
    }

    // ---- patient advice, login, surgeries

    // The advice lookups as the patient page runs them, on the program's
    // connection opened on the practice.
    void adviceRecords_data()
    {
        QTest::addColumn<int>("form");
        for (int form = 0; form < 2; ++form)
            QTest::newRow(form == 0 ? "typed" : "plain") << form;
    }

    void adviceRecords()
    {
        QFETCH(int, form);
        TestSeams seams;
        ConnectTestDatabase(m_dir.filePath(form == 0 ? QStringLiteral("typed-patient.db")
                                                     : QStringLiteral("plain-patient.db")));
        const QString taj = QStringLiteral("300000001");

        auto tooth = [&](const char *number) {
            const ToothRecords r =
                queryToothRecords(dmAdat->UniQuery, GroupText, taj, QString::fromLatin1(number), 0);
            return QStringList{r.filling, r.rootCanal, r.extraction, r.statusCount};
        };
        // Tooth 11: filled, then root-canal treated, marked missing in the
        // status column 8; 21 extracted (the status is not asked then); 12 untouched.
        QCOMPARE(tooth("11"), QStringList({QStringLiteral("2022.05.05."), QStringLiteral("2022.07.07."),
                                           QString(), QStringLiteral("1")}));
        QCOMPARE(tooth("21"),
                 QStringList({QString(), QString(), QStringLiteral("2020.01.01."), QStringLiteral("0")}));
        QCOMPARE(tooth("12"), QStringList({QString(), QString(), QString(), QStringLiteral("0")}));

        auto prevention = [&](int ageClass, const QString &who) {
            const PreventionRecords r =
                queryPreventionRecords(dmAdat->UniQuery, ageClass, GroupText, who, QDate(2023, 5, 15));
            return QStringList{r.treatment, r.screening, r.pregnancy, r.previousPregnancy};
        };
        // 7S visits do not count; pregnancy care within nine months and the one before.
        QCOMPARE(prevention(1, taj),
                 QStringList({QStringLiteral("2023.01.10."), QStringLiteral("2022.12.12."),
                              QStringLiteral("2023.02.20."), QStringLiteral("2022.01.01.")}));
        QCOMPARE(prevention(2, taj),
                 QStringList({QString(), QStringLiteral("2023.02.02."), QStringLiteral("2023.02.20."),
                              QStringLiteral("2022.01.01.")}));
        QCOMPARE(prevention(1, QStringLiteral("999999999")),
                 QStringList({QString(), QString(), QString(), QString()}));

        QCOMPARE(queryPatientName(dmAdat->UniQuery, taj), QStringLiteral("Kovács Réka"));
        QCOMPARE(queryPatientName(dmAdat->UniQuery, QStringLiteral("300000002")), QString()); // deleted
        QCOMPARE(queryBirthDate(dmAdat->UniQuery, taj), QStringLiteral("1990.01.01."));
        DisconnectTestDatabase();
    }

    void mainWindowQueries_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        auto login = [](const QString &user, const QString &password) {
            return formatSql(LoginSql, {QuoteText(user), QuoteText(password)});
        };
        for (int form = 0; form < 2; ++form) {
            const QByteArray tag(form == 0 ? "typed-" : "plain-");
            auto row = [&](const char *name, const QString &sql, const QStringList &expected) {
                QTest::newRow(tag + name) << form << sql << expected;
            };
            // Hungarian order without regard to case; 'Admin' is 'admin' to Access.
            row("users", UserListSql,
                {QStringLiteral("Ádám"), QStringLiteral("Adorján"), QStringLiteral("Cecil"),
                 QStringLiteral("csaba"), QStringLiteral("Oszkár"), QStringLiteral("Ödön"),
                 QStringLiteral("Zoltán")});
            row("login", login(QStringLiteral("CSABA"), QStringLiteral("b")), {QStringLiteral("1")});
            row("login-wrong", login(QStringLiteral("csaba"), QStringLiteral("x")), {QStringLiteral("0")});
            row("login-quote", login(QStringLiteral("O'Neil"), QStringLiteral("b")), {QStringLiteral("0")});
            row("surgeries", SurgeryCodesSql,
                {QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("10"), QStringLiteral("a1"),
                 QStringLiteral("B2")});
        }
    }

    void mainWindowQueries()
    {
        QFETCH(int, form);
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        QCOMPARE(resultRows(host(m_patient, form).select(sql)), expected);
    }

    // ---- a stored date that is not a date

    void unreadableBirthDate_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("10char") << 0;
        QTest::newRow("11char") << 1;
    }

    void unreadableBirthDate()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        DialectFixture f(dir.filePath(QStringLiteral("bad.db")), DialectFixture::Typed);
        visit(f, patient(f, "400000001", "Jó Jenő", "1980.01.01."), "2023.04.03.", "01");
        // No birth date at all: the age is unknown and the patient is left out.
        visit(f, patient(f, "400000002", "Nincs Nóra", nullptr), "2023.04.04.", "01");
        const IndicatorContext ctx = context(mode);
        QCOMPARE(resultRows(f.host().select(CareCountQuery(CareKind::Fogko, ctx, April, QString()).text())),
                 QStringList(QStringLiteral("1")));
    }

    void unreadableBirthDateFails_data() { unreadableBirthDate_data(); }

    void unreadableBirthDateFails()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        DialectFixture f(dir.filePath(QStringLiteral("bad.db")), DialectFixture::Typed);
        visit(f, patient(f, "400000003", "Rossz Rudolf", "ismeretlen"), "2023.04.05.", "01");
        const IndicatorContext ctx = context(mode);
        try {
            f.host().select(CareCountQuery(CareKind::Fogko, ctx, April, QString()).text());
            QFAIL("an unreadable birth date gave a count");
        } catch (const DatabaseError &e) {
            QVERIFY2(e.message().contains(QLatin1String("'ismeretlen'")), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestAccessQueries)
#include "test_access_queries.moc"
