// The trend: its points are the month view's figures, computed off the
// user-interface thread, kept while the host file stays the same, and taken
// out as pictures, tables and pontar-report's --trend output.

#include "TestSupport.h"
#include "ToolRun.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "details/ListExport.h"
#include "details/trend/uPontar_Trend.h"
#include "indicators/Selection.h"
#include "indicators/trend/TrendComputer.h"
#include "lists/TrendExport.h"
#include "ui/ProgramFont.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {
// The visits of the fixture and the report's --codes argument use this code. AdultGroup() repeats
// it as a quoted literal, so the two must be changed together.
const QString Surgery = QStringLiteral("21");

IndicatorContext AdultGroup()
{
    IndicatorContext ctx;
    ctx.groupCodes = {QStringLiteral("21")};
    ctx.groupType = 1;
    return ctx;
}

// Lets a TrendComputer or a window open the file by itself, apart from the connection the test
// holds through dmAdat.
QString ConnectStringOf(const QString &path)
{
    return QStringLiteral("Provider Name=Access;Password=;Database=%1;Login Prompt=False").arg(path);
}

// Asks for months and waits for every one of them; returns them by month.
QMap<int, MonthFigures> Collect(TrendComputer &computer, const QString &path, const IndicatorContext &ctx,
                                const QVector<TrendMonth> &months)
{
    // The key year * 12 + month is unique and runs on over a new year: 2025.12. gives 24312 and
    // 2026.01. gives 24313. A month delivered twice would take one entry, so the size counts
    // different months.
    QMap<int, MonthFigures> got;
    // The slot writes to a local map by reference while the computer outlives this call. Tying the
    // connection to this object ends it on return, so a later request cannot write to a map that
    // is gone.
    QObject context;
    QObject::connect(&computer, &TrendComputer::monthReady, &context,
                     [&got](const MonthFigures &f) { got.insert(f.year * 12 + f.month, f); });
    QSignalSpy finished(&computer, &TrendComputer::finished);
    computer.request(ConnectStringOf(path), ctx, months);
    // When every month is already kept, the signal may come inside request(). wait() counts only a
    // new emission, so without this check it would sit out the full 20 seconds. After a timeout
    // the map is simply short, and the callers' size checks fail.
    if (finished.isEmpty())
        finished.wait(20000);
    return got;
}

ToolRun PontarReport(const QStringList &args)
{
    return runTool(QStringLiteral(PONTAR_REPORT_PATH), args);
}
} // namespace

class TestTrend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void texts_data();
    void texts();
    void months_data();
    void months();
    void pointsAreTheMonthFigures_data();
    void pointsAreTheMonthFigures();
    void unchangedMonthsAreNotComputedAgain();
    void aFailedConnectionIsReported();
    void aNewerRequestSupersedesTheOlder();
    void windowDrawsNoPointForAnEmptyMonth();
    void windowSavesAndExports();
    void windowLayoutAndLifetime();
    void windowDrawsWholeMarkersAndLabels_data();
    void windowDrawsWholeMarkersAndLabels();
    void windowOpensOverTheMainWindowAndClosesWithEscape();
    void tableAsCsv();
    void reportTrend();

private:
    // The pictures and tables the tests save go here as well, and the folder is removed together
    // with the test object.
    QTemporaryDir m_dir;
    QString m_db;
};

// Six months of an adult group, surgery 21 (patients born 1970, one child).
//  A: 2026.01.10. filling of 11, tartar removal, screening; 2026.03.05. root
//     canal of 11; 2026.05.02. a visit.
//  B: 2026.01.20. a visit; 2026.05.03. tartar removal.
//  C: 2026.03.15. and 2026.05.04. visits.
//  a child seen 2026.04.02. (not in the adult target group).
// By hand (I03 N/D, I04 N/D, I01–I02 N/R/E):
//  jan 2/1 2/1 1/0/0 · feb none · márc 2/1 2/1 1/1/0 · ápr none · máj 3/2 3/1 1/1/0 · jún none
void TestTrend::initTestCase()
{
    m_db = m_dir.filePath(QStringLiteral("host.db"));
    FixtureDb db(m_db);
    db.surgery(Surgery);
    const QString adult = QStringLiteral("1970.01.01.");
    const int a = db.patient(QStringLiteral("100000001"), QStringLiteral("Trend Anna"), adult);
    const int b = db.patient(QStringLiteral("100000002"), QStringLiteral("Trend Béla"), adult);
    const int c = db.patient(QStringLiteral("100000003"), QStringLiteral("Trend Csaba"), adult);
    const int k =
        db.patient(QStringLiteral("100000004"), QStringLiteral("Trend Kata"), QStringLiteral("2015.01.01."));
    // One visit carries all three cares. The tartar removal and the screening still count for A in
    // March and May, 54 and 112 days later, which gives márc 2/1 and máj 3/2 for I03.
    const int a1 = db.visit(a, QStringLiteral("2026.01.10."), Surgery);
    db.care(a1, QStringLiteral("TA100"), QStringLiteral("11"));
    db.care(a1, QStringLiteral("TA111"));
    db.care(a1, QStringLiteral("TA184"));
    db.visit(b, QStringLiteral("2026.01.20."), Surgery);
    db.care(db.visit(a, QStringLiteral("2026.03.05."), Surgery), QStringLiteral("TA110"),
            QStringLiteral("11"));
    db.visit(c, QStringLiteral("2026.03.15."), Surgery);
    // The child is 11 on this day and the only patient seen in April, so April has a visit in the
    // surgery and still an empty adult target group.
    db.visit(k, QStringLiteral("2026.04.02."), Surgery);
    db.visit(a, QStringLiteral("2026.05.02."), Surgery);
    db.care(db.visit(b, QStringLiteral("2026.05.03."), Surgery), QStringLiteral("TA112"));
    db.visit(c, QStringLiteral("2026.05.04."), Surgery);
    db.close();
    // The writer is closed first; from here on the month view's functions read the finished file
    // through dmAdat->UniQuery.
    ConnectTestDatabase(m_db);
}

void TestTrend::cleanupTestCase()
{
    DisconnectTestDatabase();
}

void TestTrend::texts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The last member of the point is 0, yet 52,38% is expected: the text works the percentage out
    // from the counts, 22 / 42 = 0,5238.
    QTest::newRow("tooltip") << pointToolTip(2026, 11, {true, 22, 42, 0})
                             << QStringLiteral("2026. november: 52,38% (22 / 42)");
    // 1 / 32 is exactly 3,125%, a true half in binary too, so rounding to the even digit would
    // show 3,12 and fail here.
    QTest::newRow("tooltip, half up")
        << pointToolTip(2021, 1, {true, 1, 32, 0}) << QStringLiteral("2021. január: 3,13% (1 / 32)");
    QTest::newRow("month") << monthText(2025, 12) << QStringLiteral("2025. december");
    QTest::newRow("abbreviation") << monthAbbreviation(9) << QStringLiteral("szept.");
}

void TestTrend::texts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(text, expected);
}

void TestTrend::months_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("over a new year") << 2026 << 2 << 3 << QStringLiteral("2025.12 2026.1 2026.2");
    QTest::newRow("one") << 2026 << 11 << 1 << QStringLiteral("2026.11");
    // A count of 0 means every month from January 2021 to the given one.
    QTest::newRow("since 2021") << 2021 << 3 << 0 << QStringLiteral("2021.1 2021.2 2021.3");
}

void TestTrend::months()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QStringList got;
    for (const TrendMonth &m : trendMonths(year, month, count))
        got << QStringLiteral("%1.%2").arg(m.year).arg(m.month);
    QCOMPARE(got.join(QLatin1Char(' ')), expected);
    // January 2021 to November 2026 is six full years less December: 71 months.
    QCOMPARE(trendMonths(2026, 11, 0).size(), 6 * 12 - 1);
}

void TestTrend::pointsAreTheMonthFigures_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<QString>("i03"); // N/D, "" for no point
    QTest::addColumn<QString>("i04");
    QTest::addColumn<QString>("i01i02"); // N/R/E
    QTest::newRow("január") << 1 << QStringLiteral("2/1") << QStringLiteral("2/1") << QStringLiteral("1/0/0");
    // I03 and I04 count the patients seen in the month itself, so February has no point. I01–I02
    // look back over a longer period, so the January filling still counts as N 1.
    QTest::newRow("február, nobody seen") << 2 << QString() << QString() << QStringLiteral("1/0/0");
    QTest::newRow("március") << 3 << QStringLiteral("2/1") << QStringLiteral("2/1")
                             << QStringLiteral("1/1/0");
    QTest::newRow("április, a child only") << 4 << QString() << QString() << QStringLiteral("1/1/0");
    QTest::newRow("május") << 5 << QStringLiteral("3/2") << QStringLiteral("3/1") << QStringLiteral("1/1/0");
    QTest::newRow("június") << 6 << QString() << QString() << QStringLiteral("1/1/0");
}

void TestTrend::pointsAreTheMonthFigures()
{
    QFETCH(int, month);
    QFETCH(QString, i03);
    QFETCH(QString, i04);
    QFETCH(QString, i01i02);

    TrendComputer computer(nullptr, 2);
    const IndicatorContext ctx = AdultGroup();
    // All six months are asked for in every row, although only one is checked: a month in which
    // nobody was seen must be delivered too, not left out.
    const QMap<int, MonthFigures> got = Collect(computer, m_db, ctx, trendMonths(2026, 6, 6));
    QCOMPARE(got.size(), 6);
    const MonthFigures f = got.value(2026 * 12 + month);
    // value() returns default figures for a missing key, whose zeros could pass for an empty
    // month; the month number tells the two apart.
    QCOMPARE(f.month, month);

    const auto point = [](const TrendPoint &p) {
        // A point that is not shown becomes an empty text, so "no point" stays distinct from a
        // real 0%, which would read like "2/0".
        return p.shown ? QStringLiteral("%1/%2").arg(p.whole).arg(p.part) : QString();
    };
    QCOMPARE(point(pointOf(f, TrendSeries::I03)), i03);
    QCOMPARE(point(pointOf(f, TrendSeries::I04)), i04);
    QCOMPARE(QStringLiteral("%1/%2/%3").arg(f.i12.N).arg(f.i12.R).arg(f.i12.E), i01i02);

    // The same month as the month view computes it, on the program's own slot.
    const Indikator12Figures i12 = computeIndikator12(dmAdat->UniQuery, ctx, 2026, month);
    // The counts were checked above against figures worked out by hand. The percentages, the
    // target values and the miscoded count have no such figures here, so they are compared with a
    // direct computation.
    const CareFigures fogko = computeCareMember(dmAdat->UniQuery, CareKind::Fogko, ctx, 2026, month);
    const CareFigures szures = computeCareMember(dmAdat->UniQuery, CareKind::Szures, ctx, 2026, month);
    QCOMPARE(f.i12.rootCanalPercent, i12.rootCanalPercent);
    QCOMPARE(f.i12.extractionPercent, i12.extractionPercent);
    QCOMPARE(f.i03.percent, fogko.percent);
    QCOMPARE(f.i04.percent, szures.percent);
    QCOMPARE(f.i03.target80.withNew, fogko.target80.withNew);
    QCOMPARE(f.i04.target90.withoutNew, szures.target90.withoutNew);
    QCOMPARE(f.miscoded, countMiscodedScreenings(dmAdat->UniQuery, ctx, 2026, month));
}

void TestTrend::unchangedMonthsAreNotComputedAgain()
{
    TrendComputer computer(nullptr, 2);
    const IndicatorContext ctx = AdultGroup();
    // The months are 2026.02. to 2026.05. A new computer starts with nothing kept, so all four
    // count as computed, although an earlier test has already asked another computer for them.
    QCOMPARE(Collect(computer, m_db, ctx, trendMonths(2026, 5, 4)).size(), 4);
    QCOMPARE(computer.computedMonths(), 4);

    // Opened again: every month from what is kept.
    const QMap<int, MonthFigures> again = Collect(computer, m_db, ctx, trendMonths(2026, 5, 4));
    QCOMPARE(again.size(), 4);
    QCOMPARE(again.value(2026 * 12 + 5).i03.D, 2);
    QCOMPARE(computer.computedMonths(), 4);

    // A month later: only the new month.
    QCOMPARE(Collect(computer, m_db, ctx, trendMonths(2026, 6, 4)).size(), 4);
    QCOMPARE(computer.computedMonths(), 5);

    // Another group is other figures.
    IndicatorContext child = ctx;
    // The code list and the month are the same as before, so the group type must be part of what
    // identifies a kept month.
    child.groupType = 2;
    QCOMPARE(Collect(computer, m_db, child, trendMonths(2026, 6, 1)).size(), 1);
    QCOMPARE(computer.computedMonths(), 6);

    // The host file written again (its time changes): everything anew.
    QFile file(m_db);
    // setFileTime() works only on an open file, and ReadWrite does not cut the file to zero
    // length. The contents stay as they were; a full minute is added so that the change shows even
    // where file times are coarse.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QFileInfo(m_db).lastModified().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(Collect(computer, m_db, ctx, trendMonths(2026, 6, 4)).size(), 4);
    // None of the four kept months may be used again: 6 + 4 = 10.
    QCOMPARE(computer.computedMonths(), 10);
}

void TestTrend::aFailedConnectionIsReported()
{
    TrendComputer computer(nullptr, 1);
    QSignalSpy failed(&computer, &TrendComputer::failed);
    QSignalSpy ready(&computer, &TrendComputer::monthReady);
    computer.request(ConnectStringOf(m_dir.filePath(QStringLiteral("missing.db"))), AdultGroup(),
                     trendMonths(2026, 6, 3));
    // wait() sees only a signal that comes after it is called, so the failure has to arrive
    // through the event loop and not inside request(). No month may be delivered before it, and
    // the computer must be idle afterwards.
    QVERIFY(failed.wait(10000));
    QVERIFY(ready.isEmpty());
    QVERIFY(!computer.busy());
}

// A request made while the months of an earlier one still compute: from then
// on only the newer request's months arrive, each once, and it finishes once.
void TestTrend::aNewerRequestSupersedesTheOlder()
{
    TrendComputer computer(nullptr, 1);
    const IndicatorContext ctx = AdultGroup();
    const QVector<TrendMonth> older = trendMonths(2026, 12, 36);
    const QVector<TrendMonth> newer = trendMonths(2023, 6, 3);
    QList<int> beforeNewer, afterNewer;
    bool asked = false;
    bool busyWhenAsked = false;
    QSignalSpy finished(&computer, &TrendComputer::finished);
    QObject context;
    QObject::connect(&computer, &TrendComputer::monthReady, &context, [&](const MonthFigures &f) {
        (asked ? afterNewer : beforeNewer).append(f.year * 100 + f.month);
        if (!asked) {
            asked = true;
            busyWhenAsked = computer.busy();
            computer.request(ConnectStringOf(m_db), ctx, newer);
        }
    });
    computer.request(ConnectStringOf(m_db), ctx, older);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    // What the older request still had queued or in hand must not follow.
    QTest::qWait(300);
    QCOMPARE(finished.size(), 1);
    QVERIFY(busyWhenAsked);
    QCOMPARE(beforeNewer.size(), 1);
    std::sort(afterNewer.begin(), afterNewer.end());
    QCOMPARE(afterNewer, (QList<int>{202304, 202305, 202306}));
    QVERIFY(!computer.busy());
}

void TestTrend::windowDrawsNoPointForAnEmptyMonth()
{
    TfrmTrend w;
    auto *period = w.findChild<QComboBox *>(QStringLiteral("cbIdoszak"));
    QCOMPARE(period->currentText(), QStringLiteral("12 hónap"));
    // Chosen before the request, so that only six months are computed at first; the count of the
    // last check in this test depends on it.
    period->setCurrentIndex(0); // "6 hónap"
    w.setRequest({ConnectStringOf(m_db), AdultGroup(), 2026, 6});
    w.show();
    // The figures come from another thread, so the window is polled while events are processed.
    QTRY_VERIFY_WITH_TIMEOUT(w.complete(), 20000);
    QCOMPARE(w.months().size(), 6);
    QCOMPARE(w.months().first().month, 1);

    const QChart *chart = w.findChild<QChartView *>(QStringLiteral("chartFogkoSzures"))->chart();
    QMap<QString, QStringList> points; // series name → "x:y" of every point
    for (QAbstractSeries *s : chart->series()) {
        auto *line = qobject_cast<QLineSeries *>(s);
        // The cast further down, where the target names are gathered, is unchecked and relies on
        // this check having passed for every series.
        QVERIFY(line);
        // The target lines are told from the indicators by their names, which begin with the
        // percentage. They must be dashed and are left out of the points.
        if (line->name().startsWith(QLatin1String("8")) || line->name().startsWith(QLatin1String("9"))) {
            QCOMPARE(line->pen().style(), Qt::DashLine);
            continue;
        }
        for (const QPointF &p : line->points())
            points[line->name()] << QStringLiteral("%1:%2").arg(p.x()).arg(p.y(), 0, 'f', 2);
    }
    // február, április and június (1, 3, 5) have no point.
    QCOMPARE(points.value(QStringLiteral("I03 fogkő-eltávolítás")),
             QStringList({QStringLiteral("0:50.00"), QStringLiteral("2:50.00"), QStringLiteral("4:66.67")}));
    QCOMPARE(points.value(QStringLiteral("I04 szűrővizsgálat")),
             QStringList({QStringLiteral("0:50.00"), QStringLiteral("2:50.00"), QStringLiteral("4:33.33")}));
    QStringList targets;
    for (QAbstractSeries *s : chart->series())
        if (static_cast<QLineSeries *>(s)->name().contains(QLatin1String("pont")))
            targets << static_cast<QLineSeries *>(s)->name();
    QCOMPARE(targets, QStringList({QStringLiteral("80% (1 pont)"), QStringLiteral("90% (2 pont)")}));

    // Back to twelve months: the six known months are not computed again.
    const int computed = w.computer()->computedMonths();
    period->setCurrentIndex(1);
    QTRY_VERIFY_WITH_TIMEOUT(w.complete(), 20000);
    QCOMPARE(w.months().size(), 12);
    // Twelve months back from June 2026 begin with July 2025, so only July to December are new.
    QCOMPARE(w.computer()->computedMonths(), computed + 6);
}

void TestTrend::windowSavesAndExports()
{
    const QString section = Selection::current().user();
    const auto restoreSection = qScopeGuard([section] { Selection::current().setUser(section); });
    Selection::current().setUser(QStringLiteral("trend"));
    TfrmTrend w;
    w.setRequest({ConnectStringOf(m_db), AdultGroup(), 2026, 6});
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(w.complete(), 20000);

    QString asked, proposed;
    TfrmTrend::saveFileRunner = [&](QWidget *, const QString &caption, const QString &offered,
                                    const QString &) {
        asked = caption;
        proposed = offered;
        return QString();
    };
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnMentes")), Qt::LeftButton);
    QCOMPARE(asked, QStringLiteral("Grafikon mentése"));
    // A name of its own in the user's documents, not the program's working folder.
    QCOMPARE(proposed,
             QDir(ListExport::defaultFolder()).filePath(QStringLiteral("Trend_2026_06_12_honap.png")));
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnExport")), Qt::LeftButton);
    QCOMPARE(proposed,
             QDir(ListExport::defaultFolder()).filePath(QStringLiteral("Trend_2026_06_12_honap.csv")));

    const QString png = m_dir.filePath(QStringLiteral("trend.png"));
    const QString pdf = m_dir.filePath(QStringLiteral("trend.pdf"));
    const QString csv = m_dir.filePath(QStringLiteral("trend.csv"));
    const QString xlsx = m_dir.filePath(QStringLiteral("trend.xlsx"));
    QVERIFY(w.saveCharts(png));
    QVERIFY(!QImage(png).isNull());
    QVERIFY(w.saveCharts(pdf));
    QFile p(pdf);
    QVERIFY(p.open(QIODevice::ReadOnly));
    QVERIFY(p.read(5) == "%PDF-");

    TfrmTrend::saveFileRunner = [csv](QWidget *, const QString &, const QString &, const QString &) {
        return csv;
    };
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnExport")), Qt::LeftButton);
    // The window says where the file went.
    QVERIFY(
        w.findChild<QLabel *>(QStringLiteral("lAllapot"))->text().contains(QDir::toNativeSeparators(csv)));
    QFile c(csv);
    QVERIFY(c.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = c.readAll().split('\n');
    QCOMPARE(lines.size(), 12 + 2); // header, twelve months, nothing after the last CRLF
    QCOMPARE(lines.last(), QByteArray());
    QCOMPARE(lines[11], QByteArray("2026;május;1;1;100,00;0;0,00;3;2;66,67;3;1;33,33\r"));

    // The next dialog starts where the user saved last.
    QString next;
    TfrmTrend::saveFileRunner = [&next](QWidget *, const QString &, const QString &offered, const QString &) {
        next = offered;
        return QString();
    };
    QTest::mouseClick(w.findChild<QPushButton *>(QStringLiteral("btnMentes")), Qt::LeftButton);
    QCOMPARE(QFileInfo(next).absolutePath(), QFileInfo(csv).absolutePath());

    QVERIFY(w.exportFigures(xlsx));
    QFile x(xlsx);
    QVERIFY(x.open(QIODevice::ReadOnly));
    QVERIFY(x.read(2) == "PK");
    QVERIFY(!w.exportFigures(m_dir.filePath(QStringLiteral("no-such-folder/trend.csv"))));
    TfrmTrend::saveFileRunner = nullptr;
}

// What the user met at the default size: the axis labels elided, the lower
// chart squashed after a resize, the program left running without its main window.
void TestTrend::windowLayoutAndLifetime()
{
    // The program's own font, whose labels need the room.
    const QFont before = QApplication::font();
    QApplication::setFont(programFont(15));
    // The font belongs to the whole application and a failing QVERIFY returns at once, so the
    // guard puts it back on every way out.
    const auto restore = qScopeGuard([before] { QApplication::setFont(before); });
    QWidget main;
    main.show();
    TfrmTrend w;
    w.setRequest({ConnectStringOf(m_db), AdultGroup(), 2026, 6});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY_WITH_TIMEOUT(w.complete(), 20000);

    const QList<QChartView *> views = {w.findChild<QChartView *>(QStringLiteral("chartIndikator12")),
                                       w.findChild<QChartView *>(QStringLiteral("chartFogkoSzures"))};
    // Collects the visible texts of both charts that contain three dots or the single ellipsis
    // character, the signs of a shortened label. The texts themselves are returned, so a failure
    // can name them.
    const auto elided = [&views] {
        QStringList found;
        for (QChartView *v : views)
            for (QGraphicsItem *item : v->scene()->items())
                if (auto *text = dynamic_cast<QGraphicsTextItem *>(item))
                    if (text->isVisible() && (text->toPlainText().contains(QLatin1String("...")) ||
                                              text->toPlainText().contains(QChar(0x2026))))
                        found << text->toPlainText();
        return found;
    };
    QCoreApplication::processEvents();
    QVERIFY2(elided().isEmpty(), qPrintable(elided().join(QLatin1Char(' '))));

    // Events are processed after each resize; otherwise the window could go straight to the last
    // size and the shrinking would never be laid out.
    w.resize(1400, 1100);
    QCoreApplication::processEvents();
    w.resize(920, 720);
    QCoreApplication::processEvents();
    // An odd height cannot be halved evenly, so one pixel of difference is allowed.
    QVERIFY(std::abs(views[0]->height() - views[1]->height()) <= 1);
    QVERIFY(elided().isEmpty());

    // Closing the main window ends the event loop although the trend is open.
    bool timedOut = false;
    // The zero timer fires only once exec() is running, so the close happens inside the loop it
    // has to end.
    QTimer::singleShot(0, &main, &QWidget::close);
    QTimer guard;
    guard.setSingleShot(true);
    // If the loop is still running after five seconds, this ends it and leaves the mark that fails
    // the test, instead of letting the test hang.
    connect(&guard, &QTimer::timeout, [&timedOut] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(5000);
    QCoreApplication::exec();
    QVERIFY(!timedOut);
}

// What the user saw: the top markers of "2021 óta" cut flat, the last month's
// label cut at the right edge.
void TestTrend::windowDrawsWholeMarkersAndLabels_data()
{
    QTest::addColumn<int>("choice");
    QTest::newRow("12 hónap") << 1;
    QTest::newRow("2021 óta") << 3;
}

void TestTrend::windowDrawsWholeMarkersAndLabels()
{
    QFETCH(int, choice);
    TfrmTrend w;
    w.findChild<QComboBox *>(QStringLiteral("cbIdoszak"))->setCurrentIndex(choice);
    w.setRequest({ConnectStringOf(m_db), AdultGroup(), 2026, 6});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY_WITH_TIMEOUT(w.complete(), 60000);
    QCoreApplication::processEvents();
    for (const char *name : {"chartIndikator12", "chartFogkoSzures"}) {
        QChartView *view = w.findChild<QChartView *>(QLatin1String(name));
        QChart *chart = view->chart();
        const QRectF plot = chart->plotArea();
        for (QAbstractSeries *s : chart->series()) {
            auto *line = static_cast<QLineSeries *>(s);
            if (!line->pointsVisible())
                continue;
            // Every marker whole inside the plot, the 100 % of I01 in May included.
            for (const QPointF &p : line->points()) {
                const QPointF at = chart->mapToPosition(p, line);
                const qreal r = line->markerSize(); // drawn as the radius
                QVERIFY2(at.y() - r >= plot.top() - 0.5 && at.y() + r <= plot.bottom() + 0.5 &&
                             at.x() - r >= plot.left() - 0.5 && at.x() + r <= plot.right() + 0.5,
                         qPrintable(QStringLiteral("%1 %2:%3").arg(line->name()).arg(p.x()).arg(p.y())));
            }
        }
        // The scale still reads 0 to 100 (or its round top), with no label beyond.
        QStringList texts;
        const QRectF scene = view->sceneRect();
        for (QGraphicsItem *item : view->scene()->items())
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item); text && text->isVisible()) {
                texts << text->toPlainText();
                // No label runs past the picture's edge.
                QVERIFY2(text->sceneBoundingRect().right() <= scene.right() + 0.5,
                         qPrintable(text->toPlainText()));
            }
        QVERIFY(!texts.contains(QStringLiteral("-20")) && !texts.contains(QStringLiteral("120")));
        if (QLatin1String(name) == QLatin1String("chartFogkoSzures"))
            QVERIFY(texts.contains(QStringLiteral("100")) && texts.contains(QStringLiteral("0")));
    }
    // The view draws it whole on every change, so no piece of an old marker stays.
    QCOMPARE(w.findChild<QChartView *>(QStringLiteral("chartIndikator12"))->viewportUpdateMode(),
             QGraphicsView::FullViewportUpdate);
}

void TestTrend::windowOpensOverTheMainWindowAndClosesWithEscape()
{
    Selection::current().setGroup(QStringLiteral("Felnőtt"), 1, {QStringLiteral("21")});
    Selection::current().setPeriod(2026, 6);
    QWidget main;
    auto *button = new QPushButton(QStringLiteral("Trend"), &main);
    main.setGeometry(100, 250, 600, 300);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    attachTrend(&main, button);
    button->click();
    TfrmTrend *w = attachedTrendWindow();
    QVERIFY(w && w->isVisible());
    // Wider than the offscreen screen: it starts at its left edge, never off it.
    const QRect screen = main.screen()->availableGeometry();
    const auto onScreen = [&screen](const QRect &r) {
        const bool x = r.width() > screen.width() ? r.left() == screen.left()
                                                  : r.left() >= screen.left() && r.right() <= screen.right();
        const bool y = r.height() > screen.height()
                           ? r.top() == screen.top()
                           : r.top() >= screen.top() && r.bottom() <= screen.bottom();
        return x && y;
    };
    QVERIFY2(onScreen(w->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                          .arg(w->frameGeometry().left())
                                                          .arg(w->frameGeometry().top())
                                                          .arg(w->frameGeometry().width())
                                                          .arg(w->frameGeometry().height())));
    // Centred on the main window on the side where it fits the screen.
    const int offset = w->frameGeometry().center().y() - main.frameGeometry().center().y();
    QVERIFY2(std::abs(offset) <= 2, qPrintable(QString::number(offset)));
    QTRY_VERIFY_WITH_TIMEOUT(w->complete(), 20000);
    w->activateWindow();
    QTest::keyClick(w->findChild<QComboBox *>(QStringLiteral("cbIdoszak")), Qt::Key_Escape);
    QVERIFY(!w->isVisible());
}

void TestTrend::tableAsCsv()
{
    MonthFigures empty;
    empty.year = 2026;
    empty.month = 2;
    // Only the year and the month are set, so every count is 0, as in a month without fillings or
    // patients.
    const TrendTable t = trendTableOf({empty});
    const QByteArray csv = trendCsv(t);
    // The table begins with the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding of the accented header.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF\xC3\x89v;H\xC3\xB3nap;"));
    // An empty target group leaves the percentage empty, not 0,00.
    QVERIFY(csv.endsWith("\r\n2026;február;0;0;;0;;0;0;;0;0;\r\n"));
    QCOMPARE(t.header.size(), t.rows.first().size());
}

void TestTrend::reportTrend()
{
    const QStringList common = {QStringLiteral("--db"),       m_db,
                                QStringLiteral("--password"), QString(),
                                QStringLiteral("--type"),     QStringLiteral("Felnőtt"),
                                QStringLiteral("--codes"),    Surgery,
                                QStringLiteral("--year"),     QStringLiteral("2026")};
    const ToolRun trend = PontarReport(common + QStringList{QStringLiteral("--month"), QStringLiteral("5"),
                                                            QStringLiteral("--trend"), QStringLiteral("3")});
    QCOMPARE(trend.exitCode, 0);
    QJsonParseError error;
    const QJsonArray months = QJsonDocument::fromJson(trend.out, &error).array();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(months.size(), 3);
    // Oldest first, each exactly the one-month report.
    for (int i = 0; i < 3; ++i) {
        const ToolRun one =
            PontarReport(common + QStringList{QStringLiteral("--month"), QString::number(3 + i)});
        QCOMPARE(one.exitCode, 0);
        QCOMPARE(months[i].toObject(), QJsonDocument::fromJson(one.out).object());
    }
    QCOMPARE(months[2]
                 .toObject()
                 .value(QStringLiteral("I03"))
                 .toObject()
                 .value(QStringLiteral("percent"))
                 .toString(),
             QStringLiteral("66,67"));

    const ToolRun csv = PontarReport(common + QStringList{QStringLiteral("--month"), QStringLiteral("5"),
                                                          QStringLiteral("--trend"), QStringLiteral("3"),
                                                          QStringLiteral("--format"), QStringLiteral("csv")});
    QCOMPARE(csv.exitCode, 0);
    const QList<QByteArray> lines = csv.out.split('\n');
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[1].startsWith("2026;március;"));
    QVERIFY(lines[2].startsWith("2026;április;1;1;100,00;0;0,00;0;0;;0;0;"));

    QCOMPARE(PontarReport(common + QStringList{QStringLiteral("--month"), QStringLiteral("5"),
                                               QStringLiteral("--trend"), QStringLiteral("0")})
                 .exitCode,
             2);
}

// The windows and charts need a QApplication, which this macro creates; the guiless one would not
// do.
QTEST_MAIN(TestTrend)
#include "test_trend.moc"
