#pragma once

#include "access/AccessDialect.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

struct sqlite3;

// Dentora's tables as the embedded host database holds them: dates as text,
// Yes/No as -1/0, with the indexes the program's queries need. The one list
// of them: the embedded database is made from it, and the Access file's
// snapshot copies the columns it names.
namespace HostSchema {

struct Column
{
    enum class Key {
        None,
        Both,        // a key in the Access file too
        EmbeddedOnly // Access does not keep it unique
    };
    QString name;
    QString type; // the declaration after the name, its key aside
    Key key = Key::None;
    bool inAccess = true; // read from the Access file
    // What the dialect must take the values for when the declared type says otherwise.
    std::optional<accsql::ValueKind> kind = std::nullopt;
};

struct Index
{
    QString name;
    QString columns; // the parenthesised list, collations included
    // The Access snapshot loads the table's rows in this index's order, so
    // that its costliest index is built from rows already sorted.
    bool loadOrder = false;
};

struct Table
{
    QString name;
    QVector<Column> columns;
    QVector<Index> indexes;
    bool dentoras = true; // false: the program's own, not in an Access file nor open to queries
};

const QVector<Table> &tables();

// The column list of create table: the embedded database's, or the Access
// snapshot's (its columns and only the keys Access keeps).
QString columnDefinitions(const Table &table, bool snapshot = false);
QString indexSql(const Table &table, const Index &index);

void create(sqlite3 *db);                               // tables only (throws DatabaseError)
void createIndexes(sqlite3 *db);                        // after bulk loading
void setPassword(sqlite3 *db, const QString &password); // salted hash; "" removes it
void exec(sqlite3 *db, const QString &sql);
// What the dialect must know of these tables beyond their declared types.
accsql::SchemaOverrides dialectOverrides();
} // namespace HostSchema
