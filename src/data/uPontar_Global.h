#pragma once

// Globals shared by both windows and the tools, and the query services that
// report their own failures to the user.

#include "data/SqlText.h" // CutFirst, QuoteText and the like, still found through here

#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;
class QueryError;

// ---- shared globals (0, false or empty at program start)
extern QString SettingsSection;      // section of the logged-in user
extern QStringList GroupDefinitions; // the user's group definitions, file order
extern int GroupType;                // 1 adult indicators, 2 child indicators
extern QString GroupCodeList;        // quoted surgery codes of the current group
extern int DateFormatMode;           // 0: dates wrapped by DateExpr, 1: used as stored
extern bool DetailsGridMode;         // true: lists in the grid, false: in the list view
extern int QuadrantOrder;            // 0 "Q1, Q2", 1 "Q2, Q1"
extern int PatientAgeClass;          // 1 adult, 2 child, 0 unknown

// ---- query services

// The failed query's message box: "A lekérdezés nem sikerült!" with the reason
// and, unless hideSql, the SQL text; title "Hiba", warning icon.
void reportQueryError(const QueryError &error, bool hideSql = false);

// scalarText on dmAdat->UniQuery: value is the first field of the first row as
// text ("" for Null or no row). A failure is shown with reportQueryError and
// gives false; hideSql leaves the SQL text out of that message.
bool ExecScalar(const QString &sql, QString &value, bool hideSql = false);

// Replaces the items of a combo box or list widget with the first column of the
// rows of sql (run on dmAdat->UniQueryList). A list widget whose "checkList"
// property is true gets unchecked check boxes.
void FillFromQuery(QWidget *control, const QString &sql);

// The year list of both windows, from two years ahead down to 2021, with this
// year and this month selected and no change handler told. Both windows fill
// alike, so a selection index copied from one is valid in the other.
void FillPeriodLists(QComboBox *years, QComboBox *months);

// Resets every shared global to its program-start value (tests).
void resetGlobals();
