// pontar-advice run as a process on a small host database.

#include "TestSupport.h"
#include "ToolRun.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

ToolRun pontarAdvice(const QStringList &args)
{
    return runTool(QStringLiteral(PONTAR_ADVICE_PATH), args);
}

} // namespace

class TestPontarAdvice : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSeams> seams;
    QString dbPath;

    QStringList withDb(QStringList args) const
    {
        args.replaceInStrings(QStringLiteral("DB"), dbPath);
        return args;
    }

private slots:
    void initTestCase()
    {
        seams = std::make_unique<TestSeams>();
        dbPath = seams->dir() + QStringLiteral("host.db");
        FixtureDb db(dbPath);
        const int adult = db.patient(QStringLiteral("123456788"), QStringLiteral("Kiss Anna"),
                                     QStringLiteral("1980.01.01."));
        db.care(db.visit(adult, QStringLiteral("2023.01.10."), QStringLiteral("01")), QStringLiteral("TA100"),
                QStringLiteral("11"));
        db.care(db.visit(adult, QStringLiteral("2022.11.15."), QStringLiteral("01")),
                QStringLiteral("TA111"));
        db.care(db.visit(adult, QStringLiteral("2023.02.15."), QStringLiteral("01")),
                QStringLiteral("TA186"));
        const int noBirth =
            db.patient(QStringLiteral("111111110"), QStringLiteral("Nagy \"Béla\""), QString());
        db.care(db.visit(noBirth, QStringLiteral("2020.01.10."), QStringLiteral("01")),
                QStringLiteral("TA100"), QStringLiteral("11"));
        db.patient(QStringLiteral("222222220"), QStringLiteral("Kis Pisti"), QStringLiteral("2012.01.01."));
        db.exec(QStringLiteral("update betegtorzs set fog9 = '1' where taj = '222222220'"));
    }
    void cleanupTestCase() { seams.reset(); }

    void advice_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("ageClass");
        QTest::addColumn<QString>("row3Caption");  // "" = absent
        QTest::addColumn<QStringList>("captions"); // row=caption, one per row written

        const QStringList base{"--db", "DB", "--codes", "01,02", "--today", "2023.05.15"};
        QTest::newRow("adult with a tooth")
            << base + QStringList{"--taj", "123456788", "--tooth", "11"} << 1 << "Fogkő-eltávolítás"
            << QStringList{"1=2025.01.10. után", "2=2025.01.10. után", "3=2023.05.15. után",
                           "4=2024.02.15. után"};
        QTest::newRow("adult without a tooth")
            << base + QStringList{"--taj", "123456788"} << 1 << "Fogkő-eltávolítás"
            << QStringList{"3=2023.05.15. után", "4=2024.02.15. után"};
        QTest::newRow("another group")
            << QStringList{"--db",       "DB",    "--codes",   "02",      "--today",
                           "2023.05.15", "--taj", "123456788", "--tooth", "11"}
            << 1 << "Fogkő-eltávolítás"
            << QStringList{"1=Bármikor", "2=Bármikor", "3=Mai naptól", "4=Mai naptól"};
        QTest::newRow("another day") << QStringList{"--db",       "DB",    "--codes",   "01",      "--today",
                                                    "2025.01.11", "--taj", "123456788", "--tooth", "11"}
                                     << 1 << "Fogkő-eltávolítás"
                                     << QStringList{"1=Bármikor", "2=Bármikor", "3=Mai naptól",
                                                    "4=Mai naptól"};
        QTest::newRow("child, Q1, Q2 by default")
            << base + QStringList{"--taj", "222222220", "--tooth", "11"} << 2 << "Barázdazárás"
            << QStringList{"1=Bármikor", "2=Bármikor", "3=Mai naptól", "4=Mai naptól"};
        QTest::newRow("child, Q2, Q1")
            << base + QStringList{"--taj", "222222220", "--tooth", "11", "--quadrant", "Q2, Q1"} << 2
            << "Barázdazárás"
            << QStringList{"1=Nem lehetséges", "2=Nem lehetséges", "3=Mai naptól", "4=Mai naptól"};
        QTest::newRow("no birth date") << base + QStringList{"--taj", "111111110", "--tooth", "11"} << 0 << ""
                                       << QStringList{"1=Bármikor", "2=Bármikor"};
        QTest::newRow("no such patient")
            << base + QStringList{"--taj", "999999999", "--tooth", "11"} << 0 << "" << QStringList();
    }
    void advice()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, row3Caption);
        QFETCH(QStringList, captions);
        const ToolRun r = pontarAdvice(withDb(args));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(r.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QTEST(o.value(QStringLiteral("ageClass")).toInt(-1), "ageClass");
        QCOMPARE(o.contains(QStringLiteral("row3Caption")), !row3Caption.isEmpty());
        if (!row3Caption.isEmpty())
            QCOMPARE(o.value(QStringLiteral("row3Caption")).toString(), row3Caption);
        const QJsonObject rows = o.value(QStringLiteral("rows")).toObject();
        QStringList got;
        for (auto it = rows.begin(); it != rows.end(); ++it) {
            const QJsonObject row = it.value().toObject();
            got << it.key() + QLatin1Char('=') + row.value(QStringLiteral("caption")).toString();
            QVERIFY(row.contains(QStringLiteral("reference")));
            QVERIFY(!row.value(QStringLiteral("hint")).toString().isEmpty());
        }
        QCOMPARE(got, captions);
        QVERIFY(!r.out.contains('\r')); // line breaks travel escaped
    }

    void exactOutput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no birth date, no tooth")
            << QStringList{"--db", "DB", "--codes", "01", "--taj", "111111110"}
            << "{\"ageClass\":0,\"name\":\"Nagy \\\"Béla\\\"\",\"rows\":{}}\n";
        QTest::newRow("no such patient")
            << QStringList{"--db", "DB", "--codes", "01", "--taj", "999999999", "--tooth", "11"}
            << "{\"ageClass\":0,\"name\":\"\",\"rows\":{}}\n";
        QTest::newRow("rows in order, line breaks escaped")
            << QStringList{"--db",      "DB",      "--codes", "01",      "--taj",
                           "111111110", "--tooth", "11",      "--today", "2023.05.15"}
            << "{\"ageClass\":0,\"name\":\"Nagy \\\"Béla\\\"\",\"rows\":{"
               "\"1\":{\"caption\":\"Bármikor\",\"hint\":\"A(z) 11 fog "
               "gyökérkezelése nem befolyásolja az I01 indikátor eredményét, \\r\\nmert a fogat túl régen "
               "(több mint "
               "24 hónapja) tömték be.\\r\\nUtolsó tömés dátuma: "
               "2020.01.10.\",\"reference\":\"2020.01.10.\"},"
               "\"2\":{\"caption\":\"Bármikor\",\"hint\":\"A(z) 11 fog "
               "eltávolítása nem befolyásolja az I02 indikátor eredményét, \\r\\nmert a fogat túl régen "
               "(több mint "
               "24 hónapja) tömték be.\\r\\nUtolsó tömés dátuma: "
               "2020.01.10.\",\"reference\":\"2020.01.10.\"}}}\n";
    }
    void exactOutput()
    {
        QFETCH(QStringList, args);
        const ToolRun r = pontarAdvice(withDb(args));
        QCOMPARE(r.exitCode, 0);
        QTEST(QString::fromUtf8(r.out), "expected");
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        const QStringList ok{"--db", "DB", "--codes", "01"};
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("no TAJ") << ok;
        QTest::newRow("eight digits") << ok + QStringList{"--taj", "12345678"};
        QTest::newRow("not digits") << ok + QStringList{"--taj", "12345678a"};
        QTest::newRow("no such tooth") << ok + QStringList{"--taj", "123456788", "--tooth", "19"};
        QTest::newRow("no such day") << ok + QStringList{"--taj", "123456788", "--today", "2023.02.30"};
        QTest::newRow("quadrant order") << ok + QStringList{"--taj", "123456788", "--quadrant", "Q1,Q2"};
        QTest::newRow("empty code") << QStringList{"--db", "DB", "--codes", "01,", "--taj", "123456788"};
        QTest::newRow("no database file")
            << QStringList{"--db", "DB.missing", "--codes", "01", "--taj", "123456788"};
        QTest::newRow("unknown option") << ok + QStringList{"--taj", "123456788", "--month", "5"};
        QTest::newRow("stray argument") << ok + QStringList{"--taj", "123456788", "11"};
    }
    void badArguments()
    {
        QFETCH(QStringList, args);
        const ToolRun r = pontarAdvice(withDb(args));
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.startsWith("pontar-advice: "));
        QCOMPARE(r.err.count('\n'), 1);
        QVERIFY(r.err.endsWith('\n'));
    }

    void queryFailure()
    {
        const QString broken = seams->dir() + QStringLiteral("broken.db");
        {
            FixtureDb db(broken);
            db.patient(QStringLiteral("123456788"), QStringLiteral("Kiss Anna"),
                       QStringLiteral("1980.01.01."));
            db.exec(QStringLiteral("drop table vegzettbeav; create table vegzettbeav (esetid integer)"));
        }
        const ToolRun r = pontarAdvice({"--db", broken, "--codes", "01", "--taj", "123456788"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.err.startsWith("pontar-advice: A lekérdezés nem sikerült!\n\n"), r.err.constData());
        QVERIFY(r.err.contains("datum_fogko")); // the SQL text comes with it
    }
};

QTEST_GUILESS_MAIN(TestPontarAdvice)
#include "test_pontar_advice.moc"
