#pragma once

#include "data/settings/IniFile.h"
#include "refresh/Refresher.h"
#include "ui/ProgramFont.h"

#include <QWidget>
#include <memory>

class QLabel;

namespace Ui {
class TfrmMain;
}

extern QString DatabasePath; // the host database, as the host INI names it

// Where the main window's frame goes, from its stored left and top edges
// ("xPontar", "yPontar": the frame's corner). "-1", or a text that is not a
// decimal integer, centres that axis. The window lands wholly on the screen it
// overlaps most (none: the nearest; screens[0] is the primary and centres a
// window with no stored edge); a frame larger than the screen keeps its title
// bar on it. screens are the screens' available geometries, frameSize the
// window's outer size.
QPoint windowPlacement(const QString &storedX, const QString &storedY, const QSize &frameSize,
                       const QList<QRect> &screens);

class TfrmMain : public QWidget
{
    Q_OBJECT
public:
    // refresher is start-up's, which outlives this window.
    explicit TfrmMain(Refresher *refresher, QWidget *parent = nullptr);
    ~TfrmMain() override;

    Ui::TfrmMain *ui;

    bool ConnectDatabase();
    void LoadUserList();
    void FillPeriodLists();

    // settings and groups
    // keepGroup: the group to keep current when it is still there (a save).
    void LoadSettings(const QString &keepGroup = QString());
    bool SaveSettings();
    void SelectCurrentGroup();
    void ApplyGroupType();
    bool groupSelected() const;

    // settings page
    void cbIdozitoChange();
    void cbReszletekModChange();
    void cbDatumFormatumChange();
    void cbKvadransSorrendChange();

    // login
    void HideTabs();
    void chbBejelentkezesClick();
    void chbBejelentkezesCimkeClick();
    void btnBejelentkezesClick();

    // groups editor pieces the login needs
    void LoadSurgeryCodes();
    void SetGroupEditing(bool on);

    // refresh triggers (errors of the summaries reach the caller)
    void imgRendeloFrissitesClick();
    void cbCsoportokChange();
    // the time of the last refresh whose figures all arrived
    void showRefreshTime();

    // the refresher's results on the "Rendelő" page
    void showSummaries(const SummaryResult &r);
    void clearSummaryCells();
    // The page's rows with a current group, "Válasszon csoportot" without one;
    // the current group's codes that the host does not know.
    void showGroupState();
    void showPleaseWait(bool visible);
    // the selection's period in the year and month lists
    void showPeriod();
    bool openPatient(const QString &taj);

    // the month report, as a PDF or on paper
    void imgRendeloJelentesClick();
    void saveMonthReport();
    void printMonthReport();

    // details window entry points
    void lRendelo_GyokerClick();
    void lRendelo_FogkoClick();
    void lRendelo_SzuresClick();

    // about panel and documentation
    void btnNevjegyClick();
    void btnVisszaClick();
    void OpenLink(const QString &address);
    void btnSugoClick();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void FormClose();
    // The frame at the stored edges, wholly on a screen.
    void placeWindow();

    void openDetails(int page);
    void connectHandlers();
    void setInitialHints();

    void reportSaveFailure(IniFile::SaveFailure failure);
    void showFileBusy(bool busy);
    void showShare(QLabel *cell, qint64 part, qint64 whole);

    void listenToRefresher();

    Refresher *m_refresher;
    QString m_refreshedText; // "Frissítve: …" while the note stands in its place
    bool m_shown = false;
    // While the login puts its settings in force, a failed save is told once.
    bool m_holdSaveFailure = false;
    IniFile::SaveFailure m_heldSaveFailure = IniFile::SaveFailure::None;
    bool m_startupFailed = false;
    QString m_storedX, m_storedY;
    bool m_surgeryCodesLoaded = false; // the host's codes, to judge the group's by
    bool m_framePending = false;       // placed before the frame's size was known
};

extern TfrmMain *frmMain;
