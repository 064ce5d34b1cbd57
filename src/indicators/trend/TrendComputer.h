#pragma once

// Computes a trend's months away from the user-interface thread: each worker
// opens its own read-only connection to the host database, as the program's
// connection is opened, and the months it computes come back one by one as
// queued signals. Months already known for the host file as it stands are
// answered from the cache without a query.

#include "data/BackgroundConnection.h"
#include "indicators/trend/TrendFigures.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>
#include <vector>

class TrendWorker;

class TrendComputer : public QObject
{
    Q_OBJECT
public:
    // workers: threads of its own, each with one connection; 0 takes what the
    // machine has (at most 4).
    explicit TrendComputer(QObject *parent = nullptr, int workers = 0);
    ~TrendComputer() override;

    // Starts on months, forgetting any earlier request; months already known
    // arrive before this returns. connectString names the host database the way
    // TUniConnection takes it.
    void request(const QString &connectString, const IndicatorContext &ctx,
                 const QVector<TrendMonth> &months);
    void cancel();

    bool busy() const { return m_pending > 0; }
    // Months computed by a query since this object was made.
    int computedMonths() const { return m_computed; }

    TrendCache &cache() { return m_cache; }

signals:
    void monthReady(const MonthFigures &figures);
    void finished();
    void failed(const QString &message);

private:
    void onComputed(int generation, const HostStamp &stamp, const IndicatorContext &ctx,
                    const MonthFigures &figures);
    void onFailed(int generation, const QString &message);

    std::vector<QThread *> m_threads;
    std::vector<TrendWorker *> m_workers;
    std::shared_ptr<std::atomic<int>> m_generation;
    int m_pending = 0;
    int m_computed = 0;
    TrendCache m_cache;
};

// One thread's share of a request.
class TrendWorker : public QObject
{
    Q_OBJECT
public:
    explicit TrendWorker(std::shared_ptr<std::atomic<int>> generation) : m_generation(std::move(generation))
    {
    }
public slots:
    void compute(int generation, const QString &connectString, const HostStamp &stamp,
                 const IndicatorContext &ctx, const QVector<TrendMonth> &months);

signals:
    void computed(int generation, const HostStamp &stamp, const IndicatorContext &ctx,
                  const MonthFigures &figures);
    void failed(int generation, const QString &message);

private:
    std::shared_ptr<std::atomic<int>> m_generation;
    WorkerConnection m_connection;
};

Q_DECLARE_METATYPE(MonthFigures)
Q_DECLARE_METATYPE(HostStamp)
Q_DECLARE_METATYPE(IndicatorContext)
Q_DECLARE_METATYPE(TrendMonth)
