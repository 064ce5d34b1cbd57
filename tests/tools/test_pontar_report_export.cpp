#include "TestSupport.h"

#include <QProcess>
#include <QtTest>

// pontar-report's lists and month report in files, on a practice of three
// adults in surgery 01 in April 2023.
class TestPontarReportExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSeams> seams;
    QString db;

    struct Result
    {
        int code = -1;
        QByteArray out, err;
    };
    Result run(const QStringList &extra)
    {
        QProcess p;
        p.start(QStringLiteral(PONTAR_REPORT_PATH), QStringList{"--db", db, "--type", "Felnőtt", "--codes",
                                                                "01", "--year", "2023", "--month", "4"} +
                                                        extra);
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return {};
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }
    static QByteArray tool(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(60000);
        return p.readAllStandardOutput();
    }

private slots:
    void initTestCase()
    {
        seams = std::make_unique<TestSeams>();
        db = seams->dir() + QStringLiteral("host.db");
        FixtureDb f(db);
        f.surgery(QStringLiteral("01"));
        const int kiss = f.patient(QStringLiteral("011111110"), QStringLiteral("Kiss Anna"),
                                   QStringLiteral("1980.01.01."));
        f.care(f.visit(kiss, QStringLiteral("2023.04.10."), QStringLiteral("01")), QStringLiteral("TA111"));
        const int nagy = f.patient(QStringLiteral("022222220"), QStringLiteral("Nagy; Béla"),
                                   QStringLiteral("1970.03.03."));
        f.visit(nagy, QStringLiteral("2023.04.12."), QStringLiteral("01"));
        const int toth =
            f.patient(QStringLiteral("033333330"), QStringLiteral("Tóth Éva"), QStringLiteral("1990.07.07."));
        f.visit(toth, QStringLiteral("2023.04.20."), QStringLiteral("01"));
        f.close();
    }
    void cleanupTestCase() { seams.reset(); }

    void missingListAsTsvOnStandardOutput()
    {
        const Result r = run({"--list", "FogkoHianyzik"});
        QCOMPARE(r.code, 0);
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("taj1\tnev1\teletkor1\tutolso1\n"
                                                          "033333330\tTóth Éva\t32\t2023.04.20.\n"
                                                          "022222220\tNagy; Béla\t53\t2023.04.12.\n"));
    }

    void listFiles_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << "csv";
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("pdf") << "pdf";
    }
    void listFiles()
    {
        QFETCH(QString, format);
        const QString path = seams->dir() + QStringLiteral("Fogko_hianyzik_2023_04.") + format;
        QFile::remove(path);
        {
            QFile old(path); // --output replaces, as command-line tools do
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        const Result r = run({"--list", "FogkoHianyzik", "--format", format, "--output", path});
        QVERIFY2(r.code == 0, r.err.constData());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        if (format == QLatin1String("csv")) {
            QVERIFY(bytes.startsWith("\xEF\xBB\xBFTAJ sz\xC3\xA1m;N\xC3\xA9v;"));
            QVERIFY(bytes.contains("022222220;\"Nagy; B\xC3\xA9la\";53;2023.04.12.\r\n"));
        } else if (format == QLatin1String("xlsx")) {
            QVERIFY(bytes.startsWith("PK"));
            const QByteArray strings = tool(QStringLiteral("unzip"), {"-p", path, "xl/sharedStrings.xml"});
            QVERIFY(strings.contains("<t>022222220</t>"));
        } else {
            const QString text = QString::fromUtf8(tool(QStringLiteral("pdftotext"), {"-layout", path, "-"}));
            QVERIFY2(text.contains(QStringLiteral("FogkoHianyzik")), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("80%-hoz még")));
            QVERIFY(text.contains(QStringLiteral("Tóth Éva")));
        }
    }

    void monthReport()
    {
        const QString path = seams->dir() + QStringLiteral("havi.pdf");
        const Result r = run({"--format", "pdf", "--output", path, "--group", "Felnőtt rendelő"});
        QVERIFY2(r.code == 0, r.err.constData());
        QVERIFY(QString::fromUtf8(tool(QStringLiteral("pdfinfo"), {path}))
                    .contains(QRegularExpression("Pages:\\s+1\\n")));
        const QString text = QString::fromUtf8(tool(QStringLiteral("pdftotext"), {"-layout", path, "-"}));
        QVERIFY(text.contains(QStringLiteral("Havi indikátorjelentés")));
        QVERIFY(text.contains(QStringLiteral("Felnőtt rendelő")));
        QVERIFY(text.contains(QStringLiteral("1 / 3 fő"))); // one of three adults had a tartar removal
    }

    void badFormats_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("xlsx without a list") << QStringList{"--format", "xlsx", "--output", "x.xlsx"};
        QTest::newRow("json for a list") << QStringList{"--list", "FogkoMind", "--format", "json"};
        QTest::newRow("pdf to standard output") << QStringList{"--format", "pdf"};
    }
    void badFormats()
    {
        QFETCH(QStringList, args);
        const Result r = run(args);
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPontarReportExport)
#include "test_pontar_report_export.moc"
