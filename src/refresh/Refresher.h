#pragma once

// The refresh cycle beside the windows: the summaries of the current group and
// period and the list on screen are computed on a thread of their own, on a
// read-only connection of their own, and come back as values; the windows only
// write them. A newer request supersedes one still running: only the newest
// result is ever handed out. It reads what to compute from the Selection and
// refreshes when the period or the group changes. Start-up makes one before
// the windows and frees it after them, so neither window outlives its work.

#include "data/HostBackend.h"
#include "indicators/MonthFigures.h"
#include "lists/DetailLists.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class BackgroundConnection;
class TUniQuery;

// The list of the details window's active page, as the refresh must rebuild it.
struct ListRequest
{
    ListRequest(ListKind k = ListKind::Indikator12_Osszesites, const QString &codes = AdultScreeningCodes())
        : kind(k), screeningCodes(codes)
    {
    }
    ListKind kind;
    QString screeningCodes;
    // The column the user sorted by (a result column) and its order: a list
    // rebuilt by the timer comes back sorted the same way.
    QString sortField;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
};

// A list as built on the worker.
struct ListResult
{
    ListKind kind = ListKind::Indikator12_Osszesites;
    int year = 0;
    int month = 0;
    QString group;
    QString sql;
    QueryResult rows;
    int patients = -1;    // listPatientCount of rows
    bool phone = false;   // a missing list with the telephone column
    QString subtitle;     // a missing list's 80/90 % line
    bool byTimer = false; // rebuilt by the periodic refresh
    QString sortField;    // as asked; order holds the rows in that order
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QVector<int> order;
};

// The summaries of a refresh: on a failure only the parts that arrived.
struct SummaryResult
{
    MonthFigures figures;
    int parts = 0; // 0..3: I01–I02, then I03, then I04 with the mis-coded count
};

class Refresher : public QObject
{
    Q_OBJECT
public:
    explicit Refresher(QObject *parent = nullptr);
    ~Refresher() override;

    QTimer *tmrRefresh; // the periodic refresh, stopped while a refresh runs

    bool isBusy() const { return m_busy; } // summaries under way
    // Dentora is writing the Access file: the figures shown are of its last
    // read, and the file is looked at again every few seconds until it reads.
    bool isFileBusy() const { return m_fileBusy; }
    bool isListBusy() const { return m_listBusy; } // a list under way

    // The timer's tick: nothing while a refresh runs.
    void tmrRefreshTimer();
    // A full refresh now; it supersedes one running. Without a group the
    // figures are cleared and nothing runs.
    void refresh(bool byTimer = false);
    // A full refresh on the event loop's next turn, once however often asked.
    void scheduleRefresh();

    // The list shown in the details window, rebuilt by every refresh; none
    // while that window is hidden, so no refresh builds a list nobody sees.
    void setShownList(const std::optional<ListRequest> &list) { m_shownList = list; }
    // Builds a list now (a page or list kind chosen); supersedes a list running.
    void requestList(const ListRequest &list);

    // Runs work on the refresher's thread with its slot, then done on this
    // thread with "" or the error's text. Used for long work of the windows.
    void runJob(const std::function<void(TUniQuery *slot)> &work,
                const std::function<void(const QString &error)> &done);

signals:
    void summariesStarted();
    void busyChanged(bool busy);
    void listBusyChanged(bool busy);
    void cleared(); // no group: no figures
    void summariesReady(const SummaryResult &result);
    void listStarted(const ListRequest &list);
    void listReady(const ListResult &result);
    void refreshed(); // every figure of a refresh arrived, from the file as it is
    void failed(const QString &message);
    void fileBusyChanged(bool busy);

private:
    struct Outcome;
    void start(bool summaries, const std::optional<ListRequest> &list, bool byTimer);
    void arrived(int summaryGeneration, int listGeneration, const std::shared_ptr<Outcome> &outcome);
    void setBusy(bool summaries, bool list);
    void setFileBusy(bool busy);
    void catchUp();

    BackgroundConnection *m_background;
    std::shared_ptr<std::atomic<int>> m_summaryGeneration, m_listGeneration;
    bool m_busy = false;
    bool m_listBusy = false;
    bool m_cursor = false;
    bool m_fileBusy = false;
    std::optional<ListRequest> m_shownList;
    QTimer *m_scheduled;
    QTimer *m_catchUp; // while the file is busy: try to read it again
};
