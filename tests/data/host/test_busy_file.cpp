// Reading the Access file while Dentora writes it: every kind of read (the
// first, the whole read again, the patch of changed pages) that meets a write
// is refused, however the file's time stamp behaves, and a read waits for a
// file that is still. The writes are put at exact points of a read by a file
// between the reader and the disk, so nothing here depends on timing.

#include "TestSupport.h"
#include "access/DatabaseError.h"
#include "data/host/JetPages.h"
#include "data/host/MdbHost.h"
#include "data/host/SqliteHost.h"
#include "data/uPontar_Adat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

namespace {

const QString Password = QStringLiteral("m3062x");
constexpr qint64 Page = jet::PageSize;

QString fixture(const QString &name)
{
    return QStringLiteral(HOST_FIXTURES "/") + name;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the pages of state that differ from the file, in place, then puts
// the file's modification time back: as a coarse clock leaves it within one
// tick, or as Windows shows a time that a writer's open handle updates late.
void writeUnseen(const QString &path, const QByteArray &state, const std::vector<qint64> &pages)
{
    const QDateTime modified = QFileInfo(path).lastModified();
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    for (const qint64 p : pages) {
        QVERIFY(f.seek(p * Page));
        QCOMPARE(f.write(state.mid(p * Page, Page)), Page);
    }
    f.close();
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

std::vector<qint64> differingPages(const QByteArray &a, const QByteArray &b)
{
    std::vector<qint64> out;
    for (qint64 p = 0; p * Page < a.size(); ++p)
        if (a.mid(p * Page, Page) != b.mid(p * Page, Page))
            out.push_back(p);
    return out;
}

// The definition page of a table, from the file's catalog.
std::uint32_t definitionPage(const QByteArray &file, const QString &table)
{
    jet::MemoryPages pages(reinterpret_cast<const unsigned char *>(file.constData()), size_t(file.size()));
    for (const auto &[name, page] : jet::readCatalog(pages))
        if (name == table)
            return page;
    return 0;
}

// The file on disk with a hook before every page the reader takes from it.
class Interleaved : public jet::HostFile
{
public:
    using Hook = std::function<void(int read, std::uint32_t page)>;
    // probes: false for a file whose definitions and page maps show no write
    // (then only the pages a read took can tell).
    Interleaved(const QString &path, Hook hook, bool probes = true)
        : m_disk(MdbHost::fileOnDisk(path)), m_hook(std::move(hook)), m_probes(probes)
    {
    }
    jet::FileStamp stamp() override { return m_disk->stamp(); }
    std::uint64_t probe(const std::vector<std::uint32_t> &pages) override
    {
        return m_probes ? m_disk->probe(pages) : 0;
    }
    std::unique_ptr<jet::PageSource> open() override
    {
        std::unique_ptr<jet::PageSource> pages = m_disk->open();
        if (!pages)
            return nullptr;
        return std::make_unique<Hooked>(std::move(pages), m_hook, m_reads++);
    }
    int reads() const { return m_reads; }

private:
    class Hooked : public jet::PageSource
    {
    public:
        Hooked(std::unique_ptr<jet::PageSource> pages, Hook hook, int read)
            : m_pages(std::move(pages)), m_hook(std::move(hook)), m_read(read)
        {
        }
        std::uint32_t pageCount() const override { return m_pages->pageCount(); }
        bool read(std::uint32_t page, unsigned char *buf) override
        {
            if (m_hook)
                m_hook(m_read, page);
            return m_pages->read(page, buf);
        }

    private:
        std::unique_ptr<jet::PageSource> m_pages;
        Hook m_hook;
        int m_read;
    };
    std::unique_ptr<jet::HostFile> m_disk;
    Hook m_hook;
    bool m_probes;
    int m_reads = 0;
};

// A clock that only moves when the reader sleeps, and a hook on each sleep.
struct FakeTime
{
    qint64 now = 0;
    std::function<void(qint64 now)> onSleep;
    FakeTime()
    {
        MdbHost::waiting.now = [this] { return now; };
        MdbHost::waiting.sleep = [this](int ms) {
            now += ms;
            if (onSleep)
                onSleep(now);
        };
    }
    ~FakeTime() { MdbHost::waiting = MdbHost::Waiting{}; }
    FakeTime(const FakeTime &) = delete;
    FakeTime &operator=(const FakeTime &) = delete;
};

// The counts the figures are made of, one text per table.
QStringList contentOf(HostBackend &host)
{
    QStringList out;
    for (const char *sql : {"select count(*) & '/' & max(esetid) & '/' & min(felvdatum) from eset",
                            "select count(*) & '/' & min(beavkod) & '/' & max(esetid) from vegzettbeav",
                            "select count(*) & '/' & max(azonosito) from betegtorzs"}) {
        const QueryResult r = host.select(QLatin1String(sql));
        out << TUniQuery::valueText(r.at(0, 0));
    }
    return out;
}

// edge.db with the visit that aged-edge-pw-visit.mdb adds.
QString visitedDb(const QTemporaryDir &dir)
{
    const QString visited = dir.filePath(QStringLiteral("visited.db"));
    QFile::copy(fixture(QStringLiteral("edge.db")), visited);
    QFile::setPermissions(visited, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(visited).constData(), &db);
    sqlite3_exec(db,
                 "insert into eset (esetid, betegid, taj, felvdatum, rendelokod, terites) "
                 "values (77, 1, '012345678', '2026.11.20.', '01', 'E');"
                 "insert into vegzettbeav (esetid, beavkod, fogszam) "
                 "values (77, 'TA111', '11'), (77, 'FK001', '16');",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return visited;
}

} // namespace

class TestBusyFile : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { MdbHost::waiting = MdbHost::Waiting{}; }

    // The visit (a new eset row and two vegzettbeav rows) is written while
    // the reader is between the two tables, and neither the file's time nor
    // the pages of its stamp show it: a reader trusting them would keep eset
    // as it was and vegzettbeav as it became (treatments of a visit that is
    // not there).
    void refusesATornRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("first read") << "first";
        QTest::newRow("whole read again") << "whole";
        QTest::newRow("patch of changed pages") << "patch";
    }

    void refusesATornRead()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dentora.mdb"));
        const QByteArray before = bytesOf(fixture(QStringLiteral("aged-edge-pw.mdb")));
        const QByteArray after = bytesOf(fixture(QStringLiteral("aged-edge-pw-visit.mdb")));
        const std::vector<qint64> changed = differingPages(before, after);
        const std::uint32_t treatments = definitionPage(before, QStringLiteral("vegzettbeav"));
        QVERIFY(treatments != 0 && !changed.empty());

        // The patch starts from the visit and meets its deletion; the other
        // reads start before the visit and meet it.
        const bool patch = kind == QLatin1String("patch");
        const QByteArray &from = patch ? after : before;
        const QByteArray &to = patch ? before : after;
        const QString first =
            kind == QLatin1String("whole") ? fixture(QStringLiteral("demo-small.mdb")) : path;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(kind == QLatin1String("first") ? before : from);
            f.close();
            // A time of whole milliseconds, so that putting it back leaves it exactly.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QFileInfo(path).lastModified(), QFileDevice::FileModificationTime));
        }
        const int readsBefore = kind == QLatin1String("first") ? 0 : 1;
        bool written = false;
        int readWritten = -1;
        auto file = std::make_unique<Interleaved>(
            path,
            [&](int read, std::uint32_t page) {
                if (!written && read >= readsBefore && page == treatments) {
                    written = true;
                    readWritten = read;
                    writeUnseen(path, to, changed);
                }
            },
            false);
        Interleaved *watch = file.get();
        std::unique_ptr<MdbHost> host;
        if (kind == QLatin1String("first")) {
            host = std::make_unique<MdbHost>(path, Password, std::move(file));
        } else {
            // The host first holds another read: demo-small's tables lie
            // elsewhere (a whole read again), the visit's file only differs
            // in a few pages (a patch).
            if (kind == QLatin1String("whole")) {
                QFile::remove(path);
                QVERIFY(QFile::copy(first, path));
                QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            }
            host = std::make_unique<MdbHost>(path, Password, std::move(file));
            if (kind == QLatin1String("whole")) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(before);
            } else {
                writeUnseen(path, after, {}); // the visit as the host first read it
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(
                f.setFileTime(QFileInfo(path).lastModified().addSecs(-5), QFileDevice::FileModificationTime));
            QVERIFY(host->refreshIfChanged());
        }
        QVERIFY(written);
        // The read that met the write was refused and a later one taken.
        QVERIFY2(watch->reads() > readWritten + 1, qPrintable(QString::number(watch->reads())));

        QTemporaryDir work;
        SqliteHost expected(to == after ? visitedDb(work) : fixture(QStringLiteral("edge.db")), QString());
        QCOMPARE(contentOf(*host), contentOf(expected));
        if (kind == QLatin1String("patch"))
            QCOMPARE(host->wholeReadCount(), 1); // the patch was made again, not a whole read
    }

    // A file whose stamp keeps changing is not read until it has stayed the
    // same for a moment.
    void waitsForAStillFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dentora.mdb"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("aged-edge-pw.mdb")), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        FakeTime time;
        qint64 lastWrite = 0;
        time.onSleep = [&](qint64 now) {
            if (now > 1000)
                return;
            // Dentora saves something every 60 ms for a second.
            if (now - lastWrite >= 60) {
                lastWrite = now;
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadWrite));
                QVERIFY(f.setFileTime(QDateTime::currentDateTime().addMSecs(now),
                                      QFileDevice::FileModificationTime));
            }
        };
        qint64 readAt = -1;
        auto file = std::make_unique<Interleaved>(path, [&](int, std::uint32_t) {
            if (readAt < 0)
                readAt = time.now;
        });
        MdbHost host(path, Password, std::move(file));
        QVERIFY2(readAt >= lastWrite + MdbHost::waiting.stillMs, qPrintable(QString::number(readAt)));
        QCOMPARE(host.wholeReadCount(), 1);
    }

    // A file written through every read: the first read waits up to its
    // limit, then fails as it always did; a change while a read is in force
    // keeps that read (isBehind) until the file can be read whole.
    void aFileThatStaysBusy()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dentora.mdb"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("aged-edge-pw.mdb")), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QByteArray before = bytesOf(path);
        const QByteArray after = bytesOf(fixture(QStringLiteral("aged-edge-pw-visit.mdb")));
        const std::vector<qint64> changed = differingPages(before, after);
        const std::uint32_t treatments = definitionPage(before, QStringLiteral("vegzettbeav"));
        FakeTime time;
        MdbHost::waiting.firstReadMs = 5000;
        bool busy = true;
        bool visit = false;
        // Every read meets the visit saved or taken back.
        auto hook = [&](int, std::uint32_t page) {
            if (busy && page == treatments) {
                visit = !visit;
                writeUnseen(path, visit ? after : before, changed);
            }
        };
        try {
            MdbHost host(path, Password, std::make_unique<Interleaved>(path, hook));
            QFAIL("a file written through every read was read");
        } catch (const DatabaseError &e) {
            QCOMPARE(
                e.message(),
                QStringLiteral("The database '%1' could not be read: the file changed while it was read.")
                    .arg(QDir::toNativeSeparators(path)));
        }
        QVERIFY(time.now >= 5000);

        busy = false;
        writeUnseen(path, before, changed);
        MdbHost host(path, Password, std::make_unique<Interleaved>(path, hook));
        const QStringList first = contentOf(host);
        busy = true;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(
                f.setFileTime(QFileInfo(path).lastModified().addSecs(-5), QFileDevice::FileModificationTime));
        }
        QVERIFY(!host.refreshIfChanged());
        QVERIFY(host.isBehind());
        QCOMPARE(contentOf(host), first); // the last read, a state the file held
        busy = false;
        QVERIFY(host.refreshIfChanged());
        QVERIFY(!host.isBehind());
        QTemporaryDir work;
        SqliteHost expected(visit ? visitedDb(work) : fixture(QStringLiteral("edge.db")), QString());
        QCOMPARE(contentOf(host), contentOf(expected));
    }
};

QTEST_MAIN(TestBusyFile)
#include "test_busy_file.moc"
