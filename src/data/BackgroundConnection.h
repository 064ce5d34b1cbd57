#pragma once

// Queries beside the windows: a thread of its own with one read-only
// connection of its own, opened from the program's connection string. Work
// is queued and runs in order; its outcome comes back on the owner's thread.

#include "data/HostStamp.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>

class QThread;
class TUniConnection;
class TUniQuery;

// The connection a worker thread keeps: opened afresh when the connection
// string or the host file changes (an Access file's snapshot follows a change
// itself, reading only the pages that changed), or after a failure.
class WorkerConnection
{
public:
    WorkerConnection() = default;
    WorkerConnection(const WorkerConnection &) = delete;
    WorkerConnection &operator=(const WorkerConnection &) = delete;
    ~WorkerConnection();

    // Throws DatabaseError when there is no connection string or it cannot open.
    TUniQuery *slot(const QString &connectString);
    void drop();

private:
    TUniConnection *m_connection = nullptr;
    TUniQuery *m_slot = nullptr;
    QString m_connectString;
    HostStamp m_stamp;
};

class BackgroundConnection : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<void(TUniQuery *slot)>;
    // error is null on success; rethrow it to see what failed.
    using Done = std::function<void(std::exception_ptr error)>;

    explicit BackgroundConnection(const QString &threadName, QObject *parent = nullptr);
    ~BackgroundConnection() override; // waits for the running work

    // Runs work on the thread, then done on this object's thread (never after
    // this object is gone). A failure drops the connection, so the next work
    // starts on a fresh one.
    void run(const QString &connectString, Work work, Done done);

private:
    QThread *m_thread;
    QObject *m_worker;
    WorkerConnection *m_connection;
};

// The connection string of the program's own connection, "" while it is not
// open: what a worker opens its connection from.
QString programConnectString();

// The text a failure carries: DatabaseError's message or what() of another.
QString errorText(std::exception_ptr error);

// The slot's Access file changed but Dentora was writing it too long to be
// read again: what the slot gave came from the last read (a state the file
// held). Always false for the embedded database.
bool readsLastState(TUniQuery *slot);
