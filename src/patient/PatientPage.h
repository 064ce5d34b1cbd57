#pragma once

// The "Páciens" page: the patient lookup and the three kinds of advice, written
// into the page's controls, which it finds by object name in the main window.

#include <QObject>
#include <QString>
#include <exception>
#include <functional>

class BackgroundConnection;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
class TUniQuery;
struct AdviceRow;

// The fixed hints the four advice labels show until the first advice.
void setInitialPatientHints(QWidget *root);

class PatientPage : public QObject
{
    Q_OBJECT
public:
    // The page's queries run on background's thread (the program's
    // connection string, read when each starts), so a slow query or an Access
    // file read again after a change never holds the window; background must
    // outlive the page. groupSelected tells whether a group is selected on the
    // "Rendelő" page; without one the page asks root's cbCsoportok. The
    // group's codes and the quadrant order are the selection's when a query
    // starts. The page belongs to parent, or to root when none is given.
    PatientPage(QWidget *root, BackgroundConnection *background, std::function<bool()> groupSelected = {},
                QObject *parent = nullptr);
    ~PatientPage() override;

    // A query is under way; the page writes its answer when it arrives.
    bool isBusy() const { return m_pending > 0; }

    void LookUpPatient();
    void AdviseRootCanalAndExtraction();
    void AdvisePrevention();
    void ShowAgeClassCaption();
    void SetAdviceRow(int row, const QString &reference, const QString &caption, const QString &hint);

    void eTAJChange() { LookUpPatient(); }
    void cbFogChange() { AdviseRootCanalAndExtraction(); }
    void imgPaciensFrissitesClick();

signals:
    void settled(); // the last query under way has arrived

private:
    using Work = std::function<void(TUniQuery *slot)>;
    // Runs work, then then() on this thread, unless a newer request of the
    // same kind (generation) has come meanwhile; a failure is reported as
    // the query services report it, and then() is not called.
    void runQueries(const int &generation, Work work, std::function<void()> then);
    void arrived();
    bool groupSelected() const;
    void writeRow(QLabel *value, QLabel *reference, const AdviceRow &row);
    void clearRows();
    void showName(const QString &name);

    std::function<bool()> m_groupSelected;
    BackgroundConnection *m_background;
    int m_pending = 0;
    // A new patient supersedes everything under way; a new tooth the tooth's advice.
    int m_patientGeneration = 0;
    int m_toothGeneration = 0;
    QComboBox *m_groups = nullptr;
    QLineEdit *eTAJ;
    QLineEdit *ePaciensNev;
    QComboBox *cbFog;
    QLabel *lPaciens_FogkoCimke;
    QLabel *lPaciens_Gyoker, *lPaciens_Gyoker_Viszonyitas;
    QLabel *lPaciens_Huzas, *lPaciens_Huzas_Viszonyitas;
    QLabel *lPaciens_Fogko, *lPaciens_Fogko_Viszonyitas;
    QLabel *lPaciens_Szures, *lPaciens_Szures_Viszonyitas;
};
