#include "data/BackgroundConnection.h"

#include "access/DatabaseError.h"
#include "data/host/ConnectionString.h"
#include "data/host/MdbHost.h"
#include "data/uPontar_Adat.h"

#include <QFileInfo>
#include <QThread>

HostStamp hostStampOf(const QString &path)
{
    const QFileInfo info(path);
    HostStamp s;
    s.path = info.absoluteFilePath();
    if (info.exists()) {
        s.modified = info.lastModified().toUTC();
        s.size = info.size();
    }
    return s;
}

WorkerConnection::~WorkerConnection()
{
    drop();
}

TUniQuery *WorkerConnection::slot(const QString &connectString)
{
    if (connectString.isEmpty())
        throw DatabaseError(QStringLiteral("No connection to the database."));
    const HostStamp stamp = hostStampOf(connectStringValue(connectString, QStringLiteral("Database")));
    const bool followsChanges = m_connection && dynamic_cast<MdbHost *>(m_connection->backend());
    if (!m_connection || connectString != m_connectString || (stamp != m_stamp && !followsChanges)) {
        drop();
        auto *connection = new TUniConnection;
        connection->connectString = connectString;
        m_slot = new TUniQuery(connection, QStringLiteral("UniQuery"), connection);
        m_connection = connection;
        m_connectString = connectString;
        m_stamp = stamp;
        m_connection->open();
    }
    return m_slot;
}

void WorkerConnection::drop()
{
    delete m_connection;
    m_connection = nullptr;
    m_slot = nullptr;
}

BackgroundConnection::BackgroundConnection(const QString &threadName, QObject *parent)
    : QObject(parent), m_thread(new QThread(this)), m_worker(new QObject), m_connection(new WorkerConnection)
{
    m_thread->setObjectName(threadName);
    m_worker->moveToThread(m_thread);
    WorkerConnection *connection = m_connection;
    // The connection is closed on the thread that used it.
    connect(
        m_worker, &QObject::destroyed, m_worker, [connection] { delete connection; }, Qt::DirectConnection);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

BackgroundConnection::~BackgroundConnection()
{
    m_thread->quit();
    m_thread->wait();
}

void BackgroundConnection::run(const QString &connectString, Work work, Done done)
{
    WorkerConnection *connection = m_connection;
    QMetaObject::invokeMethod(
        m_worker,
        [this, connection, connectString, work = std::move(work), done = std::move(done)] {
            std::exception_ptr error;
            try {
                TUniQuery *slot = connection->slot(connectString);
                // One work, one read of an Access file: its figures agree.
                const MdbHost::Hold hold(dynamic_cast<MdbHost *>(slot->connection()->backend()));
                work(slot);
            } catch (...) {
                connection->drop();
                error = std::current_exception();
            }
            QMetaObject::invokeMethod(
                this, [done, error] { done(error); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

QString programConnectString()
{
    return dmAdat && dmAdat->UniConnection->isConnected() ? dmAdat->UniConnection->connectString : QString();
}

bool readsLastState(TUniQuery *slot)
{
    const auto *mdb =
        slot && slot->connection() ? dynamic_cast<MdbHost *>(slot->connection()->backend()) : nullptr;
    return mdb && mdb->isBehind();
}

QString errorText(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}
