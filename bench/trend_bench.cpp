// Times the trend window on generated practices: the months computed by the
// worker threads while the window draws them, and how long the user-interface
// thread is ever kept busy at a time. Prints one table and a RESULT line.
//
//   trend_bench [--quick] [--data DIR] [--screenshot FILE]
//
// The practices are made by pontar-demo into DIR (default: bench-data in the
// build directory): typical (8,000 patients, 6 years) and large (50,000
// patients, 10 years; left out with --quick). They are reused while present
// and made with the current indexes.

#include "BenchSupport.h"
#include "TimedApplication.h"
#include "access/DatabaseError.h"
#include "data/uPontar_Adat.h"
#include "details/trend/uPontar_Trend.h"
#include "groups/GroupDefinition.h"
#include "indicators/Indicators.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

namespace {

const QString Password = QStringLiteral("m3062x");
const QString AllSurgeries = QStringLiteral("01|02|03|04|05|11");

QString practice(const QString &dir, const Size &size)
{
    return QDir(demoPracticeFolder(dir, QStringLiteral("trend"), size))
        .filePath(QStringLiteral("dentora-demo.db"));
}

struct Measure
{
    double seconds = 0;
    double longestMs = 0; // the longest single task on the user-interface thread
    int computed = 0;
};

// Sets the window's request and runs the event loop until every month is drawn.
Measure show(TimedApplication &app, TfrmTrend &w, const TfrmTrend::Request &r)
{
    const int before = w.computer()->computedMonths();
    app.processEvents();
    app.longest = 0;
    QElapsedTimer t;
    t.start();
    QElapsedTimer call;
    call.start();
    w.setRequest(r); // runs inside a click or a combo change in the program
    double longest = double(call.nsecsElapsed()) / 1e6;
    while (!w.complete())
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    app.processEvents(); // the last drawing
    Measure m;
    m.seconds = double(t.nsecsElapsed()) / 1e9;
    m.longestMs = std::max(longest, app.longest);
    m.computed = w.computer()->computedMonths() - before;
    return m;
}

void print(const char *size, const QString &what, const Measure &m)
{
    std::printf("%-8s %-34s %9.3f %12.1f %9d\n", size, qPrintable(what), m.seconds, m.longestMs, m.computed);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    dmAdat = new TdmAdat(&app);

    bool quick = false;
    QString screenshot; // the typical practice's trend, as the window shows it
    QString dataDir = QDir(app.applicationDirPath()).filePath(QStringLiteral("../bench-data"));
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--quick"))
            quick = true;
        else if (args[i] == QLatin1String("--data") && i + 1 < args.size())
            dataDir = args[++i];
        else if (args[i] == QLatin1String("--screenshot") && i + 1 < args.size())
            screenshot = args[++i];
    }

    // The last whole month before today, as a user looking back would choose.
    const QDate last = QDate::currentDate().addMonths(-1);
    const Size sizes[] = {{"typical", 8000, 6}, {"large", 50000, 10}};
    double typical12 = 0, large12 = 0, longest = 0;
    std::printf("%-8s %-34s %9s %12s %9s\n", "size", "measure", "s", "longest UI ms", "computed");
    try {
        for (const Size &size : sizes) {
            if (quick && size.patients > 10000)
                continue;
            const QString path = practice(dataDir, size);
            TfrmTrend::Request r;
            r.connectString =
                QStringLiteral("Provider Name=Access;Password=%1;Database=%2;Login Prompt=False")
                    .arg(Password, path);
            r.ctx.groupCodes = groupCodesOf(AllSurgeries);
            r.ctx.groupType = 1;
            r.ctx.dateFormatMode = 0;
            r.year = last.year();
            r.month = last.month();

            // For comparison: one month as the refresh computes it, on the
            // program's own slot.
            dmAdat->UniConnection->close();
            dmAdat->UniConnection->connectString = r.connectString;
            dmAdat->UniConnection->open();
            QElapsedTimer one;
            one.start();
            computeIndikator12(dmAdat->UniQuery, r.ctx, r.year, r.month);
            computeCareMember(dmAdat->UniQuery, i03Member(1), r.ctx, r.year, r.month);
            computeCareMember(dmAdat->UniQuery, i04Member(1), r.ctx, r.year, r.month);
            countMiscodedScreenings(dmAdat->UniQuery, r.ctx, r.year, r.month);
            Measure refresh;
            refresh.seconds = double(one.nsecsElapsed()) / 1e9;
            refresh.computed = 1;
            print(size.name, QStringLiteral("one month, refresh (UI thread)"), refresh);
            dmAdat->UniConnection->close();

            TfrmTrend w;
            w.resize(920, 720);
            w.show();
            const Measure cold = show(app, w, r);
            print(size.name, QStringLiteral("12 months, first opening"), cold);
            if (!screenshot.isEmpty()) {
                w.grab().save(screenshot);
                return 0;
            }
            print(size.name, QStringLiteral("12 months, opened again"), show(app, w, r));
            TfrmTrend::Request next = r;
            const QDate previous = last.addMonths(-1);
            next.year = previous.year();
            next.month = previous.month();
            print(size.name, QStringLiteral("moved back a month"), show(app, w, next));
            TfrmTrend::Request child = r;
            child.ctx.groupType = 2;
            const Measure childCold = show(app, w, child);
            print(size.name, QStringLiteral("12 months, child group"), childCold);
            (size.patients > 10000 ? large12 : typical12) = std::max(cold.seconds, childCold.seconds);
            longest = std::max({longest, cold.longestMs, childCold.longestMs});
        }
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "trend_bench: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("RESULT trend12_typical_s=%.3f trend12_large_s=%.3f longest_ui_ms=%.1f threads=%d\n",
                typical12, large12, longest, std::clamp(QThread::idealThreadCount(), 1, 4));
    return 0;
}
