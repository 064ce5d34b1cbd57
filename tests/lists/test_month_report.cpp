// The month report as a practice hands it on: who it is about, and figures
// that read right when a month has nothing to measure.

#include "TestSupport.h"
#include "ToolRun.h"

#include "data/uPontar_Adat.h"
#include "lists/MonthReport.h"

#include <QtTest>

namespace {

QString pdfText(const QString &path)
{
    // pdftotext gives the no-break space between thousands as a space.
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
        .outText();
}

CareFigures care(CareKind kind, int n, int d)
{
    CareFigures f;
    f.kind = kind;
    f.N = n;
    f.D = d;
    f.percent = percentText(d, n);
    f.target80 = neededForTarget(n, d, 80);
    f.target90 = neededForTarget(n, d, 90);
    return f;
}

} // namespace

class TestMonthReport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSeams> seams;

private slots:
    void init() { seams = std::make_unique<TestSeams>(); }
    void cleanup()
    {
        DisconnectTestDatabase();
        seams.reset();
    }

    void groupedNumbers_data()
    {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("three digits") << qint64(999) << "999";
        QTest::newRow("four") << qint64(6658) << "6_658";
        QTest::newRow("five") << qint64(46942) << "46_942";
        QTest::newRow("seven") << qint64(1234567) << "1_234_567";
        QTest::newRow("zero") << qint64(0) << "0";
    }
    void groupedNumbers()
    {
        QFETCH(qint64, n);
        QFETCH(QString, text);
        QCOMPARE(groupedNumber(n).replace(QChar(0x00A0), QLatin1Char('_')), text);
    }

    // Dentora databases that name their surgeries give the practice's name;
    // one without the column gives none, and no error.
    void practiceName_data()
    {
        QTest::addColumn<bool>("column");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("name");
        QTest::newRow("no such column") << false << QStringList{"01", "02"} << "";
        QTest::newRow("one practice, two surgeries") << true << QStringList{"01", "02"} << "Mosoly Fogászat";
        QTest::newRow("two names, a deleted surgery and an empty name left out")
            << true << QStringList{"01", "03", "04", "05"} << "Gyermekfogászat, Mosoly Fogászat";
    }
    void practiceName()
    {
        QFETCH(bool, column);
        QFETCH(QStringList, codes);
        const QString path = seams->dir() + QStringLiteral("host.db");
        {
            FixtureDb db(path);
            for (const char *code : {"01", "02", "03", "05"})
                db.surgery(QLatin1String(code));
            db.surgery(QStringLiteral("04"), true);
            if (column) {
                db.exec(QStringLiteral("alter table rendelo add column nev text"));
                db.exec(
                    QStringLiteral("update rendelo set nev = 'Mosoly Fogászat' where kod in ('01', '02')"));
                db.exec(QStringLiteral("update rendelo set nev = 'Gyermekfogászat' where kod = '03'"));
                db.exec(QStringLiteral("update rendelo set nev = 'Régi rendelő' where kod = '04'"));
                db.exec(QStringLiteral("update rendelo set nev = '' where kod = '05'"));
            }
            db.close();
        }
        ConnectTestDatabase(path);
        IndicatorContext ctx;
        ctx.groupCodes = codes;
        QTEST(practiceNameOf(dmAdat->UniQuery, ctx), "name");
    }

    void reportReadsRight_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("groupType");
        QTest::addColumn<QString>("practice");
        QTest::addColumn<int>("teeth");
        QTest::addColumn<int>("adults");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("mixed group of a large practice")
            << "Vegyes" << 1 << "Mosoly Fogászat" << 46942 << 12345
            << QStringList{"Mosoly Fogászat",
                           "Csoport: Délelőtt (Vegyes, rendelők: 01, 02)",
                           "1 234 / 46 942 fog",
                           "2,63%",
                           "Érintett / célcsoport",
                           "1 000 / 12 345 fő",
                           "8,10%",
                           "még 8 876 ellátás, vagy 44 380 új páciens"}
            << QStringList{"felnőtt", "Teljesült", "46942", "nincs adat"};
        QTest::newRow("an empty month")
            << "Gyermek" << 2 << "" << 0 << 0
            << QStringList{"Csoport: Délelőtt (Gyermek, rendelők: 01, 02)", "0 / 0 fog", "nincs adat",
                           "nincs adat (a hónapban nincs páciens a célcsoportban)"}
            << QStringList{"0,00", "elérve", "ellátás, vagy", "Teljesült"};
    }
    void reportReadsRight()
    {
        QFETCH(QString, type);
        QFETCH(int, groupType);
        QFETCH(QString, practice);
        QFETCH(int, teeth);
        QFETCH(int, adults);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        MonthReport r;
        r.group = {QStringLiteral("Délelőtt"), type, QStringLiteral("01, 02")};
        r.practice = practice;
        r.groupType = groupType;
        r.year = 2026;
        r.month = 11;
        r.i12.N = teeth;
        r.i12.R = teeth ? 1234 : 0;
        r.i12.E = teeth ? 56 : 0;
        r.i03 = care(groupType == 1 ? CareKind::Fogko : CareKind::Barazda, adults, adults ? 1000 : 0);
        r.i04 = care(groupType == 1 ? CareKind::Szures : CareKind::Szures2, adults, adults ? 9000 : 0);
        r.madeAt = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
        const QString path = seams->dir() + QStringLiteral("havi.pdf");
        QCOMPARE(writeMonthReportPdf(r, path), QString());
        const QString text = pdfText(path);
        QVERIFY(!text.isEmpty());
        if (!practice.isEmpty()) // the practice comes first, under the title
            QVERIFY(text.indexOf(practice) < text.indexOf(QStringLiteral("Csoport:")));
        for (const QString &e : expected)
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in:\n") + text));
        for (const QString &a : absent)
            QVERIFY2(!text.contains(a, Qt::CaseInsensitive), qPrintable(a));
    }
};

QTEST_MAIN(TestMonthReport)
#include "test_month_report.moc"
