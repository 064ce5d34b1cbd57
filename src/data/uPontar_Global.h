#pragma once

// Globals shared by both windows and the tools (the query services that
// report their own failures are in ui/QueryServices).

#include "data/SqlText.h" // CutFirst, QuoteText and the like, still found through here

#include <QString>
#include <QStringList>

// ---- shared globals (0, false or empty at program start)
extern QString SettingsSection;      // section of the logged-in user
extern QStringList GroupDefinitions; // the user's group definitions, file order
extern int GroupType;                // 1 adult indicators, 2 child indicators
extern QString GroupCodeList;        // quoted surgery codes of the current group
extern int DateFormatMode;           // 0: dates wrapped by DateExpr, 1: used as stored
extern bool DetailsGridMode;         // true: lists in the grid, false: in the list view
extern int QuadrantOrder;            // 0 "Q1, Q2", 1 "Q2, Q1"
extern int PatientAgeClass;          // 1 adult, 2 child, 0 unknown

// Resets every shared global to its program-start value (tests).
void resetGlobals();
