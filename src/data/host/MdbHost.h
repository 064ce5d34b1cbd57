#pragma once

#include "data/HostBackend.h"

#include <QString>
#include <functional>
#include <memory>

struct sqlite3;

namespace accsql {
class AccessDialect;
}

// Dentora's Access file (.mdb, .accdb) read without the Access engine: the five
// host tables, only the columns the program reads, are copied into an SQLite
// snapshot in memory, and the Access texts run on it through the same dialect
// as on the embedded database. The file is only ever opened for reading.
class MdbHost : public HostBackend
{
public:
    // Throws DatabaseError: not an Access file, cut short, wrong password, a
    // table or column missing, or no consistent read after a few tries.
    MdbHost(const QString &path, const QString &password);
    ~MdbHost() override;

    // Re-reads the file first when its size or modification time changed.
    QueryResult select(const QString &accessSql) override;

    QString translate(const QString &accessSql);

    // Reads the file again if it changed since the last read; true when it did.
    bool refreshIfChanged();

    // Times the snapshot was brought up to date, and of those, read whole
    // (the others patched from the pages that changed).
    int readCount() const { return m_reads; }
    int wholeReadCount() const { return m_wholeReads; }
    sqlite3 *handle() const;

    struct Stamp
    {
        qint64 size = -1;
        qint64 modified = 0; // nanoseconds, as the file system gives them
        bool operator==(const Stamp &o) const = default;
    };

    // For the tests: runs after each attempt at a whole read, before the file
    // is looked at again for a change, so that a test can change it meanwhile.
    static inline std::function<void(int attempt)> afterWholeRead;
    // For the tests: the rows a table's batch holds at most before they go
    // into the snapshot (0: as the program sizes batches).
    static inline std::size_t batchRows = 0;

private:
    struct Snapshot;
    void load();
    bool patch();

    QString m_path;
    QString m_password;
    Stamp m_stamp;
    int m_reads = 0;
    int m_wholeReads = 0;
    bool m_sortInMemory = false; // no temporary file could be made
    std::unique_ptr<Snapshot> m_snapshot;
};
