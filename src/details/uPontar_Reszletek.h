#pragma once

#include "data/ui/ReportErrors.h"
#include "details/DetailLists.h"
#include "details/ListExport.h"
#include "details/MainWindowLink.h"
#include "indicators/QueryBlocks.h"

#include <QDialog>
#include <QTimer>
#include <functional>

namespace Ui {
class TfrmReszletek;
}

// The details window: one page per indicator with its summary and the list
// behind it. Created at start-up, hidden until the main window opens it; it
// owns the indicator summaries and the refresh timers.
class QAbstractItemView;
class QLabel;
class TDataSource;

class TfrmReszletek : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReszletek(QWidget *parent = nullptr);
    ~TfrmReszletek() override;

    Ui::TfrmReszletek *ui;
    bool LoadForm = false; // busy flag: a load or refresh is running
    QTimer *tmrRefresh;    // periodic refresh
    QTimer *tmrTimer;      // first load after showing

    // The main window whose "Rendelő" page shares this window's figures; none in a bare test.
    void setMainWindow(MainWindowLink *main) { m_main = main; }

    // The period of every indicator and list query, from this window's lists.
    Period GetPeriodRange(int span) const;
    IndicatorContext context() const;

    void GetOsszesites_Indikator12();
    void GetOsszesites_Fogko();
    void GetOsszesites_Barazda();
    void GetOsszesites_Szures();
    void GetOsszesites_Szures2();

    // Refresh cycle. Errors of the summaries reach the callers of these as
    // DatabaseError; the entry points catch and report them.
    void tmrRefreshTimer();
    void tmrRefreshTick(); // the timer's entry point: reports errors itself
    void ReloadDetails();
    void tmrTimerTimer();
    void DoRefresh();
    void pcReszletekChange();

    // List machinery
    void ClearLista();
    void SetOszlopok(const TReszletekTable &columns);
    void OpenReszletes(TUniQuery *slot, const TReszletekTable &columns);
    void FillLista(TUniQuery *query);
    void ShowRekordDb(TUniQuery *query);
    void ShowIdoszak(const QString &text);

    // Builders of the lists
    void rbIndikator12_OsszesitesClick();
    void GetReszletes_Indikator12(const QString &tail);
    void GetReszletes_Fogko(const QString &tail);
    void GetReszletes_Barazda(const QString &tail);
    void GetReszletes_Szures(const QString &tail, const QString &codes);
    void GetReszletes_Szures2(const QString &tail);
    void GetReszletes_SzuresHibas();
    void rbSzuresHibasClick();
    void buildList(ListKind kind, const QString &screeningCodes = AdultScreeningCodes());

    // Empties every figure cell of both windows: with no group current there
    // are no figures to show.
    void clearFigures();
    bool groupCurrent() const;
    // The list on screen, leaving the window.
    TDataSource *lvModel;           // the list view's copy of the list
    TDataSource *listModel() const; // the model of the list on screen
    TableExport::Table currentTable() const;
    QString currentFileStem() const;
    void exportList(ExportFormat format);
    void printList();
    void copySelectedRows();
    // Opens the main window's Páciens page on the patient of a list row.
    void openPatientOfRow(int row);

    // Tabs of the pages that belong to the group type.
    void ApplyGroupType(int groupType);

    void FillPeriodLists();

    // Shows the window modally. Tests replace the runner so that nothing waits.
    void showModal();
    static std::function<void(QDialog *)> ModalRunner;

signals:
    // One full run of the summaries has started (a refresh, whatever its trigger).
    void summariesStarted();

protected:
    void showEvent(QShowEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    MainWindowLink *m_main = nullptr;
    QLabel *mainCell(const QString &name) const;
    void runSummaries();
    void GetOsszesites_Care(CareKind kind);
    void hideWarnings();
    void listKindChosen(ListKind kind);
    void connectLists();
    void connectListActions();
    QAbstractItemView *listView() const;
    QList<int> selectedRows() const;

    ListKind m_listKind = ListKind::Indikator12_Osszesites;
    bool m_listShown = false;
    bool m_listPhone = false;
    QString m_listSubtitle; // the 80/90 % line of a missing list
};

extern TfrmReszletek *frmReszletek;
