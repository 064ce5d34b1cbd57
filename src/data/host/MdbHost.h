#pragma once

#include "data/HostBackend.h"
#include "data/host/PageWatch.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace accsql {
class AccessDialect;
}

// How a read waits for a still file. A read begins only after the file's
// stamp stayed the same for stillMs, and is accepted only when nothing it
// used changed meanwhile.
struct MdbWaiting
{
    int stillMs = 100;
    int pollMs = 20;
    int firstReadMs = 60000;        // the first read, then it fails
    int changeMs = 1000;            // a change, while the last read stays in force
    std::function<qint64()> now;    // a steady clock in ms (null: the system's)
    std::function<void(int)> sleep; // null: the thread sleeps
};

// Dentora's Access file (.mdb, .accdb) read without the Access engine: the five
// host tables, only the columns the program reads, are copied into an SQLite
// snapshot in memory, and the Access texts run on it through the same dialect
// as on the embedded database. The file is only ever opened for reading.
class MdbHost : public HostBackend
{
public:
    // Throws DatabaseError: not an Access file, cut short, wrong password, a
    // table or column missing, or no whole read before the first read's wait
    // ran out. file: where the pages come from (null: the file at path).
    // visitsFrom, visitsTo: for a computation that reads no visit dated
    // before the one day or after the other (null: no bound), only the visits
    // of those days (and those whose date is no plain date) and their
    // interventions are copied; patients, users and surgeries whole. Such a
    // snapshot is read again whole at a change, never patched.
    MdbHost(const QString &path, const QString &password, std::unique_ptr<jet::HostFile> file = {},
            const QDate &visitsFrom = {}, const QDate &visitsTo = {});
    ~MdbHost() override;

    // The file at path as the reader sees it (what a test puts a file between).
    static std::unique_ptr<jet::HostFile> fileOnDisk(const QString &path);

    // Re-reads the file first when it changed (unless held).
    QueryResult select(const QString &accessSql) override;

    QString translate(const QString &accessSql);

    // Reads the file again if it changed since the last read; true when it
    // did. A file Dentora keeps writing past the change's wait leaves the
    // last read in force (isBehind) rather than failing.
    bool refreshIfChanged();

    // The file changed but was not still long enough to be read again: the
    // queries run on the last read, a state the file did hold.
    bool isBehind() const { return m_behind; }
    // Why the last read of a change failed, "" when none failed.
    QString behindReason() const { return m_behindWhy; }

    // While one lives the file is not read again, so that the figures of one
    // computation all come from one read (it brings the snapshot up to date
    // first).
    class Hold
    {
    public:
        explicit Hold(MdbHost *host);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        MdbHost *m_host;
    };

    using Waiting = MdbWaiting;
    static inline Waiting waiting;

    // Times the snapshot was brought up to date, and of those, read whole
    // (the others patched from the pages that changed).
    int readCount() const { return m_reads; }
    int wholeReadCount() const { return m_wholeReads; }
    sqlite3 *handle() const;
    // The data pages that hold the rows the figures and lists need at every
    // change (the span's visits, their treatments, the patients they name,
    // the users and surgeries): what a re-read cannot do without.
    std::size_t spanPageCount() const;

    sqlite3 *snapshot() const override { return handle(); }
    void bringUpToDate() override { refreshIfChanged(); }
    qint64 readGeneration() const override { return m_reads; }
    bool followsChanges() const override { return true; }
    bool readsLastState() const override { return m_behind; }

    // For the tests: runs after each attempt at a whole read, before the file
    // is looked at again for a change, so that a test can change it meanwhile.
    static inline std::function<void(int attempt)> afterWholeRead;
    // For the tests: the rows a table's batch holds at most before they go
    // into the snapshot (0: as the program sizes batches).
    static inline std::size_t batchRows = 0;

private:
    void hold() override // as Hold does
    {
        refreshIfChanged();
        ++m_held;
    }
    void release() override { --m_held; }
    struct Snapshot;
    enum class Outcome { Accepted, Changed, NotPatchable };
    void bringUpToDate(int waitMs);
    Outcome readWhole(jet::FileStamp &stamp, std::unique_ptr<Snapshot> &base);
    Outcome patch(Snapshot &target, jet::FileStamp &stamp, bool everyPage);
    jet::FileStamp stampNow();
    void accept(std::unique_ptr<Snapshot> next, const jet::FileStamp &stamp, bool whole);

    QString m_path;
    QString m_password;
    std::unique_ptr<jet::HostFile> m_file;
    QByteArray m_visitsFrom, m_visitsTo; // "yyyy.mm.dd", "" for no bound
    jet::FileStamp m_stamp;
    std::vector<std::uint32_t> m_probe; // pages whose bytes join the stamp
    bool m_behind = false;
    QString m_behindWhy;
    int m_held = 0;
    qint64 m_probedAt = -1000000; // when the stamp's pages were last looked at
    int m_reads = 0;
    int m_wholeReads = 0;
    bool m_sortInMemory = false; // no temporary file could be made
    std::unique_ptr<Snapshot> m_snapshot;
};
