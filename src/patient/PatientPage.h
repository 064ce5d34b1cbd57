#pragma once

// The "Páciens" page: the patient lookup and the three kinds of advice, written
// into the page's controls, which it finds by object name in the main window.

#include <QObject>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;
struct AdviceRow;

// The fixed hints the four advice labels show until the first advice.
void setInitialPatientHints(QWidget *root);

class PatientPage : public QObject
{
    Q_OBJECT
public:
    // groupSelected tells whether a group is selected on the "Rendelő" page;
    // without one the page asks root's cbCsoportok. GroupCodeList is read from
    // the shared global when a query runs. The page belongs to parent, or to
    // root when none is given.
    explicit PatientPage(QWidget *root, std::function<bool()> groupSelected = {}, QObject *parent = nullptr);

    void LookUpPatient();
    void AdviseRootCanalAndExtraction();
    void AdvisePrevention();
    void ShowAgeClassCaption();
    void SetAdviceRow(int row, const QString &reference, const QString &caption, const QString &hint);

    void eTAJChange() { LookUpPatient(); }
    void cbFogChange() { AdviseRootCanalAndExtraction(); }
    void imgPaciensFrissitesClick();

private:
    bool groupSelected() const;
    void writeRow(QLabel *value, QLabel *reference, const AdviceRow &row);
    void clearRows();

    std::function<bool()> m_groupSelected;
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
