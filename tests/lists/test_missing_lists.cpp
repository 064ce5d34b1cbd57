#include "TestSupport.h"

#include "data/settings/AdminSettings.h"
#include "data/uPontar_Adat.h"
#include "lists/DetailLists.h"

#include <QSet>
#include <QtTest>

// The "still missing" lists on two small practices in April 2023: adults in
// surgery 01 and children in surgery 02.
class TestMissingLists : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSeams> seams;

    void makePractice(bool phoneColumn = false)
    {
        const QString path = seams->dir() + QStringLiteral("host.db");
        FixtureDb db(path);
        if (phoneColumn)
            db.exec(QStringLiteral("alter table betegtorzs add column telefon text"));
        db.surgery(QStringLiteral("01"));
        db.surgery(QStringLiteral("02"));
        // Adults. Done: a tartar removal in April.
        const int kiss = db.patient(QStringLiteral("111111110"), QStringLiteral("Kiss Anna"),
                                    QStringLiteral("1980.01.01."));
        db.care(db.visit(kiss, QStringLiteral("2023.04.10."), QStringLiteral("01")), QStringLiteral("TA111"));
        // Two seen on the same latest day: Hungarian order puts "Cz" before "Cs".
        const int csonka = db.patient(QStringLiteral("222222220"), QStringLiteral("Csonka Dóra"),
                                      QStringLiteral("1985.06.15."));
        db.visit(csonka, QStringLiteral("2023.04.03."), QStringLiteral("01"));
        db.visit(csonka, QStringLiteral("2023.04.20."), QStringLiteral("01"));
        db.visit(csonka, QStringLiteral("2023.04.25."), QStringLiteral("07")); // another practice's surgery
        const int czako = db.patient(QStringLiteral("033333330"), QStringLiteral("Czakó Ernő"),
                                     QStringLiteral("1990.04.30."));
        db.visit(czako, QStringLiteral("2023.04.20."), QStringLiteral("01")); // 33 on the last day of April
        const int nagy = db.patient(QStringLiteral("444444440"), QStringLiteral("Nagy Béla"),
                                    QStringLiteral("1970.03.03."));
        db.visit(nagy, QStringLiteral("2023.04.12."), QStringLiteral("01"));
        // A tartar removal too long before the visit does not count.
        const int gal = db.patient(QStringLiteral("555555550"), QStringLiteral("Gál Gábor"),
                                   QStringLiteral("1975.08.08."));
        db.care(db.visit(gal, QStringLiteral("2022.09.01."), QStringLiteral("01")), QStringLiteral("TA111"));
        db.visit(gal, QStringLiteral("2023.04.02."), QStringLiteral("01"));
        const int feher = db.patient(QStringLiteral("666666660"), QStringLiteral("Fehér Feri"),
                                     QStringLiteral("1990.05.01."));
        db.care(db.visit(feher, QStringLiteral("2023.04.01."), QStringLiteral("01")),
                QStringLiteral("TA184"));

        // Children in surgery 02.
        const int hajdu = db.patient(QStringLiteral("777777770"), QStringLiteral("Hajdú Hanna"),
                                     QStringLiteral("2012.03.01."));
        db.care(db.visit(hajdu, QStringLiteral("2023.04.05."), QStringLiteral("02")),
                QStringLiteral("TA190"));
        const int illes = db.patient(QStringLiteral("888888880"), QStringLiteral("Illés Ivó"),
                                     QStringLiteral("2010.06.01."));
        db.care(db.visit(illes, QStringLiteral("2023.04.06."), QStringLiteral("02")),
                QStringLiteral("TA185"));
        const int juhasz = db.patient(QStringLiteral("999999990"), QStringLiteral("Juhász Jenő"),
                                      QStringLiteral("2015.04.30."));
        db.visit(juhasz, QStringLiteral("2023.04.07."), QStringLiteral("02"));
        if (phoneColumn)
            db.exec(
                QStringLiteral("update betegtorzs set telefon = '06 30 123 4567' where nev = 'Nagy Béla'"));
        db.close();
        ConnectTestDatabase(path);
    }

    static IndicatorContext context(bool adult, int dateFormatMode = 0)
    {
        IndicatorContext ctx;
        ctx.dateFormatMode = dateFormatMode;
        ctx.groupType = adult ? 1 : 2;
        ctx.groupCodes = {adult ? QStringLiteral("01") : QStringLiteral("02")};
        return ctx;
    }

    // Rows of a list as "taj|name|age|latest" (or the given columns).
    static QStringList rows(ListKind kind, bool adult, const QStringList &fields,
                            const QString &phone = QString(), int dateFormatMode = 0)
    {
        TUniQuery *q = dmAdat->UniQuery;
        q->close();
        q->sql = listQuery(kind, context(adult, dateFormatMode), periodRange(2023, 4, listSpan(kind)),
                           AdultScreeningCodes(), phone);
        q->open();
        QStringList out;
        for (q->first(); !q->eof(); q->next()) {
            QStringList cells;
            for (const QString &f : fields)
                cells << q->fieldByNameAsString(f);
            out << cells.join(QLatin1Char('|'));
        }
        q->close();
        return out;
    }

private slots:
    void init() { seams = std::make_unique<TestSeams>(); }
    void cleanup()
    {
        DisconnectTestDatabase();
        seams.reset();
    }

    void missingIsAllMinusDone_data()
    {
        QTest::addColumn<int>("all");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("missing");
        QTest::addColumn<bool>("adult");
        QTest::newRow("tartar removal")
            << int(ListKind::FogkoMind) << int(ListKind::FogkoFogko) << int(ListKind::FogkoHianyzik) << true;
        QTest::newRow("screening 18+") << int(ListKind::SzuresMind) << int(ListKind::SzuresSzures)
                                       << int(ListKind::SzuresHianyzik) << true;
        QTest::newRow("fissure sealing") << int(ListKind::BarazdaMind) << int(ListKind::BarazdaBarazda)
                                         << int(ListKind::BarazdaHianyzik) << false;
        QTest::newRow("screening under 18") << int(ListKind::Szures2Mind) << int(ListKind::Szures2Szures)
                                            << int(ListKind::Szures2Hianyzik) << false;
    }
    void missingIsAllMinusDone()
    {
        QFETCH(int, all);
        QFETCH(int, done);
        QFETCH(int, missing);
        QFETCH(bool, adult);
        makePractice();
        const QStringList taj{QStringLiteral("taj1")};
        const auto set = [](const QStringList &l) { return QSet<QString>(l.begin(), l.end()); };
        const QStringList m = rows(ListKind(missing), adult, taj);
        QVERIFY(!m.isEmpty());
        QCOMPARE(m.size(), set(m).size()); // one row per patient
        QCOMPARE(set(m), set(rows(ListKind(all), adult, taj)) - set(rows(ListKind(done), adult, taj)));
    }

    void orderAgeAndLatestVisit_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("adult");
        QTest::addColumn<int>("dateFormat");
        QTest::addColumn<QStringList>("expected");
        const QStringList adults{"033333330|Czakó Ernő|33|2023.04.20.",
                                 "222222220|Csonka Dóra|37|2023.04.20.", "444444440|Nagy Béla|53|2023.04.12.",
                                 "555555550|Gál Gábor|47|2023.04.02.", "666666660|Fehér Feri|32|2023.04.01."};
        QTest::newRow("tartar removal") << int(ListKind::FogkoHianyzik) << true << 0 << adults;
        // The age is the target group's rule on the month's last day, whatever the date format.
        QTest::newRow("tartar removal, dates of 11 characters")
            << int(ListKind::FogkoHianyzik) << true << 1 << adults;
        QTest::newRow("fissure sealing")
            << int(ListKind::BarazdaHianyzik) << false << 0
            << QStringList{"999999990|Juhász Jenő|8|2023.04.07.", "888888880|Illés Ivó|12|2023.04.06."};
        QTest::newRow("screening under 18")
            << int(ListKind::Szures2Hianyzik) << false << 0
            << QStringList{"999999990|Juhász Jenő|8|2023.04.07.", "777777770|Hajdú Hanna|11|2023.04.05."};
    }
    void orderAgeAndLatestVisit()
    {
        QFETCH(int, kind);
        QFETCH(bool, adult);
        QFETCH(int, dateFormat);
        QFETCH(QStringList, expected);
        makePractice();
        QCOMPARE(rows(ListKind(kind), adult, {"taj1", "nev1", "eletkor1", "utolso1"}, QString(), dateFormat),
                 expected);
    }

    void phoneSetting_data()
    {
        QTest::addColumn<bool>("hasColumn");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("state");
        QTest::newRow("absent") << true << QString() << int(PhoneSetting::Absent);
        QTest::newRow("present") << true << "telefon" << int(PhoneSetting::Valid);
        QTest::newRow("not a column") << false << "telefon" << int(PhoneSetting::NoSuchColumn);
        QTest::newRow("not a plain name")
            << true << "telefon from betegtorzs; --" << int(PhoneSetting::NotAPlainName);
        QTest::newRow("qualified name") << true << "b.telefon" << int(PhoneSetting::NotAPlainName);
    }
    void phoneSetting()
    {
        QFETCH(bool, hasColumn);
        QFETCH(QString, setting);
        QFETCH(int, state);
        makePractice(hasColumn);
        if (!setting.isNull()) {
            QFile ini(AdminSettings::filePath());
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[Recall]\r\nphone=" + setting.toUtf8() + "\r\n");
        }
        const PhoneColumn phone = recallPhoneColumn(dmAdat->UniQuery);
        QCOMPARE(int(phone.state), state);
        QCOMPARE(listColumns(ListKind::FogkoHianyzik, !phone.column.isEmpty()).constLast().TC,
                 state == int(PhoneSetting::Valid) ? QStringLiteral("Telefon")
                                                   : QStringLiteral("Utolsó megjelenés"));
        if (state == int(PhoneSetting::Valid))
            QVERIFY(rows(ListKind::FogkoHianyzik, true, {"nev1", "telefon1"}, phone.column)
                        .contains(QStringLiteral("Nagy Béla|06 30 123 4567")));
    }

    void titleAndFileName()
    {
        QCOMPARE(missingListTitle(neededForTarget(20, 4, 80), neededForTarget(20, 4, 90)),
                 QStringLiteral("80%-hoz még 12 kell, 90%-hoz 14"));
        QCOMPARE(missingListTitle(neededForTarget(10, 9, 80), neededForTarget(10, 8, 90)),
                 QStringLiteral("80% elérve, 90%-hoz még 1 kell"));
        QCOMPARE(missingListTitle(neededForTarget(0, 0, 80), neededForTarget(0, 0, 90)),
                 QStringLiteral("nincs adat (üres a célcsoport)"));
        QCOMPARE(listFileStem(ListKind::FogkoHianyzik, 2026, 11), QStringLiteral("Fogko_hianyzik_2026_11"));
        QCOMPARE(listFileStem(ListKind::Szures2Hianyzik, 2026, 1),
                 QStringLiteral("Szures2_hianyzik_2026_01"));
        QCOMPARE(listFileStem(ListKind::Indikator12_Mind, 2023, 4),
                 QStringLiteral("Indikator12_mind_2023_04"));
    }
};

QTEST_MAIN(TestMissingLists)
#include "test_missing_lists.moc"
