#pragma once

// Names resolved against the database's own schema, and the type every
// expression has under the Access rules.

#include "access/AccessSyntax.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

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
    // name it the way the inner query did (a.x over "select * ... a").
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

// The sources of one SELECT's FROM clause.
struct Scope
{
    std::vector<std::unique_ptr<Source>> sources;
};

// A select item resolved and named as Access names its result column.
struct Item
{
    const Expr *expr = nullptr;
    QString name;
    bool namedByColumn = false;
    QString qualifier;
    Token at;
};

enum class Aggregates { Forbidden, Allowed, Inside };

[[noreturn]] void fail(const QString &what, const Token &t);

inline bool same(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

inline bool textish(Type t)
{
    return t == Type::Text || t == Type::Unknown;
}
inline bool numeric(Type t)
{
    return t == Type::Number || t == Type::Boolean;
}

inline bool isComparison(const QString &op)
{
    return op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
           op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=");
}

inline bool isLogical(const QString &op)
{
    return op == QLatin1String("and") || op == QLatin1String("or") || op == QLatin1String("xor");
}

inline bool isAggregate(const QString &fn)
{
    return fn == QLatin1String("count") || fn == QLatin1String("sum") || fn == QLatin1String("avg") ||
           fn == QLatin1String("max") || fn == QLatin1String("min");
}

// And, Or and Xor work on the bits of numbers, on truth values otherwise.
inline bool bitwise(Type a, Type b)
{
    auto numberish = [](Type t) { return numeric(t) || t == Type::Null; };
    return (a == Type::Number || b == Type::Number) && numberish(a) && numberish(b);
}

// A text literal of digits, points, hyphens and the like only: compared with it,
// the case-insensitive collation and plain binary order agree, so the
// comparison may stay binary and use the column's index.
inline bool isLetterFreeText(const Expr &e)
{
    if (e.kind != Expr::Literal || e.literalType != Type::Text)
        return false;
    for (const QChar c : e.text)
        if (c.unicode() >= 'A')
            return false;
    return true;
}

// Whether the column's own collation orders letter-free texts like binary.
inline bool plainCollated(const Expr &e)
{
    if (e.kind != Expr::Column || !e.source)
        return true;
    const OutColumn &c = e.source->columns[size_t(e.column)];
    return !c.base || c.base->collation == QLatin1String("BINARY") ||
           c.base->collation == QLatin1String("NOCASE");
}

// How the SQLite text names a table or column, and writes a text.
inline QString quoteName(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}
inline QString quoteText(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// A resolved column as the SQLite text names it: its source's alias and the stored name.
inline QString columnSql(const Expr &e)
{
    const OutColumn &c = e.source->columns[size_t(e.column)];
    return quoteName(e.source->sqlAlias) + QLatin1Char('.') + quoteName(c.base ? c.base->name : c.name);
}

// A stored table of the FROM clause as a source; fails on a table the schema lacks.
std::unique_ptr<Source> storedSource(const TableRef &r, const SchemaLookup &schema);

// Adds a source to the scope; fails on an alias used twice.
void addSource(TableRef &r, Scope &scope, std::unique_ptr<Source> src);

// The select list resolved and named, with * expanded into the columns of
// every source; expanded keeps what each * stands for.
std::vector<Item> selectItems(Select &s, const Scope &scope, std::vector<ExprPtr> &expanded);

// Resolves the names of an expression and gives it and its parts their types.
void resolve(Expr &e, const Scope &scope, Aggregates agg);

bool hasAggregate(const Expr &e);

} // namespace accsql
