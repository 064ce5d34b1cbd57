// The figures computed straight from the host tables against the Access texts
// they stand in for, run on the same connection: on a practice built to break
// a careless reading of the texts, and on a generated practice for every month
// of its history.

#include "TestSupport.h"
#include "access/DatabaseError.h"
#include "data/demo/DemoPractice.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "indicators/DirectFigures.h"
#include "indicators/Indicators.h"

#include <QtTest>

class TestDirectFigures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameAsText_data();
    void sameAsText();

private:
    QString buildAdversarial();

    QTemporaryDir m_dir;
    QString m_adversarial;
    QString m_generated;
};

namespace {

Indikator12Counts byText(const IndicatorContext &ctx, const Period &period)
{
    TUniQuery *q = dmAdat->UniQuery;
    q->close();
    q->sql = indikator12Query(ctx, period).text();
    q->open();
    q->first();
    return {q->asInteger(0), q->asInteger(1), q->asInteger(2)};
}

CareCounts careByText(CareKind kind, const IndicatorContext &ctx, const QString &lastMonth)
{
    CareCounts c;
    for (const bool done : {false, true}) {
        TUniQuery *q = dmAdat->UniQuery;
        q->close();
        q->sql = CareCountQuery(kind, ctx, lastMonth, done ? DoneFilter() : QString()).text();
        q->open();
        q->first();
        (done ? c.D : c.N) = q->asInteger(0);
    }
    return c;
}

QString describe(const Indikator12Counts &c)
{
    return QStringLiteral("%1/%2/%3").arg(c.N).arg(c.R).arg(c.E);
}

} // namespace

// Every odd form the texts must see through: codes in lower and mixed case,
// teeth missing, empty, or differing only in ASCII or accented case, a foreign
// surgery, surgeries with letters, visits of patients that do not exist, dates
// with times, and fillings, treatments and extractions around the 2023 január
// cutover.
QString TestDirectFigures::buildAdversarial()
{
    const QString path = m_dir.filePath(QStringLiteral("adversarial.db"));
    FixtureDb db(path);
    const QString birthAdult = QStringLiteral("1970.05.20.");
    const QString birthChild = QStringLiteral("2012.05.20.");
    const int a = db.patient(QStringLiteral("100000001"), QStringLiteral("Kis Anna"), birthAdult);
    const int b = db.patient(QStringLiteral("100000002"), QStringLiteral("Nagy Béla"), birthChild);
    const int foreignTaj =
        db.patient(QStringLiteral("100000003"), QStringLiteral("Külföldi Cecil"), birthAdult, false, "2");
    const int deleted =
        db.patient(QStringLiteral("100000004"), QStringLiteral("Törölt Dóra"), birthAdult, true);
    const int child = db.patient(QStringLiteral("100000005"), QStringLiteral("Kovács Ede"), birthChild);

    auto visit = [&](int p, const char *date, const char *surgery,
                     const QList<QPair<const char *, const char *>> &cares) {
        const int v = db.visit(p, QString::fromUtf8(date), QString::fromUtf8(surgery));
        for (const auto &c : cares)
            db.care(v, QString::fromUtf8(c.first), c.second ? QString::fromUtf8(c.second) : QString());
        return v;
    };
    // Patient a: codes in every case, teeth null and empty, ASCII and accented
    // case pairs, the same day.
    visit(a, "2024.01.10.", "01",
          {{"ta100", "11"},
           {"Ta101", "12"},
           {"TA102", nullptr},
           {"TA103", ""},
           {"TA100", "á1"},
           {"tA100", "b1"},
           {"TA100", "x"},
           {"TA100", "21"}});
    visit(a, "2024.02.10.", "01",
          {{"ta110", "11"},
           {"fa098", ""},
           {"tb131", "12"},
           {"TA110", "Á1"},
           {"ta107", "B1"},
           {"TA110", "y"},
           {"TA110", nullptr},
           {"TA130", nullptr}});
    visit(a, "2024.03.01.", "01", {{"TA100", "21"}, {"TA110", "21"}, {"TA100", "22"}});
    // A foreign surgery, and surgery codes with letters in two cases.
    visit(a, "2024.05.02.", "06", {{"TA100", "41"}, {"TA110", "11"}, {"TA130", "22"}});
    visit(a, "2024.05.03.", "A1", {{"TA100", "42"}, {"TB131", "41"}});
    visit(a, "2024.06.03.", "a1", {{"TA110", "42"}});
    // Around the cutover: the first month of 2023 január's period is 2021.02.
    visit(a, "2021.02.01.", "01", {{"TA100", "46"}, {"TA101", "47"}});
    visit(a, "2021.01.31.", "01", {{"TA100", "45"}});
    visit(a, "2021.03.01.", "01", {{"TA100", "44"}, {"TA110", "46"}});
    visit(a, "2022.12.20.", "01", {{"TA103", "43"}, {"TA130", "47"}});
    visit(a, "2023.01.15.", "01", {{"TA100", "48"}, {"FA098", "47"}, {"TA110", "43"}});
    visit(a, "2023.02.15.", "01", {{"TA100", "37"}, {"TA107", "48"}});
    // Other patients: a child, a foreign TAJ type, a deleted patient (the
    // I01–I02 texts do not look at the flag).
    visit(b, "2024.01.10.", "01", {{"TA100", "55"}, {"TA100", "85"}});
    visit(b, "2024.07.10.", "01", {{"FA098", "55"}, {"TA107", "85"}, {"TA130", "85"}});
    visit(child, "2023.02.01.", "01", {{"ta100", "75"}});
    visit(child, "2023.02.01.", "01", {{"TA110", "75"}});
    visit(foreignTaj, "2024.01.10.", "01", {{"TA100", "11"}, {"TA110", "11"}});
    visit(deleted, "2024.01.10.", "01", {{"TA100", "11"}});
    visit(deleted, "2024.03.10.", "01", {{"TA130", "11"}});
    // The I03 and I04 windows, 2024 június: cares in codes of any case, a '7s'
    // visit, a deleted patient, TAJ numbers differing in case only or missing,
    // a birthday on the visit day, a foreign surgery; a patient whose visits
    // are dated with times of day (fillings and treatments on the same day).
    visit(a, "2024.06.10.", "01", {{"ta111", "11"}});
    db.visit(a, QStringLiteral("2024.06.20."), QStringLiteral("01"), QStringLiteral("7s"));
    visit(a, "2024.03.01.", "06", {{"TA186", nullptr}});
    visit(a, "2023.06.11.", "01", {{"tA184", nullptr}});
    visit(deleted, "2024.06.10.", "01", {{"TA111", nullptr}, {"TA185", nullptr}});
    visit(child, "2024.06.05.", "01", {{"ta190", nullptr}, {"Ta185", nullptr}});
    visit(child, "2023.12.05.", "01", {{"TA185", nullptr}});
    const int upper = db.patient(QStringLiteral("A00000001"), QStringLiteral("Nagybetűs Gábor"), birthAdult);
    const int lower = db.patient(QStringLiteral("a00000001"), QStringLiteral("Kisbetűs Gábor"), birthAdult);
    visit(upper, "2024.06.11.", "01", {{"TA112", nullptr}});
    visit(lower, "2024.06.12.", "01", {{"TA185", nullptr}});
    visit(lower, "2023.12.14.", "01", {{"TA112", nullptr}});
    const int turning = db.patient(QStringLiteral("100000006"), QStringLiteral("Szülinapos Hanna"),
                                   QStringLiteral("2006.06.15."));
    visit(turning, "2024.06.14.", "01", {{"TA185", nullptr}});
    visit(turning, "2024.06.15.", "01", {{"TA111", nullptr}, {"TA185", nullptr}});
    const int timed = db.patient(QStringLiteral("100000007"), QStringLiteral("Órás Ida"), birthAdult);
    visit(timed, "2024.04.05. 10:30", "01", {{"TA101", "31"}, {"TA100", "32"}});
    visit(timed, "2024.04.05. 11:00", "01", {{"TA110", "31"}, {"TA110", "32"}});
    visit(timed, "2024.04.05.", "01", {{"TA110", "32"}});
    visit(timed, "2024.09.05. 10:30", "01", {{"TA111", nullptr}});
    visit(timed, "2024.09.20.", "01", {});
    visit(timed, "2024.10.20.", "01", {});
    db.exec(QStringLiteral("insert into eset (esetid, betegid, taj, felvdatum, rendelokod, terites) values "
                           "(903, %1, null, '2024.06.18.', '01', '01')")
                .arg(upper));
    // Visits of patients that do not exist.
    db.exec(QStringLiteral("insert into eset (esetid, betegid, taj, felvdatum, rendelokod, terites) values "
                           "(900, 9999, '199999999', '2024.01.10.', '01', '01'), "
                           "(904, 9999, '199999999', '2024.06.10.', '01', '01'), "
                           "(901, null, null, '2024.01.11.', '01', '01')"));
    db.exec(QStringLiteral("insert into vegzettbeav (esetid, beavkod, fogszam) values "
                           "(900, 'TA100', '11'), (901, 'TA100', '11'), (902, 'TA100', '11'), "
                           "(904, 'TA111', null), (904, 'TA185', null)"));
    db.close();
    return path;
}

void TestDirectFigures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_adversarial = buildAdversarial();
    m_generated = m_dir.filePath(QStringLiteral("generated.db"));
    DemoPractice::Options o;
    o.seed = 28;
    o.patients = 500;
    o.years = 4;
    o.today = QDate(2026, 11, 30);
    o.password = QString();
    DemoPractice::generate(m_generated, o);
}

void TestDirectFigures::cleanupTestCase()
{
    DisconnectTestDatabase();
}

void TestDirectFigures::sameAsText_data()
{
    QTest::addColumn<QString>("db");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("fromYear");
    QTest::addColumn<int>("toYear");
    QTest::addColumn<int>("expectedFallbacks"); // months where a care's date is none and the text decides
    // 2024 október: a patient of the month has visits dated with times; the
    // text reads their dates, so it decides, for all four members in both date
    // formats. (In 2024 szeptember such a visit is in the month itself: both
    // ways fail on its age.)
    QTest::newRow("adversarial, surgery 01") << m_adversarial << QStringList{"01"} << 2020 << 2026 << 8;
    QTest::newRow("adversarial, 01 and the foreign 06")
        << m_adversarial << QStringList{"01", "06"} << 2020 << 2026 << 8;
    QTest::newRow("adversarial, a letter in lower case")
        << m_adversarial << QStringList{"a1"} << 2023 << 2026 << 0;
    QTest::newRow("adversarial, no group") << m_adversarial << QStringList{} << 2024 << 2024 << 0;
    // Every month of the generated history (2023–2026), and the year before it.
    QTest::newRow("generated, all surgeries")
        << m_generated << QStringList{"01", "02", "03", "04", "05", "11"} << 2022 << 2026 << 0;
    QTest::newRow("generated, two surgeries") << m_generated << QStringList{"01", "11"} << 2022 << 2026 << 0;
}

void TestDirectFigures::sameAsText()
{
    QFETCH(QString, db);
    QFETCH(QStringList, codes);
    QFETCH(int, fromYear);
    QFETCH(int, toYear);
    QFETCH(int, expectedFallbacks);
    ConnectTestDatabase(db);
    sqlite3 *connection = directConnection(dmAdat->UniQuery);
    QVERIFY(connection);
    int nonEmpty = 0, careNonEmpty = 0, fallbacks = 0;
    for (const int groupType : {1, 2}) {
        const IndicatorContext ctx{codes, groupType, 0};
        // All months at once, as the trend reads them.
        std::vector<Period> periods;
        for (int year = fromYear; year <= toYear; ++year)
            for (int month = 1; month <= 12; ++month)
                periods.push_back(periodRange(year, month, 24));
        const std::optional<std::vector<Indikator12Counts>> together =
            directIndikator12Months(connection, ctx, periods);
        QVERIFY(together);
        for (int year = fromYear; year <= toYear; ++year) {
            for (int month = 1; month <= 12; ++month) {
                const Period period = periodRange(year, month, 24);
                const std::optional<Indikator12Counts> direct = directIndikator12(connection, ctx, period);
                QVERIFY(direct);
                const Indikator12Counts text = byText(ctx, period);
                const Indikator12Counts &inTrend = (*together)[size_t((year - fromYear) * 12 + month - 1)];
                QCOMPARE(describe(inTrend), describe(text));
                QVERIFY2(describe(*direct) == describe(text),
                         qPrintable(QStringLiteral("%1.%2, group type %3: direct %4, text %5")
                                        .arg(year)
                                        .arg(month)
                                        .arg(groupType)
                                        .arg(describe(*direct), describe(text))));
                nonEmpty += text.N > 0;

                for (const CareKind kind : {i03Member(groupType), i04Member(groupType)}) {
                    for (const int mode : {0, 1}) {
                        const IndicatorContext c{codes, groupType, mode};
                        const QString last = periodRange(year, month, careOf(kind).span).LastMonth;
                        // A visit of the month dated with a time fails the age rule's
                        // comparison: both ways must fail then.
                        std::optional<CareCounts> directCare;
                        CareCounts textCare;
                        bool directFailed = false, textFailed = false;
                        try {
                            directCare = directCareCounts(dmAdat->UniQuery, kind, c, last);
                        } catch (const DatabaseError &) {
                            directFailed = true;
                        }
                        try {
                            textCare = careByText(kind, c, last);
                        } catch (const DatabaseError &) {
                            textFailed = true;
                        }
                        if (!directFailed && !directCare) {
                            ++fallbacks; // the text runs instead
                            continue;
                        }
                        QVERIFY2(
                            directFailed == textFailed,
                            qPrintable(QStringLiteral("%1.%2, %3, mode %4: failed %5 directly, %6 as text")
                                           .arg(year)
                                           .arg(month)
                                           .arg(careOf(kind).suffix)
                                           .arg(mode)
                                           .arg(directFailed)
                                           .arg(textFailed)));
                        if (textFailed)
                            continue;
                        QVERIFY2(directCare->N == textCare.N && directCare->D == textCare.D,
                                 qPrintable(QStringLiteral("%1.%2, %3, mode %4: direct %5/%6, text %7/%8")
                                                .arg(year)
                                                .arg(month)
                                                .arg(careOf(kind).suffix)
                                                .arg(mode)
                                                .arg(directCare->N)
                                                .arg(directCare->D)
                                                .arg(textCare.N)
                                                .arg(textCare.D)));
                        careNonEmpty += textCare.N > 0;
                    }
                }
            }
        }
    }
    if (!codes.isEmpty()) {
        QVERIFY(nonEmpty > 0); // the months compared hold something
        QVERIFY(careNonEmpty > 0);
    }
    QCOMPARE(fallbacks, expectedFallbacks);
}

QTEST_GUILESS_MAIN(TestDirectFigures)
#include "test_direct_figures.moc"
