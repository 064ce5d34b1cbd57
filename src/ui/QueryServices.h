#pragma once

// The query services of both windows: they run a query on the data module's
// slots and show its failure to the user themselves.

#include <QString>

class QComboBox;
class QWidget;
class QueryError;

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
