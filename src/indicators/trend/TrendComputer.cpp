#include "indicators/trend/TrendComputer.h"

#include "access/DatabaseError.h"
#include "data/host/ConnectionString.h"
#include "data/host/MdbHost.h"
#include "data/uPontar_Adat.h"

#include <algorithm>

namespace {
void registerTypes()
{
    // Queued calls copy their arguments through the meta-type system, so these types must be
    // registered before the first one. The static initializer runs once, however many computers
    // are made.
    static const bool once = [] {
        qRegisterMetaType<MonthFigures>();
        qRegisterMetaType<HostStamp>();
        qRegisterMetaType<IndicatorContext>();
        qRegisterMetaType<QVector<TrendMonth>>();
        return true;
    }();
    Q_UNUSED(once);
}
} // namespace

TrendComputer::TrendComputer(QObject *parent, int workers)
    : QObject(parent), m_generation(std::make_shared<std::atomic<int>>(0))
{
    registerTypes();
    // With 16 cores this gives 4 workers, with 2 cores 2; a positive argument is taken as it is.
    if (workers <= 0)
        workers = std::clamp(QThread::idealThreadCount(), 1, 4);
    for (int i = 0; i < workers; ++i) {
        auto *thread = new QThread(this);
        thread->setObjectName(QStringLiteral("trend-%1").arg(i));
        auto *worker = new TrendWorker(m_generation);
        // The worker has no parent, as an object with one cannot be moved to another thread. From
        // here on its slots run in that thread, and finished() disposes of it there together with
        // its connection.
        worker->moveToThread(thread);
        connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        connect(worker, &TrendWorker::computed, this, &TrendComputer::onComputed);
        connect(worker, &TrendWorker::failed, this, &TrendComputer::onFailed);
        thread->start();
        m_threads.push_back(thread);
        m_workers.push_back(worker);
    }
}

TrendComputer::~TrendComputer()
{
    // The counter goes up before the threads are told to quit, so a running compute() can notice
    // it at its next month. wait() must follow quit(), since a QThread must not be destroyed while
    // it still runs.
    ++*m_generation; // the workers skip what is still queued
    for (QThread *t : m_threads) {
        t->quit();
        t->wait();
    }
}

void TrendComputer::cancel()
{
    ++*m_generation;
    m_pending = 0;
}

void TrendComputer::request(const QString &connectString, const IndicatorContext &ctx,
                            const QVector<TrendMonth> &months)
{
    // Raising the counter makes everything queued or running for an earlier request stale at once.
    const int generation = ++*m_generation;
    const HostStamp stamp = hostStampOf(connectStringValue(connectString, QStringLiteral("Database")));
    // The newest months first: the chosen month is the one looked at.
    QVector<TrendMonth> missing;
    // Copies, because find() returns a pointer into the cache.
    QVector<MonthFigures> known;
    for (auto it = months.crbegin(); it != months.crend(); ++it) {
        if (const MonthFigures *f = m_cache.find(stamp, ctx, it->year, it->month))
            known.append(*f);
        else
            missing.append(*it);
    }
    // Set before any work is handed out; onComputed() counts it down to zero.
    m_pending = int(missing.size());

    // Months are dealt in turn: five missing months and two workers give shares of months 0, 2, 4
    // and 1, 3, so each worker begins with a recent one.
    std::vector<QVector<TrendMonth>> shares(m_workers.size());
    for (int i = 0; i < missing.size(); ++i)
        shares[size_t(i) % shares.size()].append(missing[i]);
    for (size_t w = 0; w < m_workers.size(); ++w)
        if (!shares[w].isEmpty())
            QMetaObject::invokeMethod(m_workers[w], "compute", Qt::QueuedConnection, Q_ARG(int, generation),
                                      Q_ARG(QString, connectString), Q_ARG(HostStamp, stamp),
                                      Q_ARG(IndicatorContext, ctx), Q_ARG(QVector<TrendMonth>, shares[w]));

    // Results of the workers cannot overtake these, as they wait in the event queue until this
    // thread returns to it.
    for (const MonthFigures &f : known)
        emit monthReady(f);
    // With every month known, or none asked for, no worker will report, so the end is signalled
    // here.
    if (m_pending == 0)
        emit finished();
}

void TrendComputer::onComputed(int generation, const HostStamp &stamp, const IndicatorContext &ctx,
                               const MonthFigures &figures)
{
    ++m_computed;
    m_cache.store(stamp, ctx, figures); // right for its file state even when no longer asked for
    // A stale month is kept in the cache but neither shown nor counted, as m_pending already
    // belongs to a newer request.
    if (generation != *m_generation)
        return;
    emit monthReady(figures);
    if (--m_pending == 0)
        emit finished();
}

void TrendComputer::onFailed(int generation, const QString &message)
{
    if (generation != *m_generation)
        return;
    // This also makes a second worker's failure for the same request stale, so failed() is emitted
    // once per request.
    ++*m_generation; // the other workers stop too
    m_pending = 0;
    emit failed(message);
}

// ---------------------------------------------------------------- worker

void TrendWorker::compute(int generation, const QString &connectString, const HostStamp &stamp,
                          const IndicatorContext &ctx, const QVector<TrendMonth> &months)
{
    try {
        if (generation != *m_generation || months.isEmpty())
            return;
        TUniQuery *slot = m_connection.slot(connectString);
        // Every month of one request from one read of an Access file.
        const MdbHost::Hold hold(dynamic_cast<MdbHost *>(slot->connection()->backend()));
        // The months share most of their periods' rows: one pass reads them.
        std::vector<std::pair<int, int>> asked;
        for (const TrendMonth &m : months)
            asked.emplace_back(m.year, m.month);
        computeMonthsFigures(slot, ctx, asked, [&](const MonthFigures &f) {
            if (generation != *m_generation)
                return false;
            emit computed(generation, stamp, ctx, f);
            return true;
        });
    } catch (const DatabaseError &e) {
        // A connection that failed once is opened afresh for the next request.
        m_connection.drop();
        emit failed(generation, e.message());
    }
}
