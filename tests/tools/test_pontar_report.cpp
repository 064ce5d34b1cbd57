// pontar-report run as a process on a small practice: its JSON, one list and
// how it refuses what it cannot answer.

#include "TestSupport.h"
#include "ToolRun.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

ToolRun report(const QStringList &args)
{
    return runTool(QStringLiteral(PONTAR_REPORT_PATH), args);
}

} // namespace

class TestPontarReport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSeams> seams;
    QString dbPath;

    // Options and values stand strictly in pairs. targetsJson and refused rely on this: they find
    // an option by name and take the next element as its value.
    QStringList april(const QStringList &more = {}) const
    {
        return QStringList{QStringLiteral("--db"),    dbPath,
                           QStringLiteral("--type"),  QStringLiteral("Felnőtt"),
                           QStringLiteral("--codes"), QStringLiteral("01,02"),
                           QStringLiteral("--year"),  QStringLiteral("2023"),
                           QStringLiteral("--month"), QStringLiteral("4")} +
               more;
    }

private slots:
    void initTestCase()
    {
        seams = std::make_unique<TestSeams>();
        dbPath = seams->dir() + QStringLiteral("host.db");
        FixtureDb db(dbPath);
        // Two adults seen in April in the group's surgeries, one of them with
        // a tartar removal; a child; a visit of another group's surgery.
        const int anna = db.patient(QStringLiteral("100000001"), QStringLiteral("Kiss \"Anna\""),
                                    QStringLiteral("1980.01.01."));
        // The one TA111 that counts: it makes I03 1 of 2.
        db.care(db.visit(anna, QStringLiteral("2023.04.12."), QStringLiteral("01")), QStringLiteral("TA111"));
        const int bela = db.patient(QStringLiteral("100000002"), QStringLiteral("Nagy Béla"),
                                    QStringLiteral("1970.01.01."));
        // A visit without any care. It puts this adult into the target group but not among the
        // done ones, and its surgery 02 shows that both codes of the request are read.
        db.visit(bela, QStringLiteral("2023.04.20."), QStringLiteral("02"));
        const int pisti = db.patient(QStringLiteral("100000003"), QStringLiteral("Kis Pisti"),
                                     QStringLiteral("2012.01.01."));
        // Outside an adult group's numbers because of the birth year 2012. The visit is in April,
        // so the child group's March stays empty for targetsJson.
        db.visit(pisti, QStringLiteral("2023.04.05."), QStringLiteral("01"));
        const int other = db.patient(QStringLiteral("100000004"), QStringLiteral("Más Mária"),
                                     QStringLiteral("1975.01.01."));
        // Surgery 03 is not in "01,02". If this visit were counted, I03 would read 2 of 3 and not
        // 1 of 2.
        db.care(db.visit(other, QStringLiteral("2023.04.06."), QStringLiteral("03")),
                QStringLiteral("TA111"));
        // A name with a tab, a line break and a NUL: the list keeps every row.
        db.exec(QStringLiteral("update betegtorzs set nev = 'Nagy' || char(9) || 'Béla' || char(0) || 'x' "
                               "|| char(10) || 'y' where taj = '100000002'"));
    }
    void cleanupTestCase() { seams.reset(); }

    void summaryJson()
    {
        const ToolRun r = report(april());
        QCOMPARE(r.errText(), QString());
        QCOMPARE(r.exitCode, 0);
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(r.out, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(o.value(QStringLiteral("year")).toInt(), 2023);
        QCOMPARE(o.value(QStringLiteral("month")).toInt(), 4);
        QCOMPARE(o.value(QStringLiteral("groupType")).toInt(), 1);
        const QJsonObject i03 = o.value(QStringLiteral("I03")).toObject();
        QCOMPARE(i03.value(QStringLiteral("indicator")).toString(), QStringLiteral("Fogko"));
        QCOMPARE(i03.value(QStringLiteral("targetGroup")).toInt(), 2);
        QCOMPARE(i03.value(QStringLiteral("done")).toInt(), 1);
        QCOMPARE(i03.value(QStringLiteral("percent")).toString(), QStringLiteral("50,00"));
        const QJsonObject i04 = o.value(QStringLiteral("I04")).toObject();
        QCOMPARE(i04.value(QStringLiteral("indicator")).toString(), QStringLiteral("Szures"));
        QCOMPARE(i04.value(QStringLiteral("targetGroup")).toInt(), 2);
        QCOMPARE(i04.value(QStringLiteral("done")).toInt(), 0);
        const QJsonObject i12 = o.value(QStringLiteral("I01_I02")).toObject();
        QCOMPARE(i12.value(QStringLiteral("filledTeeth")).toInt(), 0);
        QCOMPARE(o.value(QStringLiteral("miscodedScreenings")).toInt(-1), 0);
    }

    // April: I03 is 1 of 2 and I04 0 of 2; the child group's March has no
    // target group at all, which needs nothing and counts as reached.
    void targetsJson_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("indicator");
        QTest::addColumn<bool>("reached80");
        QTest::addColumn<int>("withoutNew80");
        QTest::addColumn<int>("withNew80");
        QTest::addColumn<bool>("reached90");
        QTest::addColumn<int>("withoutNew90");
        QTest::addColumn<int>("withNew90");
        QTest::newRow("I03, 1 of 2") << "Felnőtt"
                                     << "4"
                                     << "I03" << false << 1 << 3 << false << 1 << 8;
        QTest::newRow("I04, 0 of 2") << "Felnőtt"
                                     << "4"
                                     << "I04" << false << 2 << 8 << false << 2 << 18;
        QTest::newRow("empty target group") << "Gyermek"
                                            << "3"
                                            << "I03" << true << 0 << 0 << true << 0 << 0;
    }
    void targetsJson()
    {
        QFETCH(QString, type);
        QFETCH(QString, month);
        QFETCH(QString, indicator);
        QStringList args = april();
        args[args.indexOf(QStringLiteral("--type")) + 1] = type;
        args[args.indexOf(QStringLiteral("--month")) + 1] = month;
        const ToolRun r = report(args);
        QCOMPARE(r.exitCode, 0);
        const QJsonObject o = QJsonDocument::fromJson(r.out).object().value(indicator).toObject();
        const QJsonObject t80 = o.value(QStringLiteral("target80")).toObject();
        const QJsonObject t90 = o.value(QStringLiteral("target90")).toObject();
        QTEST(t80.value(QStringLiteral("reached")).toBool(), "reached80");
        QTEST(t80.value(QStringLiteral("withoutNew")).toInt(-1), "withoutNew80");
        QTEST(t80.value(QStringLiteral("withNew")).toInt(-1), "withNew80");
        QTEST(t90.value(QStringLiteral("reached")).toBool(), "reached90");
        QTEST(t90.value(QStringLiteral("withoutNew")).toInt(-1), "withoutNew90");
        QTEST(t90.value(QStringLiteral("withNew")).toInt(-1), "withNew90");
    }

    // Every row of the list, each on its own line, the odd name escaped.
    void list()
    {
        const ToolRun r = report(april({QStringLiteral("--list"), QStringLiteral("FogkoMind")}));
        QCOMPARE(r.errText(), QString());
        QCOMPARE(r.exitCode, 0);
        const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 4); // header, two patients, the empty rest after the last line break
        QVERIFY2(lines.at(1).contains(QStringLiteral("Kiss \"Anna\"")), qPrintable(lines.at(1)));
        QVERIFY2(lines.at(2).contains(QStringLiteral("Nagy\\tBéla\\0x\\ny")), qPrintable(lines.at(2)));
        QCOMPARE(lines.at(3), QString());
    }

    void refused_data()
    {
        // args is one option and its value. The message is a part of the expected error text, and
        // the exit code is 2 for a bad request but 1 for a file that turns out not to be a
        // database.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown-type")
            << QStringList{QStringLiteral("--type"), QStringLiteral("Idős")} << 2
            << QStringLiteral("unknown group type \"Idős\" (Felnőtt, Gyermek or Vegyes)");
        QTest::newRow("month-13") << QStringList{QStringLiteral("--month"), QStringLiteral("13")} << 2
                                  << QStringLiteral("--month needs a month from 1 to 12, not \"13\"");
        QTest::newRow("no-db") << QStringList{QStringLiteral("--db"), QString()} << 2
                               << QStringLiteral("--db is missing;");
        QTest::newRow("empty-codes") << QStringList{QStringLiteral("--codes"), QString()} << 2
                                     << QStringLiteral("--codes needs surgery codes separated by commas");
        QTest::newRow("empty-code") << QStringList{QStringLiteral("--codes"), QStringLiteral("01,,02")} << 2
                                    << QStringLiteral("--codes needs surgery codes separated by commas");
        // "@text" stands for the path of notes.txt, which refused writes into the temporary
        // folder.
        QTest::newRow("not-a-database") << QStringList{QStringLiteral("--db"), QStringLiteral("@text")} << 1
                                        << QStringLiteral("not a database");
    }

    // Each refusal: one line on stderr naming the problem, nothing on stdout.
    void refused()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString text = seams->dir() + QStringLiteral("notes.txt");
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Ez egy jegyzet, nem adatbázis.\n");
        f.close();

        // The option given replaces the one of the April request; an empty
        // --db leaves the option out.
        QStringList all = april();
        const QString option = args.at(0);
        const int at = int(all.indexOf(option));
        all.removeAt(at + 1);
        all.removeAt(at);
        if (!(option == QLatin1String("--db") && args.at(1).isEmpty()))
            all << option << (args.at(1) == QLatin1String("@text") ? text : args.at(1));

        const ToolRun r = report(all);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(r.errText().startsWith(QStringLiteral("pontar-report: ")), qPrintable(r.errText()));
        QVERIFY2(r.errText().contains(message), qPrintable(r.errText()));
        QCOMPARE(r.errText().count(QLatin1Char('\n')), 1);
    }
};

QTEST_GUILESS_MAIN(TestPontarReport)
#include "test_pontar_report.moc"
