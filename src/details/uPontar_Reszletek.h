#pragma once

#include "details/ListExport.h"
#include "indicators/QueryBlocks.h"
#include "lists/DetailLists.h"
#include "refresh/Refresher.h"
#include "ui/ReportErrors.h"

#include <QDialog>
#include <QTimer>
#include <functional>

namespace Ui {
class TfrmReszletek;
}

// The details window: one page per indicator with its summary and the list
// behind it. Created at start-up, hidden until the main window opens it. It
// writes the figures and lists of start-up's refresher, which outlives it, to
// its own controls; its period is the selection's.
class QAbstractItemView;
class QLabel;
class TDataSource;

class TfrmReszletek : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmReszletek(Refresher *refresher, QWidget *parent = nullptr);
    ~TfrmReszletek() override;

    Ui::TfrmReszletek *ui;
    QTimer *tmrTimer; // first load after showing

    // Writing what the refresher hands back.
    void GetOsszesites_Indikator12(const Indikator12Figures &f);
    void GetOsszesites_Care(const CareFigures &f);
    void GetOsszesites_Szures(const CareFigures &f, int miscoded);
    void showSummaries(const SummaryResult &r);

    // The refresh of this window (its first load, its refresh picture): the
    // refresher's, with the list on screen.
    void ReloadDetails();
    void pcReszletekChange();
    // Opens the window modally on a page (the main window's figures).
    void openOnPage(int page);
    // The same on a list kind, chosen on its page (the main window's warning).
    void openOnList(ListKind kind);

    // List machinery
    void ClearLista();
    void SetOszlopok(const TReszletekTable &columns);
    // The built list into this window's model; its slot keeps only the text.
    void OpenReszletes(const TReszletekTable &columns, const ListResult &built);
    void showList(const ListResult &built);
    void FillLista(const QueryResult &rows);
    void ShowRekordDb(int records);
    void ShowIdoszak(const QString &text);

    // Builds a list of the kind chosen (a radio, a page, the warning).
    void buildList(ListKind kind, const QString &screeningCodes = AdultScreeningCodes());

    // Empties every figure cell of this window: with no group current there
    // are no figures to show (the main window clears its own).
    void clearFigures();
    // The list on screen, leaving the window.
    // The rows of the list on screen, this window's; the grid and the list
    // view both show them, the settings page chooses which view is on screen.
    TDataSource *listModel() const { return m_rows; }
    TableExport::Table currentTable() const;
    TableExport::Table currentHeading() const; // title and subtitle lines, no rows
    // Makes the list on screen a table later, on another thread.
    // The list as shown, or only the picked rows (shown positions) of it.
    std::function<TableExport::Table()> tableMaker(const QList<int> &picked = {}) const;
    QString currentFileStem() const;
    void exportList(ExportFormat format);
    void printList();
    void copySelectedRows();
    // The line under the list: what became of the last save, print or copy.
    void showStatus(const QString &text);
    // Opens the main window's Páciens page on the patient of a list row.
    void openPatientOfRow(int row);

    // Tabs of the pages that belong to the group type.
    void ApplyGroupType(int groupType);

    void FillPeriodLists();
    // The selection's period in the year and month lists.
    void showPeriod();

    // Shows the window modally. Tests replace the runner so that nothing waits.
    void showModal();
    static std::function<void(QDialog *)> ModalRunner;

signals:
    // A list row asks for its patient on the main window's "Páciens" page.
    void patientRequested(const QString &taj);

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    Refresher *m_refresher;
    TDataSource *m_rows;
    void hideWarnings();
    void clearSummary(int part);
    void showPleaseWait(bool visible);
    std::optional<ListRequest> activeList() const;
    void tellShownList(); // the list on screen, with its sort, to the refresher
    void connectLists();
    void connectListActions();
    QAbstractItemView *listView() const;
    QList<int> selectedRows() const;

    QVector<class QRadioButton *> m_radios; // by list kind
    ListKind m_listKind = ListKind::Indikator12_Osszesites;
    int m_listYear = 0, m_listMonth = 0;
    QString m_listGroup;
    bool m_listShown = false;
    bool m_listPhone = false;
    QString m_listSubtitle; // the 80/90 % line of a missing list
    int m_listPatients = -1;
    void showListTitle(ListKind kind);
    void setListTitleText(const QString &title);
};

extern TfrmReszletek *frmReszletek;
