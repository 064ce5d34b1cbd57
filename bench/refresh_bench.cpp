// Times the indicator refresh on generated practices of three sizes, as the
// program runs it: through the data module's query slots and the Access
// translation. Prints one table and, last, a RESULT line for scripts.
//
//   refresh_bench [--quick] [--verbose] [--texts] [--runs N] [--data DIR]
//   --texts: every figure through its Access text (the direct figures off)
//   refresh_bench --explain FILE   the SQLite text and plan of each summary query
//   refresh_bench --repeat FILE GROUPTYPE QUERY RUNS   one summary query (e.g. I01-I02), for a
//                  profiler: median, CPU time and page-cache hits and misses per run
//   refresh_bench --raw FILE SQLFILE RUNS   a SQLite text on the program's connection (its
//                  collation and functions): plan, rows and median
//   refresh_bench --parts FILE GROUPTYPE RUNS   CPU time of the old floor, the rows the answer
//                  needs, and the refresh and its parts through the Access texts and as now
// REFRESH_BENCH_PRAGMA (e.g. "PRAGMA cache_size = -65536") is run on the
// connection before --repeat times its query.
//
// --verbose adds, for each size, the SQLite text and plan of each summary
// query of both months.
//
// The practices are generated once into DIR (default: bench-data in the build
// directory) and reused while the seed, the size and the indexes are the same.
// An Access file made from one (same name, ".mdb") is measured too.

#include "BenchSupport.h"
#include "access/AccessDialect.h"
#include "access/DatabaseError.h"
#include "data/demo/DemoPractice.h"
#include "data/host/ConnectionString.h"
#include "data/host/HostSchema.h"
#include "data/host/MdbHost.h"
#include "data/host/SqliteHost.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "groups/GroupDefinition.h"
#include "indicators/DirectFigures.h"
#include "indicators/Indicators.h"

#include "app/Startup.h"
#include "app/uPontar_Main.h"
#include "details/uPontar_Reszletek.h"
#include "indicators/Selection.h"
#include "ui_uPontar_Reszletek.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utility>
#include <vector>

extern char **environ;

namespace {

constexpr quint64 Seed = 20261130;
const QDate Today(2026, 11, 30);
constexpr int Year = 2026;
constexpr int Month = 11; // a whole month of visits before Today
// A month before every size's history: no visits in it nor in its periods.
constexpr int EmptyYear = 2015;
constexpr int EmptyMonth = 6;
const QString Password = DefaultDatabasePassword;
const QString AllSurgeries = QStringLiteral("01,02,03,04,05,11");

const Size Sizes[] = {{"small", 2000, 3}, {"typical", 8000, 10}, {"large", 100000, 10}};

struct CpuTime
{
    double cpu;
    double wall;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median seconds of runs calls, after one call that warms the caches.
double timeIt(int runs, const std::function<void()> &f)
{
    f();
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        f();
        t.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    return median(t);
}

// Peak resident memory of this process in MB, since the last reset.
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Runs a program to its end; returns its exit status and, in peakKb, its
// peak resident memory.
int runChild(const QStringList &args, long *peakKb = nullptr)
{
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (peakKb)
        *peakKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Generated in a child process, so that its memory stays out of the peaks.
QString practice(const QString &dir, const Size &size, const QStringList &indexes)
{
    const QString path = QDir(dir).filePath(QStringLiteral("%1-p%2-y%3-s%4-%5.db")
                                                .arg(QLatin1String(size.name))
                                                .arg(size.patients)
                                                .arg(size.years)
                                                .arg(Seed)
                                                .arg(Today.toString(QStringLiteral("yyyyMMdd"))));
    if (hasIndexes(path, indexes))
        return path;
    std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
    QElapsedTimer t;
    t.start();
    if (runChild({QCoreApplication::applicationFilePath(), QStringLiteral("--generate"), path,
                  QString::number(size.patients), QString::number(size.years)}) != 0)
        throw DatabaseError(QStringLiteral("could not generate %1").arg(path));
    std::fprintf(stderr, "  %.0f s\n", double(t.elapsed()) / 1000.0);
    return path;
}

int generate(const QString &path, int patients, int years)
{
    DemoPractice::Options o;
    o.seed = Seed;
    o.patients = patients;
    o.years = years;
    o.today = Today;
    o.password = Password;
    try {
        DemoPractice::generate(path, o);
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

struct Query
{
    QString name;
    QString sql;
};

// The summary queries of one group in the order the refresh runs them.
std::vector<Query> summaryQueries(const IndicatorContext &ctx, int year = Year, int month = Month)
{
    std::vector<Query> q;
    q.push_back({QStringLiteral("I01-I02"), indikator12Query(ctx, periodRange(year, month, 24)).text()});
    for (const CareKind kind : {i03Member(ctx.groupType), i04Member(ctx.groupType)}) {
        const CareInstance &care = careOf(kind);
        const QString last = periodRange(year, month, care.span).LastMonth;
        q.push_back({care.suffix + QStringLiteral(" N"), CareCountQuery(kind, ctx, last, QString()).text()});
        q.push_back(
            {care.suffix + QStringLiteral(" D"), CareCountQuery(kind, ctx, last, DoneFilter()).text()});
    }
    if (ctx.groupType == 1)
        q.push_back({QStringLiteral("miscoded"),
                     miscodedScreeningCountQuery(ctx, periodRange(year, month, 12).LastMonth).text()});
    return q;
}

// What the refresh computes, apart from the windows.
void refresh(const IndicatorContext &ctx, int year = Year, int month = Month)
{
    computeIndikator12(dmAdat->UniQuery, ctx, year, month);
    computeCareMember(dmAdat->UniQuery, i03Member(ctx.groupType), ctx, year, month);
    computeCareMember(dmAdat->UniQuery, i04Member(ctx.groupType), ctx, year, month);
    if (ctx.groupType == 1)
        countMiscodedScreenings(dmAdat->UniQuery, ctx, year, month);
}

void runRaw(sqlite3 *db, const char *sql)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
    }
    sqlite3_finalize(stmt);
}

// A group over all surgeries, dates as after start-up (DateFormatMode 0).
IndicatorContext groupContext(int groupType)
{
    IndicatorContext ctx;
    ctx.groupCodes = QString(AllSurgeries).split(QLatin1Char(','));
    ctx.groupType = groupType;
    ctx.dateFormatMode = 0;
    return ctx;
}

// EXPLAIN QUERY PLAN of a SQLite text, one line a step.
void printPlan(sqlite3 *db, const QByteArray &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray plan = "explain query plan " + sql;
    if (sqlite3_prepare_v2(db, plan.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    while (sqlite3_step(stmt) == SQLITE_ROW)
        std::printf("  %d %d %s\n", sqlite3_column_int(stmt, 0), sqlite3_column_int(stmt, 1),
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
    sqlite3_finalize(stmt);
}

// The SQLite text of each summary query of both groups and both months, and
// its plan, on the open connection.
void explainOpen()
{
    auto *host = static_cast<SqliteHost *>(dmAdat->UniConnection->backend());
    for (const int groupType : {1, 2}) {
        const IndicatorContext ctx = groupContext(groupType);
        for (const auto &[year, month] : {std::pair{Year, Month}, std::pair{EmptyYear, EmptyMonth}}) {
            for (const Query &q : summaryQueries(ctx, year, month)) {
                const QString sql = host->translate(q.sql);
                std::printf("---- %s, group type %d, %d.%02d.\n%s\n", qPrintable(q.name), groupType, year,
                            month, qPrintable(sql));
                printPlan(host->handle(), sql.toUtf8());
            }
        }
    }
    std::fflush(stdout);
}

// One summary query run again and again on one file, for a profiler.
int repeat(const QString &path, int groupType, const QString &name, int runs)
{
    dmAdat->UniConnection->connectString = hostConnectString(Password, path);
    dmAdat->UniConnection->open();
    auto *host = static_cast<SqliteHost *>(dmAdat->UniConnection->backend());
    for (const Query &q : summaryQueries(groupContext(groupType))) {
        if (q.name != name)
            continue;
        const QByteArray sql = host->translate(q.sql).toUtf8();
        if (const char *cache = std::getenv("REFRESH_BENCH_PRAGMA"))
            runRaw(host->handle(), cache);
        runRaw(host->handle(), sql.constData());
        int hit = 0, miss = 0, hw = 0;
        sqlite3_db_status(host->handle(), SQLITE_DBSTATUS_CACHE_HIT, &hit, &hw, 1);
        sqlite3_db_status(host->handle(), SQLITE_DBSTATUS_CACHE_MISS, &miss, &hw, 1);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        const double t = timeIt(runs, [host, &sql] { runRaw(host->handle(), sql.constData()); });
        getrusage(RUSAGE_SELF, &after);
        sqlite3_db_status(host->handle(), SQLITE_DBSTATUS_CACHE_HIT, &hit, &hw, 0);
        sqlite3_db_status(host->handle(), SQLITE_DBSTATUS_CACHE_MISS, &miss, &hw, 0);
        auto secs = [](const timeval &a, const timeval &b) {
            return double(b.tv_sec - a.tv_sec) + double(b.tv_usec - a.tv_usec) / 1e6;
        };
        const int n = runs + 1; // timeIt warms up once
        std::printf(
            "%s, group type %d: median %.3f ms, per run: user %.3f s, system %.3f s, page cache hits %d, "
            "misses %d\n",
            qPrintable(name), groupType, t * 1000.0, secs(before.ru_utime, after.ru_utime) / n,
            secs(before.ru_stime, after.ru_stime) / n, hit / n, miss / n);
        return 0;
    }
    std::fprintf(stderr, "refresh_bench: no summary query %s\n", qPrintable(name));
    return 2;
}

// A SQLite text from a file, run on the program's connection (its collation
// and functions), again and again; with EXPLAIN QUERY PLAN first.
int rawRepeat(const QString &path, const QString &sqlFile, int runs)
{
    dmAdat->UniConnection->connectString = hostConnectString(Password, path);
    dmAdat->UniConnection->open();
    auto *host = static_cast<SqliteHost *>(dmAdat->UniConnection->backend());
    QFile f(sqlFile);
    if (!f.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("cannot read %1").arg(sqlFile));
    const QByteArray sql = f.readAll().trimmed();
    printPlan(host->handle(), sql);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(host->handle(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(host->handle())));
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList cols;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            cols << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
        std::printf("  = %s\n", qPrintable(cols.join(QLatin1Char('|'))));
    }
    sqlite3_finalize(stmt);
    const double t = timeIt(runs, [host, &sql] { runRaw(host->handle(), sql.constData()); });
    std::printf("median %.3f ms\n", t * 1000.0);
    return 0;
}

// The parts of one group's refresh, each in a function of its own so that
// callgrind can count it alone (--toggle-collect='*partDirectI12*'), and their
// CPU time: the old floor, the rows the answer needs, the refresh through
// the Access texts and as it runs now, and I01–I02 and I03/I04 each way.
CpuTime cpuTimeIt(int runs, void (*part)(const IndicatorContext &), const IndicatorContext &ctx);
void neededRows(sqlite3 *db, int groupType);

} // namespace

// Outside the namespace, so that their names stay plain for callgrind.
sqlite3 *g_partDb = nullptr;
__attribute__((noinline)) void partOldFloor(const IndicatorContext &)
{
    runRaw(g_partDb,
           "select count(*), max(e.felvdatum) from vegzettbeav v join eset e on e.esetid = v.esetid");
}
__attribute__((noinline)) void partNeededRows(const IndicatorContext &ctx)
{
    neededRows(g_partDb, ctx.groupType);
}
__attribute__((noinline)) void partTextRefresh(const IndicatorContext &ctx)
{
    setDirectFiguresEnabled(false);
    refresh(ctx);
    setDirectFiguresEnabled(true);
}
__attribute__((noinline)) void partDirectRefresh(const IndicatorContext &ctx)
{
    refresh(ctx);
}
__attribute__((noinline)) void partTextI12(const IndicatorContext &ctx)
{
    setDirectFiguresEnabled(false);
    computeIndikator12(dmAdat->UniQuery, ctx, Year, Month);
    setDirectFiguresEnabled(true);
}
__attribute__((noinline)) void partDirectI12(const IndicatorContext &ctx)
{
    computeIndikator12(dmAdat->UniQuery, ctx, Year, Month);
}
__attribute__((noinline)) void partTextCare(const IndicatorContext &ctx)
{
    setDirectFiguresEnabled(false);
    computeCareMember(dmAdat->UniQuery, i03Member(ctx.groupType), ctx, Year, Month);
    computeCareMember(dmAdat->UniQuery, i04Member(ctx.groupType), ctx, Year, Month);
    setDirectFiguresEnabled(true);
}
__attribute__((noinline)) void partDirectCare(const IndicatorContext &ctx)
{
    computeCareMember(dmAdat->UniQuery, i03Member(ctx.groupType), ctx, Year, Month);
    computeCareMember(dmAdat->UniQuery, i04Member(ctx.groupType), ctx, Year, Month);
}

namespace {

CpuTime cpuTimeIt(int runs, void (*part)(const IndicatorContext &), const IndicatorContext &ctx)
{
    part(ctx); // warms the caches (and counts once more under callgrind)
    std::vector<double> cpu, wall;
    for (int i = 0; i < runs; ++i) {
        rusage before{}, after{};
        QElapsedTimer t;
        getrusage(RUSAGE_SELF, &before);
        t.start();
        part(ctx);
        getrusage(RUSAGE_SELF, &after);
        wall.push_back(double(t.nsecsElapsed()) / 1e9);
        auto secs = [](const timeval &v) { return double(v.tv_sec) + double(v.tv_usec) / 1e6; };
        cpu.push_back(secs(after.ru_utime) + secs(after.ru_stime) - secs(before.ru_utime) -
                      secs(before.ru_stime));
    }
    return {median(cpu), median(wall)};
}

int parts(const QString &path, int groupType, int runs)
{
    dmAdat->UniConnection->connectString = hostConnectString(Password, path);
    dmAdat->UniConnection->open();
    g_partDb = static_cast<SqliteHost *>(dmAdat->UniConnection->backend())->handle();
    const IndicatorContext ctx = groupContext(groupType);
    const struct
    {
        const char *name;
        void (*part)(const IndicatorContext &);
    } all[] = {{"old floor", partOldFloor},
               {"needed rows", partNeededRows},
               {"refresh, Access texts", partTextRefresh},
               {"refresh, now", partDirectRefresh},
               {"I01-I02, Access text", partTextI12},
               {"I01-I02, now", partDirectI12},
               {"I03+I04, Access texts", partTextCare},
               {"I03+I04, now", partDirectCare}};
    double needed = 0;
    for (const auto &p : all) {
        const CpuTime t = cpuTimeIt(runs, p.part, ctx);
        if (p.part == partNeededRows)
            needed = t.cpu;
        std::printf("%-24s CPU %9.3f ms  wall %9.3f ms  CPU / needed rows %s\n", p.name, t.cpu * 1000.0,
                    t.wall * 1000.0, needed > 0 ? qPrintable(QString::number(t.cpu / needed, 'f', 2)) : "-");
        std::fflush(stdout);
    }
    return 0;
}

int explain(const QString &path)
{
    dmAdat->UniConnection->connectString = hostConnectString(Password, path);
    dmAdat->UniConnection->open();
    explainOpen();
    return 0;
}

struct Row
{
    QString size;
    QString measure;
    double seconds;
    double floorRatio; // < 0: not meaningful
    double peak;
};

std::vector<Row> rows;

void print(const Row &r)
{
    const QByteArray ratio = r.floorRatio < 0 ? QByteArray("-") : QByteArray::number(r.floorRatio, 'f', 3);
    std::printf("%-8s %-28s %12.3f %9s %9.1f\n", qPrintable(r.size), qPrintable(r.measure),
                r.seconds * 1000.0, ratio.constData(), r.peak);
    std::fflush(stdout);
}

void add(const QString &size, const QString &measure, double seconds, double floor)
{
    rows.push_back({size, measure, seconds, floor > 0 ? seconds / floor : -1, peakMb()});
    print(rows.back());
}

struct SizeResult
{
    double refresh = 0; // the slower of the two groups
    double floor = 0;
    double emptyMonth = 0;  // the slower of the two groups
    double neededRatio = 0; // the higher of the two groups' refresh / needed rows
};

// The first month of a window of months ending with the measured one, and
// the text just past the measured month ("2026.11/"), as bytes.
std::pair<QByteArray, QByteArray> monthRange(int months)
{
    const QDate last(Year, Month, 1);
    QByteArray past = last.toString(QStringLiteral("yyyy.MM.")).toUtf8();
    past.back() = char(past.back() + 1);
    return {last.addMonths(1 - months).toString(QStringLiteral("yyyy.MM.")).toUtf8(), past};
}

// Reads the rows the refresh's answer needs and nothing else: the period's
// entries of the date index; the index entries of every code the refresh tests
// in its window, with their visits (fillings, root-canal treatments and
// extractions over 24 months; the care codes over their window, 183 days
// within 7 months and 366 within 13; the mis-coded screening code in the
// month); and every patient's TAJ type and birth date.
void neededRows(sqlite3 *db, int groupType)
{
    auto run = [db](const QByteArray &sql) { runRaw(db, sql.constData()); };
    auto codesInWindow = [db, &run](const QByteArray &codes, int months) {
        const auto [first, past] = monthRange(months);
        sqlite3_stmt *stmt = nullptr;
        const QByteArray bounds = "select min(esetid), max(esetid) from eset where felvdatum >= '" + first +
                                  "' and felvdatum < '" + past + "'";
        sqlite3_prepare_v2(db, bounds.constData(), -1, &stmt, nullptr);
        sqlite3_step(stmt);
        const QByteArray lo = QByteArray::number(sqlite3_column_int64(stmt, 0));
        const QByteArray hi = QByteArray::number(sqlite3_column_int64(stmt, 1));
        sqlite3_finalize(stmt);
        run("select count(*), max(e.felvdatum), max(e.betegid) from vegzettbeav v join eset e on e.esetid = "
            "v.esetid where v.beavkod collate nocase in (" +
            codes + ") and v.esetid >= " + lo + " and v.esetid <= " + hi);
    };
    const auto [first, past] = monthRange(24);
    run("select count(*), max(felvdatum), max(betegid), max(rendelokod) from eset where felvdatum >= '" +
        first + "' and felvdatum < '" + past + "'");
    codesInWindow("'TA100', 'TA101', 'TA102', 'TA103', 'FA098', 'TA110', 'TA130', 'TB131'" +
                      QByteArray(groupType == 1 ? ", 'TA107'" : ""),
                  24);
    if (groupType == 1) {
        codesInWindow("'TA111', 'TA112'", 7);
        codesInWindow("'TA184', 'TA186'", 13);
        codesInWindow("'TA185'", 1);
    } else {
        codesInWindow("'TA190'", 13);
        codesInWindow("'TA185'", 7);
    }
    run("select count(*), max(tajtip), max(szuldatum) from betegtorzs");
}

SizeResult measure(const Size &size, const QString &path, int runs, bool verbose)
{
    resetPeak();
    dmAdat->UniConnection->close();
    dmAdat->UniConnection->connectString = hostConnectString(Password, path);
    dmAdat->UniConnection->open();
    sqlite3 *db = static_cast<SqliteHost *>(dmAdat->UniConnection->backend())->handle();
    const QString name = QLatin1String(size.name);
    if (verbose)
        explainOpen();

    SizeResult result;
    result.floor = timeIt(runs, [db] {
        runRaw(db, "select count(*), max(e.felvdatum) from vegzettbeav v join eset e on e.esetid = v.esetid");
    });
    add(name, QStringLiteral("floor"), result.floor, result.floor);

    for (const int groupType : {1, 2}) {
        const IndicatorContext ctx = groupContext(groupType);
        const QString group = groupType == 1 ? QStringLiteral("adult") : QStringLiteral("child");

        const double needed = timeIt(runs, [db, groupType] { neededRows(db, groupType); });
        add(name, group + QStringLiteral(" needed rows"), needed, result.floor);
        const double whole = timeIt(runs, [&ctx] { refresh(ctx); });
        result.refresh = std::max(result.refresh, whole);
        result.neededRatio = std::max(result.neededRatio, whole / needed);
        add(name, group + QStringLiteral(" refresh"), whole, result.floor);
        add(name, group + QStringLiteral(" refresh / needed rows"), whole, needed);
        // The refresh's parts as it computes them (directly where it can).
        add(name, group + QStringLiteral(" refresh's I01-I02"),
            timeIt(runs, [&ctx] { computeIndikator12(dmAdat->UniQuery, ctx, Year, Month); }), needed);
        for (const CareKind kind : {i03Member(ctx.groupType), i04Member(ctx.groupType)})
            add(name, group + QStringLiteral(" refresh's ") + careOf(kind).suffix,
                timeIt(runs, [&ctx, kind] { computeCareMember(dmAdat->UniQuery, kind, ctx, Year, Month); }),
                needed);
        if (groupType == 1)
            add(name, group + QStringLiteral(" refresh's miscoded"),
                timeIt(runs, [&ctx] { countMiscodedScreenings(dmAdat->UniQuery, ctx, Year, Month); }),
                needed);
        const double empty = timeIt(runs, [&ctx] { refresh(ctx, EmptyYear, EmptyMonth); });
        result.emptyMonth = std::max(result.emptyMonth, empty);
        add(name, group + QStringLiteral(" refresh, empty month"), empty, result.floor);

        for (const Query &q : summaryQueries(ctx)) {
            const double alone = timeIt(runs, [&q] {
                TUniQuery *slot = dmAdat->UniQuery;
                slot->close();
                slot->sql = q.sql;
                slot->open();
            });
            add(name, group + QStringLiteral(" ") + q.name, alone, result.floor);
        }
        if (size.patients > Sizes[0].patients)
            continue; // the translation does not depend on the size
        for (const Query &q : summaryQueries(ctx)) {
            const double cold = timeIt(runs, [db, &q] {
                accsql::AccessDialect dialect(db, HostSchema::dialectOverrides());
                dialect.translate(QStringLiteral("select kod from rendelo")); // reads the schema
                dialect.translate(q.sql);
            });
            // Measured apart from the schema read: the same loop without the text.
            const double schema = timeIt(runs, [db] {
                accsql::AccessDialect dialect(db, HostSchema::dialectOverrides());
                dialect.translate(QStringLiteral("select kod from rendelo"));
            });
            add(name, group + QStringLiteral(" ") + q.name + QStringLiteral(" tr cold"),
                std::max(0.0, cold - schema), -1);
            accsql::AccessDialect dialect(db, HostSchema::dialectOverrides());
            dialect.translate(q.sql);
            const int rounds = 10000;
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < rounds; ++i)
                dialect.translate(q.sql);
            add(name, group + QStringLiteral(" ") + q.name + QStringLiteral(" tr cached"),
                double(t.nsecsElapsed()) / 1e9 / rounds, -1);
        }
    }
    dmAdat->UniConnection->close();
    return result;
}

// The largest list (every filled tooth of the period) in the real details
// window, in both list forms: seconds from the end of its query until the
// window has painted it. Run in a child with a GUI application; writes
// "grid listview" to out.
int listOnScreen(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = app.arguments().at(2);
    dmAdat = new TdmAdat(&app);
    dmAdat->UniConnection->connectString = hostConnectString(Password, path);
    try {
        dmAdat->UniConnection->open();
        createWindows();
        const IndicatorContext ctx = groupContext(1);
        Selection::current().setGroup(QStringLiteral("bench"), 1, ctx.groupCodes);
        Selection::current().setPeriod(Year, Month);
        Refresher *refresher = programRefresher();
        const auto settle = [refresher] {
            QCoreApplication::processEvents();
            while (refresher->isBusy() || refresher->isListBusy())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        };
        QStringList figures;
        for (const bool grid : {true, false}) {
            Selection::current().setDetailsGridMode(grid);
            frmReszletek->show();
            frmReszletek->tmrTimer->stop();
            settle();
            refresher->tmrRefresh->stop();
            QElapsedTimer sinceQuery;
            // The last reset of the window's list model is the one that brings the rows.
            auto c = QObject::connect(frmReszletek->listModel(), &QAbstractItemModel::modelAboutToBeReset,
                                      [&sinceQuery] { sinceQuery.start(); });
            frmReszletek->buildList(ListKind::Indikator12_Mind);
            settle();
            frmReszletek->repaint();
            QCoreApplication::processEvents();
            const double s = double(sinceQuery.nsecsElapsed()) / 1e9;
            QObject::disconnect(c);
            std::fprintf(stderr, "  %s: %d rows, %.3f s after the query\n", grid ? "grid" : "list view",
                         frmReszletek->listModel()->totalRows(), s);
            figures << QString::number(s, 'f', 3);
            frmReszletek->hide();
        }
        QFile out(app.arguments().at(3));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        out.write(figures.join(QLatin1Char(' ')).toUtf8());
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "refresh_bench: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

// The practice's Access file, when one was made beside the embedded file
// (db2mdb of the test-data writer; nothing here needs Java).
QString accessFileFor(const QString &dbPath)
{
    const QString mdb = dbPath.left(dbPath.size() - 3) + QStringLiteral(".mdb");
    return QFileInfo(mdb).isFile() ? mdb : QString();
}

// A new modification time, as when Dentora writes the file.
void touch(const QString &path)
{
    static long tick = 0;
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_nsec = (times[0].tv_nsec + ++tick) % 1000000000L;
    times[1] = times[0];
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

struct MdbResult
{
    double unchanged = 0; // the slower group's refresh on an unchanged file
    double changed = 0;   // the same after the file changed: read again, then refresh
    double read = 0;
};

// The refresh on the Access file, unchanged and after a change, beside the
// embedded file's refresh of the same practice.
MdbResult measureMdb(const Size &size, const QString &path, int runs, double dbRefresh)
{
    resetPeak();
    const QString name = QLatin1String(size.name);
    MdbResult result;
    result.read = timeIt(runs, [&path] { MdbHost host(path, Password); });
    add(name, QStringLiteral("mdb read"), result.read, -1);

    dmAdat->UniConnection->close();
    dmAdat->UniConnection->connectString = hostConnectString(Password, path);
    dmAdat->UniConnection->open();
    for (const int groupType : {1, 2}) {
        const IndicatorContext ctx = groupContext(groupType);
        const QString group = groupType == 1 ? QStringLiteral("adult") : QStringLiteral("child");
        const double unchanged = timeIt(runs, [&ctx] { refresh(ctx); });
        add(name, QStringLiteral("mdb ") + group + QStringLiteral(" unchanged"), unchanged, dbRefresh);
        const double changed = timeIt(runs, [&ctx, &path] {
            touch(path);
            refresh(ctx);
        });
        add(name, QStringLiteral("mdb ") + group + QStringLiteral(" changed"), changed, dbRefresh);
        result.unchanged = std::max(result.unchanged, unchanged);
        result.changed = std::max(result.changed, changed);
    }
    dmAdat->UniConnection->close();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && QByteArray(argv[1]) == "--list-on-screen")
        return listOnScreen(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--generate"))
        return generate(args[2], args[3].toInt(), args[4].toInt());

    if (args.size() == 5 && args[1] == QLatin1String("--parts")) {
        dmAdat = new TdmAdat(&app);
        try {
            return parts(args[2], args[3].toInt(), std::max(1, args[4].toInt()));
        } catch (const DatabaseError &e) {
            std::fprintf(stderr, "refresh_bench: %s\n", qPrintable(e.message()));
            return 1;
        }
    }
    const bool isRaw = args.size() == 5 && args[1] == QLatin1String("--raw");
    const bool isRepeat = args.size() == 6 && args[1] == QLatin1String("--repeat");
    if ((args.size() == 3 && args[1] == QLatin1String("--explain")) || isRepeat || isRaw) {
        dmAdat = new TdmAdat(&app);
        try {
            if (isRaw)
                return rawRepeat(args[2], args[3], std::max(1, args[4].toInt()));
            return isRepeat ? repeat(args[2], args[3].toInt(), args[4], std::max(1, args[5].toInt()))
                            : explain(args[2]);
        } catch (const DatabaseError &e) {
            std::fprintf(stderr, "refresh_bench: %s\n", qPrintable(e.message()));
            return 1;
        }
    }

    bool quick = false;
    bool verbose = false;
    int runs = 5;
    QString dataDir = QDir(app.applicationDirPath()).filePath(QStringLiteral("../bench-data"));
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--quick")) {
            quick = true;
        } else if (args[i] == QLatin1String("--verbose")) {
            verbose = true;
        } else if (args[i] == QLatin1String("--texts")) {
            setDirectFiguresEnabled(false); // every figure through its Access text, as before
        } else if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) {
            runs = std::max(1, args[++i].toInt());
        } else if (args[i] == QLatin1String("--data") && i + 1 < args.size()) {
            dataDir = args[++i];
        } else {
            std::fprintf(stderr, "usage: refresh_bench [--quick] [--verbose] [--texts] [--runs N] [--data "
                                 "DIR] | --explain FILE\n"
                                 "       | --repeat FILE GROUPTYPE QUERY RUNS | --raw FILE SQLFILE RUNS\n");
            return 2;
        }
    }
    QDir().mkpath(dataDir);

    dmAdat = new TdmAdat(&app);
    SizeResult typical, large;
    QString largePath, largeMdbPath;
    MdbResult typicalMdb, largeMdb;
    double typicalDb = 0;
    try {
        const QStringList indexes = currentIndexDefinitions();
        std::printf("%-8s %-28s %12s %9s %9s\n", "size", "measure", "median ms", "/floor", "peak MB");
        for (const Size &size : Sizes) {
            const bool isLarge = size.patients == Sizes[2].patients;
            if (quick && isLarge)
                continue;
            const QString path = practice(dataDir, size, indexes);
            const SizeResult r = measure(size, path, isLarge ? std::max(1, runs - 2) : runs, verbose);
            const QString mdb = accessFileFor(path);
            if (size.patients == Sizes[1].patients)
                typical = r;
            if (isLarge) {
                large = r;
                largePath = path;
            }
            if (size.patients == Sizes[0].patients)
                continue;
            if (mdb.isEmpty()) {
                std::printf("%-8s no Access file: db2mdb %s %s.mdb 2000\n", size.name, qPrintable(path),
                            qPrintable(path.left(path.size() - 3)));
                continue;
            }
            const MdbResult m = measureMdb(size, mdb, isLarge ? std::max(1, runs - 2) : runs, r.refresh);
            if (isLarge) {
                largeMdb = m;
                largeMdbPath = mdb;
            } else {
                typicalMdb = m;
                typicalDb = r.refresh;
            }
        }
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "refresh_bench: %s\n", qPrintable(e.message()));
        return 1;
    }

    QByteArray largeRefresh = "na", largeRatio = "na", reportPeak = "na", largeList = "na", emptyMonth = "na",
               largeNeeded = "na";
    if (!largePath.isEmpty()) {
        largeRefresh = QByteArray::number(large.refresh, 'f', 3);
        largeNeeded = QByteArray::number(large.neededRatio, 'f', 3);
        emptyMonth = QByteArray::number(large.emptyMonth, 'f', 3);
        largeRatio = QByteArray::number(large.refresh / large.floor, 'f', 3);
        const QString report =
            QDir(app.applicationDirPath()).filePath(QStringLiteral("../bin/pontar-report"));
        long peakKb = 0;
        if (runChild({report, QStringLiteral("--db"), largePath, QStringLiteral("--password"), Password,
                      QStringLiteral("--type"), QStringLiteral("Felnőtt"), QStringLiteral("--codes"),
                      AllSurgeries, QStringLiteral("--year"), QString::number(Year),
                      QStringLiteral("--month"), QString::number(Month)},
                     &peakKb) == 0)
            reportPeak = QByteArray::number(double(peakKb) / 1024.0, 'f', 1);
        std::printf("%-8s %-28s %12s %9s %9s\n", "large", "pontar-report peak", "-", "-",
                    reportPeak.constData());

        // The slower of the two list forms, median of the runs.
        std::vector<double> lists;
        const QString out = QDir(dataDir).filePath(QStringLiteral("large_list.txt"));
        for (int run = 0; run < std::max(1, runs - 2); ++run) {
            QFile::remove(out);
            if (runChild({QCoreApplication::applicationFilePath(), QStringLiteral("--list-on-screen"),
                          largePath, out}) != 0)
                continue;
            QFile f(out);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            double slower = 0;
            for (const QByteArray &v : f.readAll().split(' '))
                slower = std::max(slower, v.toDouble());
            lists.push_back(slower);
        }
        if (!lists.empty()) {
            std::sort(lists.begin(), lists.end());
            largeList = QByteArray::number(lists[lists.size() / 2], 'f', 3);
        }
        std::printf("%-8s %-28s %12s %9s %9s\n", "large", "largest list on screen", largeList.constData(),
                    "-", "-");
    }
    // The Access files: unchanged refresh against the embedded file's, the
    // refresh after a change, and pontar-report's peak on the large one.
    QByteArray mdbRatio = "na", mdbChanged = "na", mdbLargeChanged = "na", mdbPeak = "na";
    if (typicalMdb.unchanged > 0) {
        mdbRatio = QByteArray::number(typicalMdb.unchanged / typicalDb, 'f', 3);
        mdbChanged = QByteArray::number(typicalMdb.changed, 'f', 3);
    }
    if (!largeMdbPath.isEmpty()) {
        mdbLargeChanged = QByteArray::number(largeMdb.changed, 'f', 3);
        const QString report =
            QDir(app.applicationDirPath()).filePath(QStringLiteral("../bin/pontar-report"));
        long peakKb = 0;
        if (runChild({report, QStringLiteral("--db"), largeMdbPath, QStringLiteral("--password"), Password,
                      QStringLiteral("--type"), QStringLiteral("Felnőtt"), QStringLiteral("--codes"),
                      AllSurgeries, QStringLiteral("--year"), QString::number(Year),
                      QStringLiteral("--month"), QString::number(Month)},
                     &peakKb) == 0)
            mdbPeak = QByteArray::number(double(peakKb) / 1024.0, 'f', 1);
        std::printf("%-8s %-28s %12s %9s %9s\n", "large", "pontar-report mdb peak", "-", "-",
                    mdbPeak.constData());
    }
    std::printf(
        "RESULT typical_refresh_s=%.3f large_refresh_s=%s large_floor_ratio=%s report_peak_mb=%s "
        "empty_month_s=%s large_list_s=%s mdb_typical_unchanged_ratio=%s mdb_typical_changed_s=%s "
        "mdb_large_changed_s=%s mdb_report_peak_mb=%s needed_ratio_typical=%.3f needed_ratio_large=%s\n",
        typical.refresh, largeRefresh.constData(), largeRatio.constData(), reportPeak.constData(),
        emptyMonth.constData(), largeList.constData(), mdbRatio.constData(), mdbChanged.constData(),
        mdbLargeChanged.constData(), mdbPeak.constData(), typical.neededRatio, largeNeeded.constData());
    return 0;
}
