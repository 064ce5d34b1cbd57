#pragma once

#include "access/AccessDialect.h"
#include "access/AccessSyntax.h"

#include <functional>

namespace accsql {

// A column as the database's own schema declares it.
struct ColumnInfo
{
    QString name;
    Type type = Type::Unknown;
    bool numericAffinity = false; // declared with an INTEGER, REAL or NUMERIC affinity
    QString collation;            // declared collation, upper case ("BINARY" when none)
    bool rowid = false;           // INTEGER PRIMARY KEY: the row's id, never Null
};

struct TableInfo
{
    QString name;
    std::vector<ColumnInfo> columns;
};

// A column a FROM source offers to the query around it.
struct OutColumn
{
    QString name; // as Access names it
    Type type = Type::Unknown;
    // The alias and column it was read through, so that an outer query may
    // name it the way the inner query did (b.taj over "select * ... b").
    QString originAlias;
    QString originColumn;
    const ColumnInfo *base = nullptr; // a stored column, read directly
};

struct Source
{
    QString alias;    // as the query names it (empty for a derived table without one)
    QString sqlAlias; // as the SQLite text names it
    QString sql;      // derived table: its SQLite text
    bool derived = false;
    const TableInfo *table = nullptr; // a stored table, read directly
    std::vector<OutColumn> columns;
};

using SchemaLookup = std::function<const TableInfo *(const QString &table)>;

// The share of a table's rows that a test on one of its columns keeps (test
// names the column bare), as a fraction of the rows the planner believes the
// table has; negative when the database cannot tell it cheaply, that is
// without an index that leads with the column in that collation.
using RowShare = std::function<double(const QString &table, const QString &column, const QString &collation,
                                      const QString &test)>;

// Translates a parsed statement; throws DatabaseError naming the token at fault.
Translation emitStatement(Select &select, const SchemaLookup &schema, const RowShare &share = {});

} // namespace accsql
