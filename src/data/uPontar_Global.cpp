#include "data/uPontar_Global.h"

QString SettingsSection;
QStringList GroupDefinitions;
int GroupType = 0;
QString GroupCodeList;
int DateFormatMode = 0;
bool DetailsGridMode = false;
int QuadrantOrder = 0;
int PatientAgeClass = 0;

// The values repeat the initializers above; a new global needs its start value in both places.
void resetGlobals()
{
    SettingsSection.clear();
    GroupDefinitions.clear();
    GroupType = 0;
    GroupCodeList.clear();
    DateFormatMode = 0;
    DetailsGridMode = false;
    QuadrantOrder = 0;
    PatientAgeClass = 0;
}
