#include "PosixFiles.h"
#include "TestSupport.h"
#include "ToolRun.h"

#include <QtTest>

// pontar-report's lists and month report in files, on a practice of three
// adults in surgery 01 in April 2023.
class TestPontarReportExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSeams> seams;
    // Shared by the tests as input. A test that aims an output at a database works on a copy of
    // it.
    QString db;
    QString hostileDb; // a name that is a formula, one of 90 characters

    // A tool run; a shell line when given (its "$@" are program and args).
    static ToolRun runWith(const QString &program, const QStringList &args, const QString &shell = QString(),
                           const QByteArray &locale = QByteArray())
    {
        ToolOptions options;
        options.shell = shell;
        if (!locale.isEmpty())
            options.environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
        return runTool(program, args, options);
    }
    ToolRun run(const QStringList &extra, const QString &shell = QString(),
                const QString &database = QString(), const QByteArray &locale = QByteArray())
    {
        return runWith(QStringLiteral(PONTAR_REPORT_PATH),
                       QStringList{"--db", database.isEmpty() ? db : database, "--type", "Felnőtt", "--codes",
                                   "01", "--year", "2023", "--month", "4"} +
                           extra,
                       shell, locale);
    }
    static QByteArray readAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QByteArray tool(const QString &program, const QStringList &args)
    {
        return runTool(program, args).out;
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
        // With a TA111 in April this adult is done, so the FogkoHianyzik lists hold the other two.
        f.care(f.visit(kiss, QStringLiteral("2023.04.10."), QStringLiteral("01")), QStringLiteral("TA111"));
        // The semicolon in the name is the separator of the CSV, so listFiles can tell whether
        // such a field is quoted.
        const int nagy = f.patient(QStringLiteral("022222220"), QStringLiteral("Nagy; Béla"),
                                   QStringLiteral("1970.03.03."));
        f.visit(nagy, QStringLiteral("2023.04.12."), QStringLiteral("01"));
        const int toth =
            f.patient(QStringLiteral("033333330"), QStringLiteral("Tóth Éva"), QStringLiteral("1990.07.07."));
        f.visit(toth, QStringLiteral("2023.04.20."), QStringLiteral("01"));
        f.close();

        hostileDb = seams->dir() + QStringLiteral("hostile.db");
        FixtureDb h(hostileDb);
        h.surgery(QStringLiteral("01"));
        // A name that a spreadsheet would run as a formula if it were written without care. Its
        // visit is on the 10th, apart from the others on the 11th, which hostileNames counts.
        const int formula =
            h.patient(QStringLiteral("044444440"), QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"),
                      QStringLiteral("1980.01.01."));
        h.visit(formula, QStringLiteral("2023.04.10."), QStringLiteral("01"));
        // The start has 22 characters and each round adds 13, so six rounds reach 100 and the cut
        // leaves exactly 90.
        QString longName = QStringLiteral("Hosszúnevű-Kettősnevű ");
        while (longName.size() < 90)
            longName += QStringLiteral("Máriaterézia ");
        longName.truncate(90);
        // Three patients with the same long name and the same day, so a row damaged by the name's
        // length shows as a missing TAJ or a date count below 3.
        for (const char *taj : {"055555550", "066666660", "077777770"}) {
            const int p = h.patient(QString::fromLatin1(taj), longName, QStringLiteral("1975.05.05."));
            h.visit(p, QStringLiteral("2023.04.11."), QStringLiteral("01"));
        }
        h.close();
    }
    void cleanupTestCase() { seams.reset(); }

    void missingListAsTsvOnStandardOutput()
    {
        const ToolRun r = run({"--list", "FogkoHianyzik"});
        QCOMPARE(r.exitCode, 0);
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
        const ToolRun r = run({"--list", "FogkoHianyzik", "--format", format, "--output", path});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        if (format == QLatin1String("csv")) {
            QVERIFY(bytes.startsWith("\xEF\xBB\xBFTAJ sz\xC3\xA1m;N\xC3\xA9v;"));
            QVERIFY(bytes.contains("=\"022222220\";\"Nagy; B\xC3\xA9la\";53;2023.04.12.\r\n"));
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
        const ToolRun r = run({"--format", "pdf", "--output", path, "--group", "Felnőtt rendelő"});
        QVERIFY2(r.exitCode == 0, r.err.constData());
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
        const ToolRun r = run(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
    }

    // The host database is never an output, by whatever name; nothing of it changes.
    void outputOntoTheDatabase_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("month report PDF onto the same path") << "same" << QStringList{"--format", "pdf"};
        QTest::newRow("CSV list through a symbolic link")
            << "symlink" << QStringList{"--list", "FogkoHianyzik", "--format", "csv"};
        QTest::newRow("XLSX list through a hard link")
            << "hardlink" << QStringList{"--list", "FogkoHianyzik", "--format", "xlsx"};
        QTest::newRow("JSON onto another spelling of the path") << "dots" << QStringList{};
        QTest::newRow("TSV onto its journal") << "journal" << QStringList{"--list", "FogkoMind"};
    }
    void outputOntoTheDatabase()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, args);
        const QString copy = seams->dir() + QStringLiteral("sajat.db");
        QFile::remove(copy);
        QVERIFY(QFile::copy(db, copy));
        const QByteArray before = readAll(copy);
        QString output = copy;
        if (form == QLatin1String("symlink")) {
            SKIP_ON_WINDOWS("QFile::link makes a shortcut, not a link");
            output = seams->dir() + QStringLiteral("lista.csv");
            QFile::remove(output);
            QVERIFY(QFile::link(copy, output));
        } else if (form == QLatin1String("hardlink")) {
            output = seams->dir() + QStringLiteral("lista.xlsx");
            QFile::remove(output);
            QVERIFY(PosixFiles::makeHardLink(copy, output));
        } else if (form == QLatin1String("dots")) {
            output = seams->dir() + QStringLiteral("./../") + QFileInfo(seams->dir().chopped(1)).fileName() +
                     QStringLiteral("/sajat.db");
        } else if (form == QLatin1String("journal")) {
            output = copy + QStringLiteral("-journal");
        }
        const ToolRun r = run(args + QStringList{"--output", output}, QString(), copy);
        QVERIFY2(r.exitCode != 0, r.err.constData());
        QVERIFY2(QString::fromLocal8Bit(r.err).contains(QStringLiteral("adatbázis")), r.err.constData());
        QCOMPARE(readAll(copy), before);
        if (form == QLatin1String("journal"))
            QVERIFY(!QFile::exists(output));
    }

    // What stands at --output decides; a new file gets what the umask allows.
    void outputTargets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("format");
        QTest::newRow("device node, CSV") << "device"
                                          << "csv";
        QTest::newRow("link to /dev/null, PDF") << "devnull"
                                                << "pdf";
        QTest::newRow("pipe, XLSX") << "fifo"
                                    << "xlsx";
        QTest::newRow("umask 077, CSV") << "umask"
                                        << "csv";
        QTest::newRow("umask 077, XLSX") << "umask"
                                         << "xlsx";
        QTest::newRow("umask 077, PDF") << "umask"
                                        << "pdf";
        QTest::newRow("old file 0600 under umask 022") << "old"
                                                       << "csv";
    }
    void outputTargets()
    {
        QFETCH(QString, kind);
        QFETCH(QString, format);
        SKIP_ON_WINDOWS("no device nodes, pipes, umask or file modes");
        const QString path = seams->dir() + QStringLiteral("kimenet.") + format;
        QFile::remove(path);
        QString shell = QStringLiteral("umask 022; exec \"$@\"");
        if (kind == QLatin1String("device")) {
            if (!PosixFiles::makeNullDevice(path))
                QSKIP("making a device node needs root");
        } else if (kind == QLatin1String("devnull")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(PosixFiles::makeFifo(path));
        } else if (kind == QLatin1String("umask")) {
            shell = QStringLiteral("umask 077; exec \"$@\"");
        } else {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        }
        const ToolRun r = run({"--list", "FogkoHianyzik", "--format", format, "--output", path}, shell);
        QVERIFY(PosixFiles::existsItself(path));
        if (kind == QLatin1String("umask") || kind == QLatin1String("old")) {
            QVERIFY2(r.exitCode == 0, r.err.constData());
            QVERIFY(PosixFiles::isPlainFileItself(path));
            QCOMPARE(PosixFiles::modeOf(path), 0600); // patients' TAJ numbers are no one else's to read
        } else {
            QVERIFY(r.exitCode != 0);
            QVERIFY2(r.err.contains("nem"), r.err.constData());
            QVERIFY(!PosixFiles::isPlainFileItself(path));
        }
        QFile::remove(path);
    }

    // A failed standard output fails the tool.
    void fullStandardOutput_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("pontar-report JSON") << "report" << QStringList{};
        QTest::newRow("pontar-report list") << "report" << QStringList{"--list", "FogkoMind"};
        QTest::newRow("pontar-report trend CSV")
            << "report" << QStringList{"--trend", "3", "--format", "csv"};
        QTest::newRow("pontar-sql") << "sql" << QStringList{"select nev from betegtorzs"};
        QTest::newRow("pontar-sql --translate") << "sql" << QStringList{"--translate", "select 1"};
        QTest::newRow("pontar-advice") << "advice" << QStringList{"--codes", "01", "--taj", "011111110"};
    }
    void fullStandardOutput()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, args);
        SKIP_ON_WINDOWS("no /dev/full, a device whose writes fail");
        const QString full = QStringLiteral("exec \"$@\" > /dev/full");
        ToolRun r;
        if (tool == QLatin1String("report"))
            r = run(args, full);
        else if (tool == QLatin1String("sql"))
            r = runWith(QStringLiteral(PONTAR_SQL_PATH), QStringList{"--db", db} + args, full);
        else
            r = runWith(QStringLiteral(PONTAR_ADVICE_PATH), QStringList{"--db", db} + args, full);
        QVERIFY2(r.exitCode != 0, r.err.constData());
        QVERIFY2(r.err.contains("standard output"), r.err.constData());
        // The same to a working output succeeds.
        const QString fine = QStringLiteral("exec \"$@\" > /dev/null");
        if (tool == QLatin1String("report"))
            r = run(args, fine);
        else if (tool == QLatin1String("sql"))
            r = runWith(QStringLiteral(PONTAR_SQL_PATH), QStringList{"--db", db} + args, fine);
        else
            r = runWith(QStringLiteral(PONTAR_ADVICE_PATH), QStringList{"--db", db} + args, fine);
        QVERIFY2(r.exitCode == 0, r.err.constData());
    }

    // The whole tool under a Hungarian locale: numbers in the workbook keep
    // their point, and the sheet reads back.
    void xlsxUnderHungarianLocale()
    {
        if (runTool(QStringLiteral("/bin/sh"), {"-c", "locale -a | grep -qix hu_HU.utf8"}).exitCode != 0)
            QSKIP("no hu_HU.UTF-8 locale here (scripts/setup makes it)");
        const QString path = seams->dir() + QStringLiteral("hu.xlsx");
        const ToolRun r = run({"--list", "FogkoHianyzik", "--format", "xlsx", "--output", path}, QString(),
                              QString(), "hu_HU.UTF-8");
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QString sheet =
            QString::fromUtf8(tool(QStringLiteral("unzip"), {"-p", path, "xl/worksheets/sheet1.xml"}));
        const QString strings =
            QString::fromUtf8(tool(QStringLiteral("unzip"), {"-p", path, "xl/sharedStrings.xml"}));
        QVERIFY2(sheet.contains(QRegularExpression(QStringLiteral("<col [^>]*width=\"\\d+\\.\\d+\""))),
                 qPrintable(sheet));
        QVERIFY(sheet.contains(QStringLiteral("left=\"0.7\"")));
        QVERIFY2(!sheet.contains(QRegularExpression(QStringLiteral("=\"\\d+,\\d+\"|<v>\\d+,\\d+</v>"))),
                 qPrintable(sheet));
        QVERIFY(sheet.contains(QStringLiteral("<v>53</v>"))); // Nagy Béla's age, a number
        QVERIFY(strings.contains(QStringLiteral("<t>022222220</t>")));
        QVERIFY(strings.contains(QStringLiteral("Nagy; Béla")));
    }

    // Names from the database: a formula stays text, a long one leaves every
    // TAJ and date whole in the PDF.
    void hostileNames_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("csv") << "csv";
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("pdf") << "pdf";
    }
    void hostileNames()
    {
        QFETCH(QString, format);
        const QString path = seams->dir() + QStringLiteral("hostile.") + format;
        const ToolRun r =
            run({"--list", "FogkoHianyzik", "--format", format, "--output", path}, QString(), hostileDb);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        if (format == QLatin1String("csv")) {
            const QByteArray csv = readAll(path);
            QVERIFY2(csv.contains("=\"044444440\";\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\";"),
                     csv.constData());
            QVERIFY(csv.contains("=\"055555550\";"));
        } else if (format == QLatin1String("xlsx")) {
            const QString sheet =
                QString::fromUtf8(tool(QStringLiteral("unzip"), {"-p", path, "xl/worksheets/sheet1.xml"}));
            const QString strings =
                QString::fromUtf8(tool(QStringLiteral("unzip"), {"-p", path, "xl/sharedStrings.xml"}));
            QVERIFY(!sheet.contains(QStringLiteral("<f>")));
            QVERIFY2(strings.contains(QStringLiteral("<t>=HYPERLINK(\"http://x\",\"y\")</t>")),
                     qPrintable(strings.left(300)));
        } else {
            const QString text = QString::fromUtf8(tool(QStringLiteral("pdftotext"), {"-layout", path, "-"}));
            for (const char *taj : {"044444440", "055555550", "066666660", "077777770"})
                QVERIFY2(text.contains(QLatin1String(taj)), qPrintable(text));
            QCOMPARE(text.count(QStringLiteral("2023.04.11.")), 3);
            QVERIFY2(text.contains(QStringLiteral("…")),
                     qPrintable(text)); // the long name is cut, in its column
        }
    }
};

// A main function without a graphical application; the PDFs are produced by the tool in its own
// process.
QTEST_GUILESS_MAIN(TestPontarReportExport)
#include "test_pontar_report_export.moc"
