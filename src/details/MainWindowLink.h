#pragma once

// What the details window may do to the main window. The details window
// computes the "Rendelő" page's figures along with its own and takes the
// chosen period back to it; it reaches the main window only through this.

#include <QString>

class QLabel;

class MainWindowLink
{
public:
    virtual ~MainWindowLink() = default;

    virtual bool groupSelected() const = 0;
    virtual QString groupName() const = 0;
    // A figure cell of the "Rendelő" page by its name ("lRendelo_Fogko80").
    virtual QLabel *summaryCell(const QString &name) const = 0;
    virtual void showMiscodedWarning(bool visible, const QString &hint) = 0;
    virtual void showPleaseWait(bool visible) = 0;
    // Selects the period by list index without starting the page's own refresh.
    virtual void selectPeriod(int yearIndex, int monthIndex) = 0;
    virtual void showRefreshTime() = 0;
    // Shows the "Páciens" page with the patient looked up; false when there is no such page.
    virtual bool openPatient(const QString &taj) = 0;
};
