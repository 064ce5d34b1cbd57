// A one-month computation on an Access file copied for the days its windows
// cover: every figure and list as on the whole embedded database, and the
// first and last day are ones they need.

#include "TestSupport.h"
#include "data/host/ConnectionString.h"
#include "data/host/MdbHost.h"
#include "data/settings/AdminSettings.h"
#include "data/uPontar_Adat.h"
#include "indicators/MonthFigures.h"
#include "lists/DetailLists.h"

#include <QFile>
#include <QtTest>

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(HOST_FIXTURES "/") + name;
}

// The figures of the month and every list, as text.
QString everything(const QString &path, const QDate &visitsFrom, const QDate &visitsTo, int groupType,
                   int year, int month)
{
    TUniConnection connection;
    connection.connectString = hostConnectString(QString(), path);
    connection.visitsFrom = visitsFrom;
    connection.visitsTo = visitsTo;
    connection.open();
    TUniQuery slot(&connection, QStringLiteral("UniQuery"));
    IndicatorContext ctx;
    ctx.groupType = groupType;
    ctx.groupCodes = {QStringLiteral("01")};
    const MonthFigures f = computeMonthFigures(&slot, ctx, year, month);
    QString out = QStringLiteral("I01-I02 %1 %2 %3, I03 %4 of %5, I04 %6 of %7, miscoded %8\n")
                      .arg(f.i12.N)
                      .arg(f.i12.R)
                      .arg(f.i12.E)
                      .arg(f.i03.D)
                      .arg(f.i03.N)
                      .arg(f.i04.D)
                      .arg(f.i04.N)
                      .arg(f.miscoded);
    for (const ListKind kind : listKinds()) {
        slot.close();
        slot.sql = listQuery(kind, ctx, periodRange(year, month, listSpan(kind)), AdultScreeningCodes(), {});
        slot.open();
        out += listKindName(kind) + QLatin1Char('\n');
        const QueryResult &rows = slot.result();
        for (int r = 0; r < rows.rows; ++r) {
            QStringList cells;
            for (int c = 0; c < rows.columns.size(); ++c)
                cells << (rows.at(r, c).isNull() ? QStringLiteral("\\N") : rows.at(r, c).toString());
            out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
    }
    return out;
}

QList<qint64> column(MdbHost &host, const QString &sql)
{
    const QueryResult rows = host.select(sql);
    QList<qint64> out;
    for (int r = 0; r < rows.rows; ++r)
        out << (rows.at(r, 0).isNull() ? -1 : rows.at(r, 0).toLongLong());
    return out;
}

} // namespace

class TestVisitSpan : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSeams> seams;

private slots:
    void init()
    {
        seams = std::make_unique<TestSeams>();
        // The Access file read by the program itself, also where Windows has
        // Access's driver.
        QFile admin(AdminSettings::filePath());
        QVERIFY(admin.open(QIODevice::WriteOnly));
        admin.write("[Connection]\r\nengine=mdb\r\n");
    }
    void cleanup() { seams.reset(); }

    // The fixture has a visit with every counted code the day before and the
    // day after November 2026's days: a rule whose window reached outside them
    // would count it on the embedded database and miss it here.
    void sameAsTheWholeFile_data()
    {
        QTest::addColumn<int>("groupType");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::newRow("adult, 2026 november") << 1 << 2026 << 11;
        QTest::newRow("child, 2026 november") << 2 << 2026 << 11;
        QTest::newRow("adult, 2026 december: the visits after") << 1 << 2026 << 12;
        QTest::newRow("adult, 2025 november") << 1 << 2025 << 11;
        QTest::newRow("adult, 2024 december: the month of the fillings") << 1 << 2024 << 12;
        QTest::newRow("child, 2024 november: the month before") << 2 << 2024 << 11;
    }

    void sameAsTheWholeFile()
    {
        QFETCH(int, groupType);
        QFETCH(int, year);
        QFETCH(int, month);
        const QString whole =
            everything(fixture(QStringLiteral("span-edge.db")), {}, {}, groupType, year, month);
        QCOMPARE(everything(fixture(QStringLiteral("span-edge.mdb")), earliestVisitDay(year, month),
                            latestVisitDay(year, month), groupType, year, month),
                 whole);
    }

    // A day later loses the fillings on the first day, a day earlier the
    // tartar removal on the last: both are days the figures need, not only
    // safe bounds.
    void theFirstAndLastDayCount_data()
    {
        QTest::addColumn<int>("groupType");
        QTest::addColumn<int>("firstDay");
        QTest::addColumn<int>("lastDay");
        QTest::newRow("adult, a day later") << 1 << 1 << 0;
        QTest::newRow("child, a day later") << 2 << 1 << 0;
        QTest::newRow("adult, a day earlier at the end") << 1 << 0 << -1;
    }

    void theFirstAndLastDayCount()
    {
        QFETCH(int, groupType);
        QFETCH(int, firstDay);
        QFETCH(int, lastDay);
        const QString whole =
            everything(fixture(QStringLiteral("span-edge.db")), {}, {}, groupType, 2026, 11);
        QVERIFY(whole.startsWith(QLatin1String("I01-I02 2 1 1,")));
        QCOMPARE(everything(fixture(QStringLiteral("span-edge.mdb")), earliestVisitDay(2026, 11),
                            latestVisitDay(2026, 11), groupType, 2026, 11),
                 whole);
        QVERIFY(everything(fixture(QStringLiteral("span-edge.mdb")),
                           earliestVisitDay(2026, 11).addDays(firstDay),
                           latestVisitDay(2026, 11).addDays(lastDay), groupType, 2026, 11) != whole);
    }

    // Only a plain date outside the days leaves a visit out; its
    // interventions go with it, one naming no visit stays.
    void keepsWhatItCannotDate()
    {
        MdbHost host(fixture(QStringLiteral("span-edge.mdb")), QString(), {}, QDate(2024, 12, 1),
                     QDate(2026, 11, 30));
        QCOMPARE(column(host, QStringLiteral("select esetid from eset order by esetid")),
                 (QList<qint64>{11, 12, 13, 14, 21, 22, 30, 31, 32, 33}));
        QCOMPARE(column(host, QStringLiteral("select distinct esetid from vegzettbeav order by esetid")),
                 (QList<qint64>{-1, 11, 12, 13, 14, 21, 22, 30, 31, 32, 33}));
        QCOMPARE(column(host, QStringLiteral("select count(*) from betegtorzs")), QList<qint64>{11});
    }
};

QTEST_MAIN(TestVisitSpan)
#include "test_visit_span.moc"
