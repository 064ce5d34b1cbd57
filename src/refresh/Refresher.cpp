#include "refresh/Refresher.h"

#include "access/DatabaseError.h"
#include "data/BackgroundConnection.h"
#include "data/uPontar_Adat.h"
#include "indicators/Selection.h"
#include "ui/ReportErrors.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
constexpr int CatchUpMs = 3000;
}

struct Refresher::Outcome
{
    bool summaries = false; // asked for
    SummaryResult summary;
    bool list = false; // asked for
    bool listBuilt = false;
    ListResult listResult;
    QString error;
    bool lastState = false; // the file was busy: the last read's figures
};

Refresher::Refresher(QObject *parent)
    : QObject(parent), tmrRefresh(new QTimer(this)),
      m_background(new BackgroundConnection(QStringLiteral("refresh"), this)),
      m_summaryGeneration(std::make_shared<std::atomic<int>>(0)),
      m_listGeneration(std::make_shared<std::atomic<int>>(0)), m_scheduled(new QTimer(this)),
      m_catchUp(new QTimer(this))
{
    m_catchUp->setSingleShot(true);
    m_catchUp->setInterval(CatchUpMs);
    connect(m_catchUp, &QTimer::timeout, this, &Refresher::catchUp);
    const Selection &sel = Selection::current();
    tmrRefresh->setInterval(sel.refreshInterval());
    connect(tmrRefresh, &QTimer::timeout, this, &Refresher::tmrRefreshTimer);
    m_scheduled->setSingleShot(true);
    m_scheduled->setInterval(0);
    connect(m_scheduled, &QTimer::timeout, this, [this] { refresh(); });

    connect(&sel, &Selection::periodChanged, this, [this] {
        if (Selection::current().hasGroup())
            scheduleRefresh();
    });
    connect(&sel, &Selection::groupChanged, this, [this] {
        // Figures of a group that is gone must not stay a moment longer.
        if (Selection::current().hasGroup())
            scheduleRefresh();
        else
            refresh();
    });
    connect(&sel, &Selection::refreshIntervalChanged, this,
            [this](int ms) { tmrRefresh->setInterval(ms); }); // restarts a running countdown
}

Refresher::~Refresher()
{
    ++*m_summaryGeneration;
    ++*m_listGeneration;
    delete m_background; // waits for the work under way
    if (m_cursor)
        QGuiApplication::restoreOverrideCursor();
}

void Refresher::tmrRefreshTimer()
{
    if (m_busy)
        return;
    refresh(true);
}

void Refresher::scheduleRefresh()
{
    m_scheduled->start();
}

void Refresher::refresh(bool byTimer)
{
    m_scheduled->stop();
    if (!Selection::current().hasGroup()) {
        ++*m_summaryGeneration; // nothing under way may arrive any more
        setBusy(false, m_listBusy);
        setFileBusy(false);
        emit cleared();
        tmrRefresh->start();
        return;
    }
    tmrRefresh->stop();
    emit summariesStarted();
    start(true, m_shownList, byTimer);
}

void Refresher::requestList(const ListRequest &list)
{
    m_shownList = list;
    start(false, list, false);
}

void Refresher::setBusy(bool summaries, bool list)
{
    const bool was = m_busy, wasList = m_listBusy;
    m_busy = summaries;
    m_listBusy = list;
    const bool any = m_busy || m_listBusy;
    if (any != m_cursor) {
        m_cursor = any;
        if (any)
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        else
            QGuiApplication::restoreOverrideCursor();
    }
    if (was != m_busy)
        emit busyChanged(m_busy);
    if (wasList != m_listBusy)
        emit listBusyChanged(m_listBusy);
}

void Refresher::start(bool summaries, const std::optional<ListRequest> &list, bool byTimer)
{
    const Selection &sel = Selection::current();
    const IndicatorContext ctx = sel.context();
    const int year = sel.year(), month = sel.month();
    const QString group = sel.groupName();
    const int sg = summaries ? ++*m_summaryGeneration : int(*m_summaryGeneration);
    const int lg = list ? ++*m_listGeneration : int(*m_listGeneration);
    if (list)
        emit listStarted(*list);
    setBusy(m_busy || summaries, m_listBusy || bool(list));

    auto outcome = std::make_shared<Outcome>();
    outcome->summaries = summaries;
    outcome->list = bool(list);
    const auto sgen = m_summaryGeneration, lgen = m_listGeneration;
    const auto computeSummaries = [=](TUniQuery *slot) {
        MonthFigures &f = outcome->summary.figures;
        f.year = year;
        f.month = month;
        f.groupType = ctx.groupType;
        f.i12 = computeIndikator12(slot, ctx, year, month);
        outcome->summary.parts = 1;
        if (*sgen != sg)
            return;
        f.i03 = computeCareMember(slot, i03Member(ctx.groupType), ctx, year, month);
        outcome->summary.parts = 2;
        if (*sgen != sg)
            return;
        f.i04 = computeCareMember(slot, i04Member(ctx.groupType), ctx, year, month);
        if (ctx.groupType == 1)
            f.miscoded = countMiscodedScreenings(slot, ctx, year, month);
        outcome->summary.parts = 3;
    };
    const auto work = [=](TUniQuery *slot) {
        if (summaries && *sgen == sg)
            computeSummaries(slot);
        if (list && *lgen == lg) {
            ListResult &r = outcome->listResult;
            r.kind = list->kind;
            r.year = year;
            r.month = month;
            r.group = group;
            r.byTimer = byTimer;
            const Period period = periodRange(year, month, listSpan(r.kind));
            QString phone;
            if (isMissingList(r.kind)) {
                // The title says how many of the listed patients the targets still need.
                const CareFigures f = computeCareMember(slot, missingListCare(r.kind), ctx, year, month);
                r.subtitle = missingListTitle(f.target80, f.target90);
                phone = recallPhoneColumn(slot).column;
            }
            r.phone = !phone.isEmpty();
            r.sql = listQuery(r.kind, ctx, period, list->screeningCodes, phone);
            slot->sql = r.sql;
            slot->open();
            r.rows = slot->result();
            slot->close();
            r.patients = listPatientCount(r.rows);
            if (!list->sortField.isEmpty()) {
                r.sortField = list->sortField;
                r.sortOrder = list->sortOrder;
                r.order =
                    TDataSource::sortedOrder(r.rows, int(r.rows.columns.indexOf(r.sortField)), r.sortOrder);
            }
            outcome->listBuilt = true;
        }
        outcome->lastState = readsLastState(slot);
    };
    m_background->run(programConnectString(), work, [this, outcome, sg, lg](std::exception_ptr error) {
        outcome->error = errorText(error);
        arrived(sg, lg, outcome);
    });
}

void Refresher::arrived(int summaryGeneration, int listGeneration, const std::shared_ptr<Outcome> &outcome)
{
    const bool summariesCurrent = outcome->summaries && summaryGeneration == *m_summaryGeneration;
    const bool listCurrent = outcome->list && listGeneration == *m_listGeneration;
    if (!summariesCurrent && !listCurrent)
        return; // a newer request is under way
    if (summariesCurrent) {
        tmrRefresh->start(); // the next tick one whole interval after this refresh
        emit summariesReady(outcome->summary);
        if (outcome->error.isEmpty())
            setFileBusy(outcome->lastState);
    }
    if (listCurrent && outcome->listBuilt)
        emit listReady(outcome->listResult);
    setBusy(summariesCurrent ? false : m_busy, listCurrent ? false : m_listBusy);
    if (outcome->error.isEmpty()) {
        if (summariesCurrent && !outcome->lastState)
            emit refreshed();
        return;
    }
    emit failed(outcome->error);
    showException(outcome->error);
}

void Refresher::setFileBusy(bool busy)
{
    if (busy)
        m_catchUp->start();
    else
        m_catchUp->stop();
    if (busy == m_fileBusy)
        return;
    m_fileBusy = busy;
    emit fileBusyChanged(busy);
}

// Reads the busy file again without touching the figures on screen; once it
// has been read, a full refresh shows it.
void Refresher::catchUp()
{
    if (m_busy || !Selection::current().hasGroup()) {
        if (m_fileBusy)
            m_catchUp->start();
        return;
    }
    auto stillBusy = std::make_shared<bool>(true);
    m_background->run(
        programConnectString(), [stillBusy](TUniQuery *slot) { *stillBusy = readsLastState(slot); },
        [this, stillBusy](std::exception_ptr error) {
            if (!m_fileBusy || m_busy)
                return;
            if (error || *stillBusy)
                m_catchUp->start();
            else
                refresh(true);
        });
}

void Refresher::runJob(const std::function<void(TUniQuery *)> &work,
                       const std::function<void(const QString &)> &done)
{
    m_background->run(programConnectString(), work,
                      [done](std::exception_ptr error) { done(errorText(error)); });
}
