// The Access file on aged practices: the first read, the read after one saved
// visit (two interventions), pontar-report's CPU time on the Access file
// against the embedded one, and pontar-report's peak memory on the large file.
// Prints one table and, last, a RESULT line for scripts.
//
//   mdb_bench [--runs N] [--data DIR]
//
// DIR (default: bench-data/mdb in the build directory) holds typical.db,
// typical.mdb and typical-visit.mdb (the same file with one more visit), and
// the same for large; bench/mdb-data/make-aged makes them once (it needs Java,
// this program does not). The times are CPU seconds of this process (or of
// the child that ran pontar-report), medians of the runs; the look at an
// unchanged file (before every query not under a hold) is the mean of 2000.

#include "access/DatabaseError.h"
#include "data/host/MdbHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn, so that pontar-report runs in this program's own environment.
extern char **environ;

namespace {

// Used for the Access files opened in this process and passed on to pontar-report with --password.
const QString Password = QStringLiteral("m3062x");
// differingPages counts in this unit and writePages turns its page numbers back into offsets with
// it, so both must use the same value: page 3 starts at byte 12288.
constexpr qint64 PageSize = 4096;

// An even count gives the mean of the two middle values: 1, 2, 4, 9 gives 3. No samples give 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// User plus system time of all threads of this process. Children are not in it; runChild gets
// theirs from wait4.
double cpuNow()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// An exception from f passes straight through, and then there is no figure.
double cpuOf(const std::function<void()> &f)
{
    const double start = cpuNow();
    f();
    return cpuNow() - start;
}

// A status of -1 stands for a child that could not be started or did not exit by itself; cpu and
// peakMb mean something only after a successful start.
struct ChildRun
{
    int status = -1;
    double cpu = 0;
    double peakMb = 0;
};

// args[0] must be the path of the program, because posix_spawn does not search PATH. The call
// blocks until the child has ended.
ChildRun runChild(const QStringList &args)
{
    // Owns the characters that argv points into, so it has to outlive the posix_spawn call.
    std::vector<QByteArray> bytes;
    for (const QString &a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : bytes)
        argv.push_back(b.data());
    // The argument array must end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The report's own output would otherwise land in the middle of the table. Its error messages
    // still come through.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ChildRun run;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // No child exists, so there is nothing to wait for; the caller sees the status -1 that run
    // starts with.
    if (rc != 0)
        return run;
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, while getrusage with RUSAGE_CHILDREN would add up
    // all the children so far and keep their highest peak.
    wait4(pid, &status, 0, &usage);
    // A child ended by a signal has no exit code and gets -1, so a test for a status other than 0
    // catches it too.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    // Linux gives ru_maxrss in kilobytes: 204800 becomes 200 MB.
    run.peakMb = double(usage.ru_maxrss) / 1024.0;
    return run;
}

// The pages in which two files of the same size differ.
std::vector<qint64> differingPages(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    std::vector<qint64> out;
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return out;
    for (qint64 page = 0;; ++page) {
        const QByteArray pa = fa.read(PageSize), pb = fb.read(PageSize);
        // Stops only when both files are at their end. If one were longer, its extra pages would
        // count as differing.
        if (pa.isEmpty() && pb.isEmpty())
            break;
        if (pa != pb)
            out.push_back(page);
    }
    return out;
}

// Writes the given pages of from into target, in place, as the practice
// program saves.
void writePages(const QString &from, const QString &target, const std::vector<qint64> &pages)
{
    // ReadWrite does not truncate, so the pages not in the list stay as they are. Both files close
    // on return, which flushes the writes before the caller lets the host look at the file.
    QFile src(from), dst(target);
    if (!src.open(QIODevice::ReadOnly) || !dst.open(QIODevice::ReadWrite))
        throw DatabaseError(QStringLiteral("cannot write %1").arg(target));
    // Only ever grows the target; a longer one keeps its length.
    if (dst.size() < src.size())
        dst.resize(src.size());
    for (const qint64 p : pages) {
        src.seek(p * PageSize);
        dst.seek(p * PageSize);
        // The last page of a file may be short; read then returns, and write stores, just the
        // bytes there are.
        dst.write(src.read(PageSize));
    }
}

void row(const char *size, const char *measure, double value, const char *unit)
{
    std::printf("%-8s %-36s %10.3f %s\n", size, measure, value, unit);
}

struct Size
{
    const char *name;
    double first = -1;
    double change = -1;
    double unchangedUs = -1;
    int wholeReads = 0;
};

void measure(Size &size, const QString &dir, int runs)
{
    const QString base = QDir(dir).filePath(QLatin1String(size.name));
    const QString original = base + QStringLiteral(".mdb"), visit = base + QStringLiteral("-visit.mdb");
    const QString work = base + QStringLiteral("-work.mdb");
    std::vector<double> first;
    for (int i = 0; i < runs; ++i)
        first.push_back(cpuOf([&original] { MdbHost host(original, Password); }));
    size.first = median(first);
    row(size.name, "first read (CPU s)", size.first, "");

    const std::vector<qint64> pages = differingPages(original, visit);
    QFile::remove(work);
    if (!QFile::copy(original, work))
        throw DatabaseError(QStringLiteral("cannot copy %1").arg(original));
    QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    MdbHost host(work, Password);
    std::vector<double> change;
    for (int i = 0; i < 2 * runs; ++i) {
        // The visit is saved, then taken back: both are one visit's change.
        writePages(i % 2 ? original : visit, work, pages);
        change.push_back(cpuOf([&host] { host.refreshIfChanged(); }));
    }
    size.change = median(change);
    size.wholeReads = host.wholeReadCount();
    // The look at an unchanged file that comes before every query.
    constexpr int Looks = 2000;
    const double look = cpuOf([&host] {
        for (int i = 0; i < Looks; ++i)
            host.refreshIfChanged();
    });
    size.unchangedUs = look / Looks * 1e6;
    row(size.name, "look at an unchanged file (CPU us)", size.unchangedUs, "");
    std::printf("%-8s %-36s %10zu pages, %d of %d reads whole\n", size.name, "one visit changes",
                pages.size(), host.wholeReadCount(), host.readCount());
    row(size.name, "read after one visit (CPU s)", size.change, "");
    QFile::remove(work);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int runs = 3;
    QString dir = QDir(app.applicationDirPath()).filePath(QStringLiteral("../bench-data/mdb"));
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--data") && i + 1 < args.size())
            dir = args[++i];
        else {
            std::fprintf(stderr, "usage: mdb_bench [--runs N] [--data DIR]\n");
            return 2;
        }
    }
    const QString bin = QDir(app.applicationDirPath()).filePath(QStringLiteral("../bin"));
    for (const char *name : {"typical", "large"})
        for (const char *suffix : {".db", ".mdb", "-visit.mdb"})
            if (!QFileInfo::exists(QDir(dir).filePath(QLatin1String(name) + QLatin1String(suffix)))) {
                std::fprintf(stderr,
                             "mdb_bench: no %s%s in %s; make them with\n  bench/mdb-data/make-aged %s %s\n",
                             name, suffix, qPrintable(dir), qPrintable(bin + QStringLiteral("/pontar-demo")),
                             qPrintable(dir));
                return 2;
            }

    Size typical{"typical"}, large{"large"};
    double reportRatio = 0, peakMb = 0;
    const double largeDbMb =
        double(QFileInfo(QDir(dir).filePath(QStringLiteral("large.db"))).size()) / 1048576.0;
    try {
        measure(typical, dir, runs);
        measure(large, dir, std::max(1, runs - 1));

        // pontar-report on the typical practice: the Access file against the embedded one.
        const QString report = bin + QStringLiteral("/pontar-report");
        auto reportOn = [&report](const QString &file) {
            return QStringList{report,
                               QStringLiteral("--db"),
                               file,
                               QStringLiteral("--password"),
                               Password,
                               QStringLiteral("--type"),
                               QStringLiteral("Felnőtt"),
                               QStringLiteral("--codes"),
                               QStringLiteral("01,02,03,04,05,11"),
                               QStringLiteral("--year"),
                               QStringLiteral("2026"),
                               QStringLiteral("--month"),
                               QStringLiteral("11")};
        };
        std::vector<double> onMdb, onDb;
        for (int i = 0; i < runs; ++i) {
            const ChildRun m = runChild(reportOn(QDir(dir).filePath(QStringLiteral("typical.mdb"))));
            const ChildRun d = runChild(reportOn(QDir(dir).filePath(QStringLiteral("typical.db"))));
            if (m.status != 0 || d.status != 0)
                throw DatabaseError(QStringLiteral("pontar-report failed"));
            onMdb.push_back(m.cpu);
            onDb.push_back(d.cpu);
        }
        reportRatio = median(onMdb) / median(onDb);
        row("typical", "pontar-report mdb / db (CPU)", reportRatio, "");
        const ChildRun big = runChild(reportOn(QDir(dir).filePath(QStringLiteral("large.mdb"))));
        if (big.status != 0)
            throw DatabaseError(QStringLiteral("pontar-report failed on the large file"));
        peakMb = big.peakMb;
        std::printf("%-8s %-36s %10.1f MB (the .db: %.1f MB)\n", "large", "pontar-report peak memory", peakMb,
                    largeDbMb);
    } catch (const DatabaseError &e) {
        std::fprintf(stderr, "mdb_bench: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf(
        "RESULT mdb_first_typical_s=%.3f mdb_change_typical_s=%.3f mdb_change_large_s=%.3f "
        "mdb_peak_mb_large=%.1f mdb_first_large_s=%.3f mdb_report_ratio_typical=%.2f large_db_mb=%.1f "
        "mdb_unchanged_typical_us=%.1f\n",
        typical.first, typical.change, large.change, peakMb, large.first, reportRatio, largeDbMb,
        typical.unchangedUs);
    return 0;
}
