#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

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

// Runs the Access dialect on an SQLite connection: registers the Access
// functions and collation on it, and translates Access SELECT texts into SQLite
// texts with the same results. Translations are cached per text.
class AccessDialect
{
public:
    explicit AccessDialect(sqlite3 *db);
    ~AccessDialect();

    // Throws DatabaseError for anything but one supported SELECT statement.
    const Translation &translate(const QString &accessSql);

private:
    sqlite3 *m_db;
    QHash<QString, Translation> m_cache;
};

} // namespace accsql
