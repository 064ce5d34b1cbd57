// The indicator figures on a small hand-made practice. Each case has its own
// surgery code, so the cases stay apart; every expected figure was worked out
// by hand from the indicator definitions (see the comments of Build()).

#include "TestSupport.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "indicators/DirectFigures.h"
#include "indicators/Indicators.h"

#include <QtTest>

class TestIndicatorFixture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void figures_data();
    void figures();

private:
    QString Build(bool elevenCharacters);

    QTemporaryDir m_dir;
    QString m_db11;
    QString m_db10;
};

// Writes the practice with dates as "yyyy.mm.dd." or as "yyyy.mm.dd".
QString TestIndicatorFixture::Build(bool elevenCharacters)
{
    const QString path =
        m_dir.filePath(elevenCharacters ? QStringLiteral("host11.db") : QStringLiteral("host10.db"));
    FixtureDb db(path);
    auto day = [&](const char *d) {
        const QString s = QString::fromLatin1(d);
        return elevenCharacters ? s : s.chopped(1);
    };
    const char *adultBirth = "1970.01.01.";

    // '11' — around the cutover. Fillings: tooth 14 in 2021.01., 11 in 2021.02.,
    // 12 in 2021.03., 13 in 2022.06.; tooth 11 root-canal treated 2022.01.15.,
    // tooth 13 extracted 2022.12.01.
    // 2023 január (fillings of 2021.02. only): N 1 (11), R 1, E 0.
    // 2023 február (fillings 2021.03.–2023.02.): N 2 (12, 13), R 0, E 1.
    {
        const int p =
            db.patient(QStringLiteral("100000011"), QStringLiteral("Cutover Anna"), day(adultBirth));
        db.care(db.visit(p, day("2021.01.20."), QStringLiteral("11")), QStringLiteral("TA100"),
                QStringLiteral("14"));
        db.care(db.visit(p, day("2021.02.10."), QStringLiteral("11")), QStringLiteral("TA101"),
                QStringLiteral("11"));
        db.care(db.visit(p, day("2021.03.05."), QStringLiteral("11")), QStringLiteral("TA102"),
                QStringLiteral("12"));
        db.care(db.visit(p, day("2022.01.15."), QStringLiteral("11")), QStringLiteral("TA110"),
                QStringLiteral("11"));
        db.care(db.visit(p, day("2022.06.01."), QStringLiteral("11")), QStringLiteral("TA103"),
                QStringLiteral("13"));
        db.care(db.visit(p, day("2022.12.01."), QStringLiteral("11")), QStringLiteral("TA130"),
                QStringLiteral("13"));
    }
    // '12' — 2024 március, a period from 2022.04.: tooth 21 filled 2022.03.31.
    // (before it), 22 filled 2022.04.01. and extracted 2022.04.15., 23 filled
    // 2024.03.01. and treated with TA107 2024.03.20., 24 filled 2024.04.01.
    // (after it). Adult: N 2, R 1, E 1; child codes lack TA107: R 0.
    // The adult patient was seen twice in 2024.03.: I03 and I04 target group 1.
    {
        const int p = db.patient(QStringLiteral("100000012"), QStringLiteral("Span Béla"), day(adultBirth));
        db.care(db.visit(p, day("2022.03.31."), QStringLiteral("12")), QStringLiteral("TA100"),
                QStringLiteral("21"));
        db.care(db.visit(p, day("2022.04.01."), QStringLiteral("12")), QStringLiteral("TA100"),
                QStringLiteral("22"));
        db.care(db.visit(p, day("2022.04.15."), QStringLiteral("12")), QStringLiteral("TA130"),
                QStringLiteral("22"));
        db.care(db.visit(p, day("2024.03.01."), QStringLiteral("12")), QStringLiteral("TA100"),
                QStringLiteral("23"));
        db.care(db.visit(p, day("2024.03.20."), QStringLiteral("12")), QStringLiteral("TA107"),
                QStringLiteral("23"));
        db.care(db.visit(p, day("2024.04.01."), QStringLiteral("12")), QStringLiteral("TA100"),
                QStringLiteral("24"));
    }
    // '13' — filled, root-canal treated, filled again: teeth 36 and 46 filled
    // 2022.01.10., treated 2022.02.10., filled again 2022.03.10.; only 46 is
    // treated again (FA098, 2022.04.10.). 2023 április: N 2, R 1.
    {
        const int p =
            db.patient(QStringLiteral("100000013"), QStringLiteral("Refill Csaba"), day(adultBirth));
        const char *dates[] = {"2022.01.10.", "2022.02.10.", "2022.03.10."};
        const char *codes[] = {"TA100", "TA110", "TA101"};
        for (int i = 0; i < 3; ++i) {
            const int v = db.visit(p, day(dates[i]), QStringLiteral("13"));
            db.care(v, QString::fromLatin1(codes[i]), QStringLiteral("36"));
            db.care(v, QString::fromLatin1(codes[i]), QStringLiteral("46"));
        }
        db.care(db.visit(p, day("2022.04.10."), QStringLiteral("13")), QStringLiteral("FA098"),
                QStringLiteral("46"));
    }
    // '14' — tooth 16 extracted (TB131) 2021.06.01., before its filling
    // 2022.06.01.; tooth 17 filled 2022.06.01., extracted 2021.04.01. (before
    // the period 2021.05.–2023.04.). A patient whose TAJ type is not '1' is
    // left out. 2023 április: N 2, R 0, E 1.
    {
        const int p =
            db.patient(QStringLiteral("100000014"), QStringLiteral("Extract Dóra"), day(adultBirth));
        db.care(db.visit(p, day("2021.06.01."), QStringLiteral("14")), QStringLiteral("TB131"),
                QStringLiteral("16"));
        const int v = db.visit(p, day("2022.06.01."), QStringLiteral("14"));
        db.care(v, QStringLiteral("TA100"), QStringLiteral("16"));
        db.care(v, QStringLiteral("TA100"), QStringLiteral("17"));
        db.care(db.visit(p, day("2021.04.01."), QStringLiteral("14")), QStringLiteral("TA130"),
                QStringLiteral("17"));
        const int q = db.patient(QStringLiteral("100000015"), QStringLiteral("Foreign Elek"), day(adultBirth),
                                 false, QStringLiteral("2"));
        db.care(db.visit(q, day("2022.06.01."), QStringLiteral("14")), QStringLiteral("TA100"),
                QStringLiteral("11"));
        db.care(db.visit(q, day("2022.07.01."), QStringLiteral("14")), QStringLiteral("TA110"),
                QStringLiteral("11"));
    }
    // '21' — 2023 május, tartar removal. E1 seen on 05.03. and 05.20., tartar
    // removal at the second visit. E2 seen 05.10., removal 2022.11.09. (182
    // days before); E3 seen 05.10., removal 2022.11.08. (183 days before); E4
    // seen 05.10., removal 2023.04.01. in surgery '99', outside the group.
    // Fogko: N 4, D 2 (E1, E2). Szures: N 4, D 0.
    {
        const int e1 =
            db.patient(QStringLiteral("100000021"), QStringLiteral("Twice Ferenc"), day(adultBirth));
        db.visit(e1, day("2023.05.03."), QStringLiteral("21"));
        db.care(db.visit(e1, day("2023.05.20."), QStringLiteral("21")), QStringLiteral("TA111"));
        const int e2 =
            db.patient(QStringLiteral("100000022"), QStringLiteral("Day182 Gábor"), day(adultBirth));
        db.visit(e2, day("2023.05.10."), QStringLiteral("21"));
        db.care(db.visit(e2, day("2022.11.09."), QStringLiteral("21")), QStringLiteral("TA112"));
        const int e3 =
            db.patient(QStringLiteral("100000023"), QStringLiteral("Day183 Hanna"), day(adultBirth));
        db.visit(e3, day("2023.05.10."), QStringLiteral("21"));
        db.care(db.visit(e3, day("2022.11.08."), QStringLiteral("21")), QStringLiteral("TA111"));
        const int e4 =
            db.patient(QStringLiteral("100000024"), QStringLiteral("Elsewhere Ilona"), day(adultBirth));
        db.visit(e4, day("2023.05.10."), QStringLiteral("21"));
        db.care(db.visit(e4, day("2023.04.01."), QStringLiteral("99")), QStringLiteral("TA111"));
    }
    // '22' — 2023 június, the birthday rule: both born 2005.06.15.; F1 seen
    // 06.14. (17, fissure sealing), F2 seen 06.15. (18, screening TA186).
    // Adult: Fogko 1/0, Szures 1/1. Child: Barazda 1/1, Szures2 1/0.
    {
        const int f1 =
            db.patient(QStringLiteral("100000031"), QStringLiteral("Eve Janka"), day("2005.06.15."));
        db.care(db.visit(f1, day("2023.06.14."), QStringLiteral("22")), QStringLiteral("TA190"),
                QStringLiteral("16"));
        const int f2 =
            db.patient(QStringLiteral("100000032"), QStringLiteral("Day Kálmán"), day("2005.06.15."));
        db.care(db.visit(f2, day("2023.06.15."), QStringLiteral("22")), QStringLiteral("TA186"));
    }
    // '23' — 2023 május: G1 seen in a '7S' visit, G2 deleted (both with tartar
    // removal and TA185), G3 seen 05.07. with a tartar removal on 2023.04.01.
    // in a '7S' visit, which still counts as the care. Fogko 1/1, Szures 1/0, H 0.
    {
        const int g1 =
            db.patient(QStringLiteral("100000041"), QStringLiteral("Paying Lajos"), day(adultBirth));
        const int v1 = db.visit(g1, day("2023.05.05."), QStringLiteral("23"), QStringLiteral("7S"));
        db.care(v1, QStringLiteral("TA111"));
        db.care(v1, QStringLiteral("TA185"));
        const int g2 =
            db.patient(QStringLiteral("100000042"), QStringLiteral("Deleted Mária"), day(adultBirth), true);
        const int v2 = db.visit(g2, day("2023.05.06."), QStringLiteral("23"));
        db.care(v2, QStringLiteral("TA111"));
        db.care(v2, QStringLiteral("TA185"));
        const int g3 =
            db.patient(QStringLiteral("100000043"), QStringLiteral("Regular Nóra"), day(adultBirth));
        db.visit(g3, day("2023.05.07."), QStringLiteral("23"));
        db.care(db.visit(g3, day("2023.04.01."), QStringLiteral("23"), QStringLiteral("7S")),
                QStringLiteral("TA111"));
    }
    // '24' — 2023 május, an adult with tartar removal and a child (born
    // 2012.01.01.) with fissure sealing and TA185, both seen 05.08.
    // Adult types: Fogko 1/1, Szures 1/0, H 0. Child: Barazda 1/1, Szures2 1/1.
    {
        const int h1 = db.patient(QStringLiteral("100000051"), QStringLiteral("Adult Olga"), day(adultBirth));
        db.care(db.visit(h1, day("2023.05.08."), QStringLiteral("24")), QStringLiteral("TA112"));
        const int h2 =
            db.patient(QStringLiteral("100000052"), QStringLiteral("Child Péter"), day("2012.01.01."));
        const int v = db.visit(h2, day("2023.05.08."), QStringLiteral("24"));
        db.care(v, QStringLiteral("TA190"), QStringLiteral("36"));
        db.care(v, QStringLiteral("TA185"));
    }
    // '25' — 2023 május, TA185 for adults: I1 has it at two visits, I2 once
    // beside a TA186. H 3; Fogko 2/0; Szures 2/1.
    {
        const int i1 =
            db.patient(QStringLiteral("100000061"), QStringLiteral("Miscoded Rita"), day(adultBirth));
        db.care(db.visit(i1, day("2023.05.02."), QStringLiteral("25")), QStringLiteral("TA185"));
        db.care(db.visit(i1, day("2023.05.09."), QStringLiteral("25")), QStringLiteral("TA185"));
        const int i2 =
            db.patient(QStringLiteral("100000062"), QStringLiteral("Both Sándor"), day(adultBirth));
        const int v = db.visit(i2, day("2023.05.11."), QStringLiteral("25"));
        db.care(v, QStringLiteral("TA185"));
        db.care(v, QStringLiteral("TA186"));
    }
    db.close();
    return path;
}

void TestIndicatorFixture::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db11 = Build(true);
    m_db10 = Build(false);
}

void TestIndicatorFixture::cleanupTestCase()
{
    DisconnectTestDatabase();
}

void TestIndicatorFixture::figures_data()
{
    QTest::addColumn<QString>("db");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("groupType");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<QList<int>>("i12"); // N, R, E
    QTest::addColumn<QList<int>>("i03"); // N, D
    QTest::addColumn<QList<int>>("i04"); // N, D
    QTest::addColumn<int>("miscoded");   // H

    struct Case
    {
        const char *name;
        const char *codes;
        int groupType;
        int year;
        int month;
        QList<int> i12, i03, i04;
        int miscoded;
    };
    const Case cases[] = {
        {"2023 január: fillings of 2021.02. only", "11", 1, 2023, 1, {1, 1, 0}, {0, 0}, {0, 0}, 0},
        {"2023 február: fillings of the whole span", "11", 1, 2023, 2, {2, 0, 1}, {0, 0}, {0, 0}, 0},
        {"span across a year, adult root-canal codes", "12", 1, 2024, 3, {2, 1, 1}, {1, 0}, {1, 0}, 0},
        {"span across a year, child root-canal codes", "12", 2, 2024, 3, {2, 0, 1}, {0, 0}, {0, 0}, 0},
        {"filled, treated and filled again", "13", 1, 2023, 4, {2, 1, 0}, {0, 0}, {0, 0}, 0},
        {"extraction before the filling", "14", 1, 2023, 4, {2, 0, 1}, {0, 0}, {0, 0}, 0},
        {"seen twice, 182 and 183 days", "21", 1, 2023, 5, {0, 0, 0}, {4, 2}, {4, 0}, 0},
        {"birthday on the visit day, adult", "22", 1, 2023, 6, {0, 0, 0}, {1, 0}, {1, 1}, 0},
        {"birthday on the visit day, child", "22", 2, 2023, 6, {0, 0, 0}, {1, 1}, {1, 0}, 0},
        {"'7S' visits and deleted patients", "23", 1, 2023, 5, {0, 0, 0}, {1, 1}, {1, 0}, 0},
        {"Vegyes group leaves its children out", "24", 1, 2023, 5, {0, 0, 0}, {1, 1}, {1, 0}, 0},
        {"Gyermek group on the same surgery", "24", 2, 2023, 5, {0, 0, 0}, {1, 1}, {1, 1}, 0},
        {"TA185 for adults, by intervention", "25", 1, 2023, 5, {0, 0, 0}, {2, 0}, {2, 1}, 3},
        {"two surgeries", "21|23", 1, 2023, 5, {0, 0, 0}, {5, 3}, {5, 0}, 0},
        {"no group", "", 1, 2023, 5, {0, 0, 0}, {0, 0}, {0, 0}, 0},
    };
    const struct
    {
        const char *name;
        QString db;
        int mode;
    } variants[] = {
        {"11 characters, mode 0", m_db11, 0},
        {"11 characters, mode 1", m_db11, 1},
        {"10 characters, mode 0", m_db10, 0},
        {"10 characters, mode 1", m_db10, 1},
    };
    for (const auto &v : variants)
        for (const Case &c : cases)
            QTest::addRow("%s; %s", c.name, v.name)
                << v.db << v.mode << (*c.codes ? QString::fromUtf8(c.codes).split(u'|') : QStringList())
                << c.groupType << c.year << c.month << c.i12 << c.i03 << c.i04 << c.miscoded;
}

void TestIndicatorFixture::figures()
{
    QFETCH(QString, db);
    QFETCH(int, mode);
    QFETCH(QStringList, codes);
    QFETCH(int, groupType);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(QList<int>, i12);
    QFETCH(QList<int>, i03);
    QFETCH(QList<int>, i04);
    QFETCH(int, miscoded);

    ConnectTestDatabase(db);
    const IndicatorContext ctx{codes, groupType, mode};

    const Indikator12Figures f = computeIndikator12(dmAdat->UniQuery, ctx, year, month);
    QCOMPARE((QList<int>{f.N, f.R, f.E}), i12);
    QCOMPARE(f.rootCanalPercent, percentText(f.R, f.N));

    const CareFigures c3 = computeCareMember(dmAdat->UniQuery, i03Member(groupType), ctx, year, month);
    QCOMPARE((QList<int>{c3.N, c3.D}), i03);
    const CareFigures c4 = computeCareMember(dmAdat->UniQuery, i04Member(groupType), ctx, year, month);
    QCOMPARE((QList<int>{c4.N, c4.D}), i04);

    QCOMPARE(countMiscodedScreenings(dmAdat->UniQuery, ctx, year, month), miscoded);

    // The same figures through the Access texts alone.
    setDirectFiguresEnabled(false);
    const Indikator12Figures t = computeIndikator12(dmAdat->UniQuery, ctx, year, month);
    const CareFigures t3 = computeCareMember(dmAdat->UniQuery, i03Member(groupType), ctx, year, month);
    const CareFigures t4 = computeCareMember(dmAdat->UniQuery, i04Member(groupType), ctx, year, month);
    setDirectFiguresEnabled(true);
    QCOMPARE((QList<int>{t.N, t.R, t.E}), i12);
    QCOMPARE((QList<int>{t3.N, t3.D}), i03);
    QCOMPARE((QList<int>{t4.N, t4.D}), i04);
}

QTEST_GUILESS_MAIN(TestIndicatorFixture)
#include "test_indicator_fixture.moc"
