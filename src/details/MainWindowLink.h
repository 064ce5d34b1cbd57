#pragma once

// What the details window may ask of the main window: to listen to the
// refresher (whose figures the "Rendelő" page shows) and to open a patient.
// It writes none of the main window's controls.

#include <QString>

class Refresher;

class MainWindowLink
{
public:
    virtual ~MainWindowLink() = default;

    // The main window writes its own cells from the refresher's results.
    virtual void listenTo(Refresher *refresher) = 0;
    // Shows the "Páciens" page with the patient looked up; false when there is no such page.
    virtual bool openPatient(const QString &taj) = 0;
};
