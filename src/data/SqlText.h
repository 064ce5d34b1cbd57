#pragma once

// Texts taken apart and put together for SQL and for the tools' output. Plain
// QtCore: the computations use these without pulling in anything that shows.

#include <QString>
#include <QStringList>

// Cuts the part before the first separator off text and returns it.
QString CutFirst(QString &text, const QString &separator);

// An SQL text literal: single quotes around, inner quotes doubled.
QString QuoteText(const QString &value);

// The values as the items of an SQL in-list: each through QuoteText, joined by
// separator ("," for a group's codes, ", " for the indicators' code sets).
QString quotedList(const QStringList &values, const QString &separator);

// A cell of a tab-separated list as the tools print it: backslash, tab, line
// breaks and NUL escaped (\\, \t, \n, \r, \0), so every cell keeps its row and
// every row its line. pontar-mdb keeps NUL as it is, as other readers of
// Access files print it, so that their lists compare byte for byte.
enum class TabNul { Escaped, Kept };
QString tabField(const QString &text, TabNul nul = TabNul::Escaped);

// Fills the %s placeholders of an SQL template in order with the given texts
// (and %d with decimal integers). Placeholders are filled in one pass, so a
// filled-in text is never scanned again. Throws DatabaseError when the count
// of texts does not match.
QString formatSql(const QString &tmpl, const QStringList &args);
