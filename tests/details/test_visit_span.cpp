// A one-month computation on an Access file copied from its earliest window
// on: every figure and list as on the whole embedded database, and the day
// itself is one they need.

#include "TestSupport.h"
#include "data/host/ConnectionString.h"
#include "data/host/MdbHost.h"
#include "data/uPontar_Adat.h"
#include "details/DetailLists.h"
#include "indicators/MonthFigures.h"

#include <QtTest>

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(HOST_FIXTURES "/") + name;
}

// The figures of the month and every list, as text.
QString everything(const QString &path, const QDate &visitsFrom, int groupType, int year, int month)
{
    TUniConnection connection;
    connection.connectString = hostConnectString(QString(), path);
    connection.visitsFrom = visitsFrom;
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
    void init() { seams = std::make_unique<TestSeams>(); }
    void cleanup() { seams.reset(); }

    // The fixture has a visit with every counted code the day before the
    // earliest day of November 2026: a rule whose window reached before it
    // would count it on the embedded database and miss it here.
    void sameAsTheWholeFile_data()
    {
        QTest::addColumn<int>("groupType");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::newRow("adult, 2026 november") << 1 << 2026 << 11;
        QTest::newRow("child, 2026 november") << 2 << 2026 << 11;
        QTest::newRow("adult, 2025 november") << 1 << 2025 << 11;
        QTest::newRow("adult, 2024 december: the month of the fillings") << 1 << 2024 << 12;
        QTest::newRow("child, 2024 november: the month before") << 2 << 2024 << 11;
    }

    void sameAsTheWholeFile()
    {
        QFETCH(int, groupType);
        QFETCH(int, year);
        QFETCH(int, month);
        const QString whole = everything(fixture(QStringLiteral("span-edge.db")), {}, groupType, year, month);
        QCOMPARE(everything(fixture(QStringLiteral("span-edge.mdb")), earliestVisitDay(year, month),
                            groupType, year, month),
                 whole);
    }

    // A day later loses the fillings on the earliest day: it is one the
    // figures need, not only a safe bound.
    void theEarliestDayCounts_data()
    {
        QTest::addColumn<int>("groupType");
        QTest::newRow("adult") << 1;
        QTest::newRow("child") << 2;
    }

    void theEarliestDayCounts()
    {
        QFETCH(int, groupType);
        const QDate from = earliestVisitDay(2026, 11);
        const QString whole = everything(fixture(QStringLiteral("span-edge.db")), {}, groupType, 2026, 11);
        QVERIFY(whole.startsWith(QLatin1String("I01-I02 2 1 1,")));
        QVERIFY(everything(fixture(QStringLiteral("span-edge.mdb")), from.addDays(1), groupType, 2026, 11) !=
                whole);
    }

    // Only a plain date before the day leaves a visit out; its interventions
    // go with it, one naming no visit stays.
    void keepsWhatItCannotDate()
    {
        MdbHost host(fixture(QStringLiteral("span-edge.mdb")), QString(), {}, QDate(2024, 12, 1));
        QCOMPARE(column(host, QStringLiteral("select esetid from eset order by esetid")),
                 (QList<qint64>{11, 12, 13, 21, 22, 30, 31, 32, 33}));
        QCOMPARE(column(host, QStringLiteral("select distinct esetid from vegzettbeav order by esetid")),
                 (QList<qint64>{-1, 11, 12, 13, 21, 22, 30, 31, 32, 33}));
        QCOMPARE(column(host, QStringLiteral("select count(*) from betegtorzs")), QList<qint64>{11});
    }
};

QTEST_MAIN(TestVisitSpan)
#include "test_visit_span.moc"
