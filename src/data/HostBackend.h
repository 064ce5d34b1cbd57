#pragma once

#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QtGlobal>

// The rows of one query, held by the query slot that ran it.
struct QueryResult
{
    QStringList columns;
    QVector<QVariant> cells; // row-major, columns.size() per row
    int rows = 0;

    const QVariant &at(int row, int column) const { return cells[row * columns.size() + column]; }
};

struct sqlite3;

// One open host database. Every text sent is an Access-dialect SELECT; the
// backend runs it as Access would and throws DatabaseError on any failure.
// What else a backend can do it says here, so that no caller needs to know
// which backend it has.
class HostBackend
{
public:
    virtual ~HostBackend() = default;
    virtual QueryResult select(const QString &accessSql) = 0;

    // The SQLite database in Dentora's schema the texts run on, for reading
    // the host tables straight (the direct figures); nullptr where there is none.
    virtual sqlite3 *snapshot() const { return nullptr; }
    // Brings the snapshot up to date with the host file, where it is a copy.
    virtual void bringUpToDate() {}
    // Changes whenever the snapshot was read again; -1 where the snapshot is
    // the file itself (its own data version tells then).
    virtual qint64 readGeneration() const { return -1; }
    // Follows the host file's changes itself: a connection to it stays open
    // when the file changes.
    virtual bool followsChanges() const { return false; }
    // The file changed but could not be read again: the answers come from
    // the last read, a state the file did hold.
    virtual bool readsLastState() const { return false; }

    // While one lives, the snapshot is not read again, so that the figures of
    // one computation all come from one read (it brings it up to date first).
    class Hold
    {
    public:
        explicit Hold(HostBackend *backend) : m_backend(backend)
        {
            if (m_backend)
                m_backend->hold();
        }
        ~Hold()
        {
            if (m_backend)
                m_backend->release();
        }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        HostBackend *m_backend;
    };

protected:
    virtual void hold() {}
    virtual void release() {}
};
