#include "PosixFiles.h"
#include "TestSupport.h"
#include "ToolRun.h"

#include "data/HostFileGuard.h"
#include "data/platform/NumericLocale.h"
#include "details/ListExport.h"
#include "lists/MonthReport.h"
#include "lists/TableExport.h"
#include "ui/MessageBox.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <clocale>
#include <cstdio>

namespace {

QByteArray Run(const QString &program, const QStringList &args)
{
    return runTool(program, args).out;
}

TableExport::Table Sample()
{
    TableExport::Table t;
    t.title = QStringLiteral("I03 - Fogkő-eltávolítás - hiányzik");
    t.subtitle << QStringLiteral("Csoport: Felnőtt rendelő") << QStringLiteral("Időszak: 2023. április");
    t.columns = {{QStringLiteral("TAJ szám"), true},
                 {QStringLiteral("Név")},
                 {QStringLiteral("Életkor")},
                 {QStringLiteral("Utolsó megjelenés")}};
    t.rows = {{QStringLiteral("011111110"), QStringLiteral("Kiss; Anna"), 43.0, QDate(2023, 4, 30)},
              {QStringLiteral("022222220"), QStringLiteral("\"Dr.\" Nagy\nBéla"), 7, QVariant()}};
    return t;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

int ModeOf(const QString &path)
{
    return PosixFiles::modeOf(path);
}

// One column of text values (names) and one identifier column (TAJ).
TableExport::Table OneRow(const QString &taj, const QString &name)
{
    TableExport::Table t;
    t.title = QStringLiteral("Lista");
    t.columns = {{QStringLiteral("TAJ szám"), true}, {QStringLiteral("Név")}};
    t.rows = {{taj, name}};
    return t;
}

} // namespace

class TestTableExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSeams> seams;

private slots:
    // As the program does once Qt is up (under hu_HU Qt has set the C
    // library's numbers to the decimal comma).
    void initTestCase() { NumericLocale::useC(); }
    void init() { seams = std::make_unique<TestSeams>(); }
    void cleanup() { seams.reset(); }

    // A window closed mid-way neither stops the work nor hears of its end;
    // the thread is freed once the work is done. The last round leaves its
    // work running as the tests end: the program's end waits for it and
    // frees the thread (the sanitizer build sees one left behind).
    void workOutlivesItsWindow()
    {
        for (const bool waitHere : {true, false}) {
            auto worker = std::make_shared<std::atomic<QThread *>>(nullptr);
            auto release = std::make_shared<std::atomic<bool>>(false);
            auto finished = std::make_shared<std::atomic<bool>>(false);
            bool told = false;
            auto *window = new QWidget;
            ListExport::runWithProgress(
                window, QStringLiteral("Mentés"),
                [worker, release, finished](const TableExport::Progress &) {
                    *worker = QThread::currentThread();
                    while (!*release)
                        QThread::msleep(1);
                    QThread::msleep(50);
                    *finished = true;
                    return QString();
                },
                [&told](const QString &) { told = true; });
            QTRY_VERIFY(*worker != nullptr);
            const QPointer<QThread> thread(worker->load());
            delete window;
            *release = true;
            if (!waitHere)
                return;
            QTRY_VERIFY(thread.isNull());
            QVERIFY(*finished);
            QVERIFY(!told);
        }
    }

    void csvBytes()
    {
        const QByteArray expected =
            "\xEF\xBB\xBF"
            "TAJ sz\xC3\xA1m;N\xC3\xA9v;\xC3\x89letkor;Utols\xC3\xB3 megjelen\xC3\xA9s\r\n"
            "=\"011111110\";\"Kiss; Anna\";43;2023.04.30.\r\n"
            "=\"022222220\";\"\"\"Dr.\"\" Nagy\nB\xC3\xA9la\";7;\r\n";
        QCOMPARE(TableExport::toCsv(Sample()), expected);
    }

    void tsvForTheClipboard()
    {
        QCOMPARE(
            TableExport::toTsv(Sample(), false),
            QStringLiteral("011111110\tKiss; Anna\t43\t2023.04.30.\n022222220\t\"Dr.\" Nagy Béla\t7\t\n"));
    }

    void xlsxReadBack()
    {
        const QString path = seams->dir() + QStringLiteral("lista.xlsx");
        QCOMPARE(TableExport::writeXlsx(Sample(), path), QString());
        const QString sheet =
            QString::fromUtf8(Run(QStringLiteral("unzip"), {"-p", path, "xl/worksheets/sheet1.xml"}));
        const QString strings =
            QString::fromUtf8(Run(QStringLiteral("unzip"), {"-p", path, "xl/sharedStrings.xml"}));
        const QString styles = QString::fromUtf8(Run(QStringLiteral("unzip"), {"-p", path, "xl/styles.xml"}));
        QVERIFY2(!sheet.isEmpty(), "no sheet in the workbook");
        // The TAJ number is a shared string (text), with its leading zero.
        static const QRegularExpression a2(QStringLiteral("<c r=\"A2\"[^>]*t=\"s\"[^>]*><v>(\\d+)</v>"));
        const QRegularExpressionMatch taj = a2.match(sheet);
        QVERIFY2(taj.hasMatch(), qPrintable(sheet.left(600)));
        QVERIFY(strings.contains(QStringLiteral("<t>011111110</t>")));
        // The date is a number (Excel's serial of 2023-04-30) with a date format.
        static const QRegularExpression d2(QStringLiteral("<c r=\"D2\" s=\"\\d+\"><v>45046</v>"));
        QVERIFY2(d2.match(sheet).hasMatch(), qPrintable(sheet));
        QVERIFY(styles.contains(QStringLiteral("formatCode=\"yyyy.mm.dd.\"")));
        QVERIFY(styles.contains(QStringLiteral("<b/>")));
        QVERIFY(sheet.contains(QStringLiteral("<c r=\"C2\"")) && sheet.contains(QStringLiteral("<v>43</v>")));
        QVERIFY(sheet.contains(QStringLiteral("<col ")));            // fitted widths
        QVERIFY(sheet.contains(QStringLiteral("state=\"frozen\""))); // header stays on top
    }

    void pdfPagesAndTitle_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("severalPages");
        QTest::newRow("short") << 2 << false;
        QTest::newRow("long") << 400 << true;
    }
    void pdfPagesAndTitle()
    {
        QFETCH(int, rows);
        QFETCH(bool, severalPages);
        TableExport::Table t = Sample();
        while (t.rows.size() < rows)
            t.rows << t.rows.constFirst();
        t.rows.resize(rows);
        const QString path = seams->dir() + QStringLiteral("lista.pdf");
        QCOMPARE(TableExport::writePdf(t, path, QDateTime(QDate(2023, 5, 15), QTime(10, 0))), QString());
        const QString info = QString::fromUtf8(Run(QStringLiteral("pdfinfo"), {path}));
        static const QRegularExpression pagesRe(QStringLiteral("Pages:\\s+(\\d+)"));
        const int pages = pagesRe.match(info).captured(1).toInt();
        QCOMPARE(pages > 1, severalPages);
        QVERIFY(pages >= 1);
        const QString text = QString::fromUtf8(Run(QStringLiteral("pdftotext"), {"-layout", path, "-"}));
        QVERIFY(text.contains(QStringLiteral("I03 - Fogkő-eltávolítás - hiányzik")));
        QVERIFY(text.contains(QStringLiteral("Csoport: Felnőtt rendelő")));
        QVERIFY(text.contains(QStringLiteral("Nyomtatva: 2023.05.15. 10:00")));
        QVERIFY(text.contains(QStringLiteral("%1. / %1. oldal").arg(pages)));
        QVERIFY(text.contains(QStringLiteral("011111110")));
    }

    void monthReportIsOnePage()
    {
        MonthReport r;
        r.group = {QStringLiteral("Felnőtt rendelő"), QStringLiteral("Felnőtt"), QStringLiteral("01, 02")};
        r.year = 2023;
        r.month = 4;
        r.i12.N = 40;
        r.i12.R = 2;
        r.i12.rootCanalPercent = QStringLiteral("5,00");
        r.i12.extractionPercent = QStringLiteral("0,00");
        r.i03.kind = CareKind::Fogko;
        r.i03.N = 20;
        r.i03.D = 4;
        r.i03.percent = QStringLiteral("20,00");
        r.i03.target80 = neededForTarget(20, 4, 80);
        r.i03.target90 = neededForTarget(20, 4, 90);
        r.i04.kind = CareKind::Szures;
        r.miscoded = 3;
        r.madeAt = QDateTime(QDate(2023, 5, 15), QTime(10, 0));
        const QString path = seams->dir() + QStringLiteral("havi.pdf");
        QCOMPARE(writeMonthReportPdf(r, path), QString());
        QVERIFY(QString::fromUtf8(Run(QStringLiteral("pdfinfo"), {path}))
                    .contains(QRegularExpression("Pages:\\s+1\\n")));
        const QString text = QString::fromUtf8(Run(QStringLiteral("pdftotext"), {"-layout", path, "-"}));
        for (const char *expected :
             {"Havi indikátorjelentés", "Csoport: Felnőtt rendelő", "Időszak: 2023. április", "2 / 40 fog",
              "5,00%", "4 / 20 fő", "még 12 ellátás, vagy 60 új páciens", "3 szűrés TA185 kóddal",
              "Készült: 2023.05.15. 10:00"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
    }

    // A failed write leaves the old file as it was and nothing beside it.
    void safeWrites()
    {
        const QString path = seams->dir() + QStringLiteral("lista.csv");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        const QString problem = TableExport::writeFileSafely(path, [](const QString &temp) {
            QFile f(temp);
            f.open(QIODevice::WriteOnly);
            f.write("half");
            return QStringLiteral("Megtelt a lemez.");
        });
        QVERIFY(problem.contains(QStringLiteral("Megtelt a lemez.")));
        QFile check(path);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("old"));
        QCOMPARE(QDir(seams->dir()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("lista")),
                 QStringList{QStringLiteral("lista.csv")});
        // A folder that does not exist: a message, no file.
        const QString nowhere = seams->dir() + QStringLiteral("nincs/lista.csv");
        QVERIFY(!TableExport::writeCsv(Sample(), nowhere).isEmpty());
        QVERIFY(!QFile::exists(nowhere));
    }

    void saveAsAsksBeforeReplacing_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("yes") << int(MessageBox::Yes) << true;
        QTest::newRow("no") << int(MessageBox::No) << false;
    }
    void saveAsAsksBeforeReplacing()
    {
        QFETCH(int, answer);
        QFETCH(bool, replaced);
        const QString path = seams->dir() + QStringLiteral("Fogko_hianyzik_2023_04.csv");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QString proposed;
        ListExport::AskSaveFileName = [&](QWidget *, const QString &p, const QString &) {
            proposed = p;
            return path.chopped(4); // the user typed no extension
        };
        MessageBox::setNextAnswer(MessageBox::Button(answer));
        const QString written = ListExport::saveAs(nullptr, Sample(), ExportFormat::Csv,
                                                   QStringLiteral("Fogko_hianyzik_2023_04"));
        QCOMPARE(proposed,
                 QDir(ListExport::defaultFolder()).filePath(QStringLiteral("Fogko_hianyzik_2023_04.csv")));
        QVERIFY(!proposed.startsWith(seams->dir())); // not the program's folder
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().constFirst().icon, MessageBox::Question);
        QCOMPARE(written, replaced ? path : QString());
        QFile check(path);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll().startsWith("\xEF\xBB\xBF"), replaced);
    }

    // A value from the database reaches a spreadsheet as text: never a
    // formula, and an identifier keeps its leading zero.
    void csvCellsStayText_data()
    {
        QTest::addColumn<QString>("taj");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("line"); // the data row of the CSV
        QTest::newRow("TAJ with a leading zero") << "011693660"
                                                 << "Kiss Anna" << QByteArray("=\"011693660\";Kiss Anna\r\n");
        QTest::newRow("formula name")
            << "123456788"
            << "=HYPERLINK(\"http://x\",\"y\")"
            << QByteArray("=\"123456788\";\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"\r\n");
        QTest::newRow("plus") << "1"
                              << "+36 1 234" << QByteArray("=\"1\";'+36 1 234\r\n");
        QTest::newRow("minus") << "1"
                               << "-2+3" << QByteArray("=\"1\";'-2+3\r\n");
        QTest::newRow("at") << "1"
                            << "@SUM(A1)" << QByteArray("=\"1\";'@SUM(A1)\r\n");
        QTest::newRow("tab") << "1"
                             << "\t=1" << QByteArray("=\"1\";'\t=1\r\n");
        QTest::newRow("carriage return") << "1"
                                         << "\r=1" << QByteArray("=\"1\";\"'\r=1\"\r\n");
        QTest::newRow("formula in the TAJ column") << "=1+1"
                                                   << "x" << QByteArray("'=1+1;x\r\n");
        QTest::newRow("TAJ that is not digits only") << "01 23"
                                                     << "x" << QByteArray("01 23;x\r\n");
        QTest::newRow("equals sign inside is harmless") << "2"
                                                        << "Kiss=Anna" << QByteArray("=\"2\";Kiss=Anna\r\n");
    }
    void csvCellsStayText()
    {
        QFETCH(QString, taj);
        QFETCH(QString, name);
        QFETCH(QByteArray, line);
        const QByteArray csv = TableExport::toCsv(OneRow(taj, name));
        QCOMPARE(csv, QByteArray("\xEF\xBB\xBFTAJ sz\xC3\xA1m;N\xC3\xA9v\r\n") + line);
    }

    // Ctrl+C: plain text as before, and an HTML table whose text cells a
    // spreadsheet takes as text (leading zero kept, no formula).
    void clipboardMarksTextCells()
    {
        TableExport::Table t =
            OneRow(QStringLiteral("011693660"), QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"));
        t.columns.append({QStringLiteral("Életkor")});
        t.rows[0].append(43.0);
        std::unique_ptr<QMimeData> data(TableExport::toClipboard(t, false));
        QCOMPARE(data->text(), QStringLiteral("011693660\t=HYPERLINK(\"http://x\",\"y\")\t43\n"));
        const QString html = data->html();
        const QString text = QStringLiteral("<td style=\"mso-number-format:'\\@'\">");
        QVERIFY2(html.contains(text + QStringLiteral("011693660</td>")), qPrintable(html));
        QVERIFY2(html.contains(text + QStringLiteral("=HYPERLINK(&quot;http://x&quot;,&quot;y&quot;)</td>")),
                 qPrintable(html));
        QVERIFY(html.contains(QStringLiteral("<td>43</td>")));
    }

    // What a cell cannot hold is cut with a mark, never dropped or cut unseen.
    void sheetStrings_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        const QString longest(TableExport::MaxSheetCellLength, QLatin1Char('a'));
        QTest::newRow("plain") << "Kiss Anna"
                               << "Kiss Anna";
        QTest::newRow("NUL inside") << QStringLiteral("Kiss") + QChar(u'\0') + QStringLiteral("Anna")
                                    << QStringLiteral("Kiss\uFFFDAnna");
        QTest::newRow("as long as a cell holds") << longest << longest;
        QTest::newRow("one more") << longest + QLatin1Char('b') << longest.chopped(1) + QChar(0x2026);
        const QString smile = QStringLiteral("\U0001F600");
        QTest::newRow("characters outside the BMP count once")
            << smile.repeated(TableExport::MaxSheetCellLength)
            << smile.repeated(TableExport::MaxSheetCellLength);
        QTest::newRow("and are never split")
            << smile.repeated(TableExport::MaxSheetCellLength + 1)
            << smile.repeated(TableExport::MaxSheetCellLength - 1) + QChar(0x2026);
    }
    void sheetStrings()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(TableExport::sheetString(value), expected);
    }

    // The workbook read back: strings stay strings (no formula), a NUL and an
    // over-long value are written, marked.
    void xlsxHostileValues()
    {
        TableExport::Table t =
            OneRow(QStringLiteral("011693660"), QStringLiteral("=HYPERLINK(\"http://x\",\"y\")"));
        t.rows.append(
            {QStringLiteral("022222220"), QStringLiteral("Kiss") + QChar(u'\0') + QStringLiteral("Anna")});
        t.rows.append({QStringLiteral("033333330"), QString(40000, QLatin1Char('x'))});
        const QString path = seams->dir() + QStringLiteral("lista.xlsx");
        QCOMPARE(TableExport::writeXlsx(t, path), QString());
        const QString sheet =
            QString::fromUtf8(Run(QStringLiteral("unzip"), {"-p", path, "xl/worksheets/sheet1.xml"}));
        const QString strings =
            QString::fromUtf8(Run(QStringLiteral("unzip"), {"-p", path, "xl/sharedStrings.xml"}));
        QVERIFY2(!sheet.contains(QStringLiteral("<f>")), qPrintable(sheet.left(2000)));
        QVERIFY2(strings.contains(QStringLiteral("<t>=HYPERLINK(\"http://x\",\"y\")</t>")),
                 qPrintable(strings.left(300)));
        QVERIFY(strings.contains(QStringLiteral("Kiss\uFFFDAnna")));
        QVERIFY(
            strings.contains(QString(TableExport::MaxSheetCellLength - 1, QLatin1Char('x')) + QChar(0x2026)));
        for (const char *cell : {"B2", "B3", "B4"})
            QVERIFY2(sheet.contains(QStringLiteral("<c r=\"%1\"").arg(QLatin1String(cell))), cell);
    }

    // An error of the XLSX library is reported, and no file is left; before,
    // the cells it refused were silently missing.
    void xlsxLibraryErrorsAreReported()
    {
        TableExport::Table t;
        t.title = QStringLiteral("Lista");
        t.columns.resize(16384 + 1); // one more column than a sheet has
        t.columns.last().title = QStringLiteral("túl sok");
        const QString path = seams->dir() + QStringLiteral("lista.xlsx");
        const QString problem = TableExport::writeXlsx(t, path);
        QVERIFY2(problem.contains(QStringLiteral("Az Excel-fájl nem készült el")), qPrintable(problem));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(seams->dir()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("lista")),
                 QStringList());
    }

    // Under a Hungarian locale the C library writes "4,21"; the program puts
    // numbers back to the C form once Qt is up, as this test does.
    void xlsxNumbersUnderHungarianLocale()
    {
        const QByteArray before = std::setlocale(LC_NUMERIC, nullptr);
#ifdef Q_OS_WIN
        const char *hungarian = "Hungarian_Hungary.1250";
#else
        const char *hungarian = "hu_HU.UTF-8";
#endif
        if (!std::setlocale(LC_NUMERIC, hungarian))
            QSKIP("no Hungarian locale here (scripts/setup makes it)");
        char shown[16];
        std::snprintf(shown, sizeof shown, "%.2f", 4.21);
        QCOMPARE(QByteArray(shown), QByteArray("4,21")); // the fault this guards against
        NumericLocale::useC();
        TableExport::Table t = Sample();
        t.rows[0][2] = 4.21;
        const QString path = seams->dir() + QStringLiteral("lista.xlsx");
        const QString problem = TableExport::writeXlsx(t, path);
        std::setlocale(LC_NUMERIC, before.constData());
        QCOMPARE(problem, QString());
        const QString sheet =
            QString::fromUtf8(Run(QStringLiteral("unzip"), {"-p", path, "xl/worksheets/sheet1.xml"}));
        QVERIFY2(sheet.contains(QStringLiteral("<v>4.21</v>")), qPrintable(sheet));
        QVERIFY(sheet.contains(QRegularExpression(QStringLiteral("width=\"\\d+\\.\\d+\""))));
        QVERIFY(sheet.contains(QStringLiteral("left=\"0.7\"")));
        QVERIFY2(!sheet.contains(QRegularExpression(QStringLiteral("=\"\\d+,\\d+\"|<v>\\d+,\\d+</v>"))),
                 qPrintable(sheet));
    }

    // What stands at the target decides: a plain file is replaced, keeping its
    // mode; anything else is refused and left as it was; a new file gets what
    // the umask allows.
    void exportTargets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("umask");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("mode"); // of the file written, -1 when refused
        QTest::newRow("new file, umask 022") << "new" << 022 << true << 0644;
        QTest::newRow("new file, umask 077") << "new" << 077 << true << 0600;
        QTest::newRow("new file, umask 027") << "new" << 027 << true << 0640;
        QTest::newRow("replaced 0600 keeps it under 022") << "old0600" << 022 << true << 0600;
        QTest::newRow("replaced 0640 keeps it under 077") << "old0640" << 077 << true << 0640;
        QTest::newRow("link to a plain file: the file is replaced") << "link" << 022 << true << 0600;
        QTest::newRow("link to a device node") << "devicelink" << 022 << false << -1;
        QTest::newRow("device node") << "device" << 022 << false << -1;
        QTest::newRow("pipe") << "fifo" << 022 << false << -1;
        QTest::newRow("folder") << "folder" << 022 << false << -1;
        QTest::newRow("link leading nowhere") << "dangling" << 022 << false << -1;
    }
    void exportTargets()
    {
        QFETCH(QString, kind);
        QFETCH(int, umask);
        QFETCH(bool, written);
        QFETCH(int, mode);
        if (kind != QLatin1String("folder"))
            SKIP_ON_WINDOWS("no file modes, umask, device nodes, pipes or symbolic links");
        QString path = seams->dir() + QStringLiteral("lista.csv");
        QString checked = path; // where the new contents must be
        if (kind.startsWith(QLatin1String("old"))) {
            WriteAll(path, "old");
            QVERIFY(
                QFile::setPermissions(path, kind == QLatin1String("old0600")
                                                ? QFile::ReadOwner | QFile::WriteOwner
                                                : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        } else if (kind == QLatin1String("link")) {
            checked = seams->dir() + QStringLiteral("valodi.csv");
            WriteAll(checked, "old");
            QVERIFY(QFile::setPermissions(checked, QFile::ReadOwner | QFile::WriteOwner));
            QVERIFY(QFile::link(checked, path));
        } else if (kind == QLatin1String("devicelink")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        } else if (kind == QLatin1String("device")) {
            // A node of its own, so that a fault could never replace the system's /dev/null.
            if (!PosixFiles::makeNullDevice(path))
                QSKIP("making a device node needs root");
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(PosixFiles::makeFifo(path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(seams->dir() + QStringLiteral("nincs/ilyen.csv"), path));
        }
        const QStringList before =
            QDir(seams->dir())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const int saved = PosixFiles::setUmask(umask);
        const QString problem = TableExport::writeCsv(Sample(), path);
        PosixFiles::setUmask(saved);
        if (written) {
            QCOMPARE(problem, QString());
            QVERIFY(ReadAll(checked).startsWith("\xEF\xBB\xBF"));
            QCOMPARE(ModeOf(checked), mode);
            QCOMPARE(QFileInfo(path).isSymLink(), kind == QLatin1String("link"));
        } else {
            QVERIFY(!problem.isEmpty());
            QCOMPARE(QDir(seams->dir())
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                     before);
            QVERIFY(PosixFiles::existsItself(path));
            QVERIFY(!PosixFiles::isPlainFileItself(path));
        }
    }

    // The practice's database is never an export's target, by any name.
    void databaseIsNeverReplaced_data()
    {
        QTest::addColumn<QString>("form");
        QTest::newRow("the same path") << "same";
        QTest::newRow("another spelling of the path") << "dots";
        QTest::newRow("symbolic link") << "symlink";
        QTest::newRow("hard link") << "hardlink";
        QTest::newRow("Access lock file, not there yet") << "ldb";
        QTest::newRow("Access lock file, there") << "ldb-existing";
        QTest::newRow("SQLite journal") << "journal";
        QTest::newRow("save dialog, hard link") << "dialog";
    }
    void databaseIsNeverReplaced()
    {
        QFETCH(QString, form);
        const QString db = seams->dir() + QStringLiteral("dentora.mdb");
        const QByteArray contents("Standard Jet DB, as it was");
        WriteAll(db, contents);
        HostFileGuard::clear();
        HostFileGuard::protect(db);
        QString target = db;
        if (form == QLatin1String("dots")) {
            QVERIFY(QDir().mkdir(seams->dir() + QStringLiteral("sub")));
            target = seams->dir() + QStringLiteral("sub/../dentora.mdb");
        } else if (form == QLatin1String("symlink")) {
            SKIP_ON_WINDOWS("QFile::link makes a shortcut, not a link");
            target = seams->dir() + QStringLiteral("lista.pdf");
            QVERIFY(QFile::link(db, target));
        } else if (form == QLatin1String("hardlink") || form == QLatin1String("dialog")) {
            target = seams->dir() + QStringLiteral("lista.csv");
            QVERIFY(PosixFiles::makeHardLink(db, target));
        } else if (form.startsWith(QLatin1String("ldb"))) {
            target = seams->dir() + QStringLiteral("dentora.ldb");
            if (form == QLatin1String("ldb-existing"))
                WriteAll(target, "lock");
        } else if (form == QLatin1String("journal")) {
            target = db + QStringLiteral("-journal");
        }
        const bool targetExisted = QFileInfo::exists(target);

        QString problem;
        if (form == QLatin1String("dialog")) {
            ListExport::AskSaveFileName = [&](QWidget *, const QString &, const QString &) { return target; };
            QCOMPARE(ListExport::saveAs(nullptr, Sample(), ExportFormat::Csv, QStringLiteral("lista")),
                     QString());
            QCOMPARE(MessageBox::shown().size(), 1); // the refusal, not the question of replacing
            QCOMPARE(MessageBox::shown().constFirst().icon, MessageBox::Warning);
            problem = MessageBox::shown().constFirst().text;
        } else {
            problem = TableExport::writeCsv(Sample(), target);
        }
        HostFileGuard::clear();
        QVERIFY2(problem.contains(QStringLiteral("adatbázis")), qPrintable(problem));
        QCOMPARE(ReadAll(db), contents);
        QCOMPARE(QFileInfo::exists(target), targetExisted);
        // Another file beside it is written as ever.
        QCOMPARE(TableExport::writeCsv(Sample(), seams->dir() + QStringLiteral("masik.csv")), QString());
    }

    // The check a window's own writer (the trend's charts) asks before it writes.
    void targetRefusal_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new file") << "new" << false;
        QTest::newRow("plain file") << "plain" << false;
        QTest::newRow("the database") << "db" << true;
        QTest::newRow("link to the database") << "dblink" << true;
        QTest::newRow("link to /dev/null") << "devnull" << true;
        QTest::newRow("pipe") << "fifo" << true;
    }
    void targetRefusal()
    {
        QFETCH(QString, kind);
        QFETCH(bool, refused);
        const QString db = seams->dir() + QStringLiteral("dentora.db");
        WriteAll(db, "SQLite format 3");
        HostFileGuard::clear();
        HostFileGuard::protect(db);
        if (kind == QLatin1String("dblink") || kind == QLatin1String("devnull") ||
            kind == QLatin1String("fifo"))
            SKIP_ON_WINDOWS("no symbolic links, device files or pipes");
        QString path = seams->dir() + QStringLiteral("trend.png");
        if (kind == QLatin1String("plain"))
            WriteAll(path, "old");
        else if (kind == QLatin1String("db"))
            path = db;
        else if (kind == QLatin1String("dblink"))
            QVERIFY(QFile::link(db, path));
        else if (kind == QLatin1String("devnull"))
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(PosixFiles::makeFifo(path));
        const QString why = TableExport::targetRefusal(path);
        HostFileGuard::clear();
        QCOMPARE(!why.isEmpty(), refused);
    }

    // A long name is cut in its own column; TAJ numbers and dates stay whole.
    void pdfColumnWidths_data()
    {
        QTest::addColumn<QVector<qreal>>("natural");
        QTest::addColumn<qreal>("available");
        QTest::addColumn<QVector<qreal>>("expected");
        QTest::newRow("fits: unchanged") << QVector<qreal>{10, 20, 30} << 100.0 << QVector<qreal>{10, 20, 30};
        QTest::newRow("one long column gives up the rest")
            << QVector<qreal>{10, 200, 15} << 100.0 << QVector<qreal>{10, 75, 15};
        QTest::newRow("two long columns share it")
            << QVector<qreal>{10, 200, 150, 10} << 100.0 << QVector<qreal>{10, 40, 40, 10};
        QTest::newRow("all too wide: equal shares")
            << QVector<qreal>{50, 60, 70} << 90.0 << QVector<qreal>{30, 30, 30};
    }
    void pdfColumnWidths()
    {
        QFETCH(QVector<qreal>, natural);
        QFETCH(qreal, available);
        QFETCH(QVector<qreal>, expected);
        QCOMPARE(TableExport::fitColumns(natural, available), expected);
    }

    void pdfLongNameLeavesTajWhole_data()
    {
        QTest::addColumn<int>("nameLength");
        QTest::newRow("90 characters") << 90;
        QTest::newRow("300 characters") << 300;
    }
    void pdfLongNameLeavesTajWhole()
    {
        QFETCH(int, nameLength);
        TableExport::Table t = Sample();
        t.columns.append({QStringLiteral("Fog")});
        t.columns.append({QStringLiteral("Dátum")});
        for (auto &row : t.rows) {
            row.append(36);
            row.append(QDate(2023, 4, 12));
        }
        t.rows[1][1] = QString(nameLength, QLatin1Char('N'));
        const QString path = seams->dir() + QStringLiteral("lista.pdf");
        QCOMPARE(TableExport::writePdf(t, path, QDateTime(QDate(2023, 5, 15), QTime(10, 0))), QString());
        const QString text = QString::fromUtf8(Run(QStringLiteral("pdftotext"), {"-layout", path, "-"}));
        for (const char *whole :
             {"011111110", "022222220", "2023.04.30.", "2023.04.12.", "Utolsó megjelenés"})
            QVERIFY2(text.contains(QString::fromUtf8(whole)), qPrintable(text));
        QVERIFY2(!text.contains(QString(nameLength, QLatin1Char('N'))), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("NNNNNNNNNN…")));
    }
};

QTEST_MAIN(TestTableExport)
#include "test_table_export.moc"
