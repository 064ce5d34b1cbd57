#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <unordered_map>

struct sqlite3;

namespace accsql {

// What a result column holds, as far as the Access rules decide it.
enum class ValueKind { Unknown, Text, Number, Boolean, Date };

struct Translation
{
    QString sql;              // the SQLite text to run
    QStringList columns;      // result column names as Access names them
    QVector<ValueKind> kinds; // one per column
};

struct TableInfo;

// What a host knows of its own data and its schema cannot tell: it steers
// the planner's hints, never a result. Without it no hint leans on the data.
struct PlannerFacts
{
    // "table.column", lower case: a text column whose values grow with the
    // table's row id, as the host numbers rows when it enters them, so that a
    // span of its values is a span of ids.
    QStringList idOrderedColumns;
    // A code list that keeps this share of its table's rows or more is read
    // per row of the table it joins, not looked up code by code; negative: never.
    double commonListShare = -1;
    // The shares taken where the database cannot count them: each bound of a
    // range of one month, and a code list; negative: no hint.
    double monthShare = -1;
    double codeListShare = -1;
};

// What a host's schema cannot tell itself, handed in by the host backend:
// column types that override the declared one (by lower-case column name),
// tables that are not the host's and stay out of reach of every query, and
// what the planner's hints may take for granted of the data.
struct SchemaOverrides
{
    QHash<QString, ValueKind> columnKinds;
    QStringList hiddenTables; // lower case
    PlannerFacts planner;
};

// Runs the Access dialect on an SQLite connection: registers the Access
// functions and collation on it, and translates Access SELECT texts into SQLite
// texts with the same results. Translations are cached per text.
class AccessDialect
{
public:
    explicit AccessDialect(sqlite3 *db, SchemaOverrides overrides = {});
    ~AccessDialect();

    // Throws DatabaseError for anything but one supported SELECT statement.
    // The reference is valid until the next call.
    const Translation &translate(const QString &accessSql);

private:
    const TableInfo *table(const QString &name);
    double rowShare(const QString &table, const QString &column, const QString &collation,
                    const QString &test);

    // What the planner knows of a table: its rows as the statistics give
    // them, and the first column of each index with its collation.
    struct IndexedTable
    {
        qint64 rows = 0;
        QStringList leading; // "column\nCOLLATION", lower-case column
    };
    const IndexedTable &indexedTable(const QString &name);

    sqlite3 *m_db;
    SchemaOverrides m_overrides;
    // Lookups of single records bring new texts all day; the cache is
    // emptied when it grows past a few thousand, the common texts are then
    // translated again.
    std::unordered_map<QString, Translation> m_cache;
    // The tables by lower-case name, read from the database once: it is
    // opened read only, so its schema cannot change under the connection.
    std::unique_ptr<QHash<QString, TableInfo>> m_tables;
    QHash<QString, IndexedTable> m_indexed;
    // Counted shares of rows, by table and test. The data may change under
    // the connection; these only steer plans, never results.
    QHash<QString, double> m_shares;
};

} // namespace accsql
