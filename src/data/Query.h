#pragma once

// Running one query for one value, and the text a failed query is told with.
// Nothing here shows anything: the query services and the tools decide how a
// failure reaches the user.

#include <QString>

class QueryError;
class TUniQuery;

// Runs sql on slot and returns the first field of the first row as text (""
// for Null or no row). The slot stays open on its result. Throws QueryError.
QString scalarText(TUniQuery *slot, const QString &sql);

// "A lekérdezés nem sikerült!" with the reason and, unless hideSql, the SQL text.
QString queryErrorText(const QueryError &error, bool hideSql = false);
