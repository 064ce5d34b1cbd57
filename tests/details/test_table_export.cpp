#include "TestSupport.h"

#include "data/platform/MessageBox.h"
#include "details/ListExport.h"
#include "details/MonthReport.h"
#include "details/TableExport.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace {

// Returns what an outside tool wrote to standard output. If the tool cannot be started or takes
// longer than a minute the result is empty, so a check for expected text in it then fails.
QByteArray Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return p.readAllStandardOutput();
}

// The cells are picked for their edge cases: identifiers with a leading zero, a semicolon, quotes
// and a line break inside names, a number as double and as integer, a date and an empty value.
// Several tests rely on these exact values and on their order.
TableExport::Table Sample()
{
    TableExport::Table t;
    t.title = QStringLiteral("I03 - Fogkő-eltávolítás - hiányzik");
    t.subtitle << QStringLiteral("Csoport: Felnőtt rendelő") << QStringLiteral("Időszak: 2023. április");
    t.columns = {{QStringLiteral("TAJ szám"), true},
                 {QStringLiteral("Név")},
                 {QStringLiteral("Életkor")},
                 {QStringLiteral("Utolsó megjelenés")}};
    // In the workbook the titles take row 1, so this row is row 2 there: A2 is the identifier, C2
    // the age and D2 the date.
    t.rows = {{QStringLiteral("011111110"), QStringLiteral("Kiss; Anna"), 43.0, QDate(2023, 4, 30)},
              {QStringLiteral("022222220"), QStringLiteral("\"Dr.\" Nagy\nBéla"), 7, QVariant()}};
    return t;
}

} // namespace

class TestTableExport : public QObject
{
    Q_OBJECT

private:
    // A new one for each data row; its dir() holds the files the tests write.
    std::unique_ptr<TestSeams> seams;

private slots:
    void init() { seams = std::make_unique<TestSeams>(); }
    void cleanup() { seams.reset(); }

    void csvBytes()
    {
        const QByteArray expected =
            "\xEF\xBB\xBF"
            "TAJ sz\xC3\xA1m;N\xC3\xA9v;\xC3\x89letkor;Utols\xC3\xB3 megjelen\xC3\xA9s\r\n"
            "011111110;\"Kiss; Anna\";43;2023.04.30.\r\n"
            "022222220;\"\"\"Dr.\"\" Nagy\nB\xC3\xA9la\";7;\r\n";
        QCOMPARE(TableExport::toCsv(Sample()), expected);
    }

    // With false the text starts at the first data row, without titles. Tabs and LF are the
    // separators here, so the line break inside the name becomes a space, while quotes stay as
    // they are and are not doubled. The empty last cell still has its tab.
    void tsvForTheClipboard()
    {
        QCOMPARE(
            TableExport::toTsv(Sample(), false),
            QStringLiteral("011111110\tKiss; Anna\t43\t2023.04.30.\n022222220\t\"Dr.\" Nagy Béla\t7\t\n"));
    }

    // A workbook is a ZIP archive of XML parts, so unzip -p can print the parts to be checked
    // without a spreadsheet program.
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
        // Type s means that the cell holds an index into the shared strings, not the text itself.
        // That is why the number is looked for in the other part as well.
        const QRegularExpressionMatch taj = a2.match(sheet);
        QVERIFY2(taj.hasMatch(), qPrintable(sheet.left(600)));
        QVERIFY(strings.contains(QStringLiteral("<t>011111110</t>")));
        // The date is a number (Excel's serial of 2023-04-30) with a date format.
        static const QRegularExpression d2(QStringLiteral("<c r=\"D2\" s=\"\\d+\"><v>45046</v>"));
        // The serial counts days: 1 January 2023 is 44927, and 30 April is 119 days later, which
        // gives 45046.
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
        // Repeats the first row until there are enough. The short case starts with two rows
        // already, so the loop does not run for it.
        while (t.rows.size() < rows)
            t.rows << t.rows.constFirst();
        t.rows.resize(rows);
        const QString path = seams->dir() + QStringLiteral("lista.pdf");
        // The time of printing is passed in, so the line with it can be checked word for word.
        QCOMPARE(TableExport::writePdf(t, path, QDateTime(QDate(2023, 5, 15), QTime(10, 0))), QString());
        const QString info = QString::fromUtf8(Run(QStringLiteral("pdfinfo"), {path}));
        static const QRegularExpression pagesRe(QStringLiteral("Pages:\\s+(\\d+)"));
        // When pdfinfo gives no page count the captured text is empty and the number 0.
        const int pages = pagesRe.match(info).captured(1).toInt();
        QCOMPARE(pages > 1, severalPages);
        // Zero pages would pass the comparison above in the short case, so the count is checked by
        // itself too.
        QVERIFY(pages >= 1);
        const QString text = QString::fromUtf8(Run(QStringLiteral("pdftotext"), {"-layout", path, "-"}));
        QVERIFY(text.contains(QStringLiteral("I03 - Fogkő-eltávolítás - hiányzik")));
        QVERIFY(text.contains(QStringLiteral("Csoport: Felnőtt rendelő")));
        QVERIFY(text.contains(QStringLiteral("Nyomtatva: 2023.05.15. 10:00")));
        // Both marks are replaced by the same number, which makes this the footer of the last
        // page. It shows that the total printed on the page agrees with the real page count.
        QVERIFY(text.contains(QStringLiteral("%1. / %1. oldal").arg(pages)));
        QVERIFY(text.contains(QStringLiteral("011111110")));
    }

    // Writes a report with some figures left at their defaults and checks that it still fits one
    // page.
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
        // 80% of 20 is 16, so 12 cares are missing after 4. With new patients who all get the care
        // it takes 60: 64 of 80 is 80%. Both numbers are expected in the text below.
        r.i03.target80 = neededForTarget(20, 4, 80);
        r.i03.target90 = neededForTarget(20, 4, 90);
        r.i04.kind = CareKind::Szures;
        r.miscoded = 3;
        r.madeAt = QDateTime(QDate(2023, 5, 15), QTime(10, 0));
        const QString path = seams->dir() + QStringLiteral("havi.pdf");
        QCOMPARE(writeMonthReportPdf(r, path), QString());
        // The line end after the 1 keeps a count such as 12 from matching.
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
        // The writer gets the path of a temporary file, not the target. It leaves half a file
        // there and returns a message, which stands for a disk that fills up midway; the caller
        // has to pass the message on and remove the half file.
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
        // Hidden files are listed too, so that a leftover temporary file would be seen even if its
        // name began with a dot.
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
    // Saves over an existing file with the dialog replaced by a function, once for each answer to
    // the question that follows.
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
        // Stands in for the save dialog: it notes the proposed path and returns the user's choice.
        ListExport::AskSaveFileName = [&](QWidget *, const QString &p, const QString &) {
            proposed = p;
            // Cutting the last four characters takes off .csv. The extension has to be put back
            // before looking for an existing file; otherwise the old file would not be noticed and
            // no question asked.
            return path.chopped(4); // the user typed no extension
        };
        // The answer is set beforehand, because the question comes up inside saveAs().
        MessageBox::setNextAnswer(MessageBox::Button(answer));
        const QString written = ListExport::saveAs(nullptr, Sample(), ExportFormat::Csv,
                                                   QStringLiteral("Fogko_hianyzik_2023_04"));
        QCOMPARE(proposed,
                 QDir(ListExport::defaultFolder()).filePath(QStringLiteral("Fogko_hianyzik_2023_04.csv")));
        QVERIFY(!proposed.startsWith(seams->dir())); // not the program's folder
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().constFirst().icon, MessageBox::Question);
        // The result is the path really written, with its extension, or empty when the user says
        // no.
        QCOMPARE(written, replaced ? path : QString());
        QFile check(path);
        QVERIFY(check.open(QIODevice::ReadOnly));
        // The new contents begin with the UTF-8 mark and the old ones do not, so this tells which
        // of the two is on the disk.
        QCOMPARE(check.readAll().startsWith("\xEF\xBB\xBF"), replaced);
    }
};

// As the Q_OBJECT class stands in this source file, its moc output is included after it.
QTEST_MAIN(TestTableExport)
#include "test_table_export.moc"
