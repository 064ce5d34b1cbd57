#include "data/access/AccessDialect.h"

#include "data/access/AccessEmitter.h"
#include "data/access/AccessFunctions.h"
#include "data/access/AccessSyntax.h"

#include "data/DatabaseError.h"
#include "data/SqliteStatement.h"

#include <sqlite3.h>

namespace accsql {

namespace {

// A NULL column gives a null pointer and length 0, which become an empty string, so callers need
// no NULL test.
QString text(sqlite3_stmt *stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

Type typeOfKind(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Text:
        return Type::Text;
    case ValueKind::Number:
        return Type::Number;
    case ValueKind::Boolean:
        return Type::Boolean;
    case ValueKind::Date:
        return Type::Date;
    case ValueKind::Unknown:
        break;
    }
    return Type::Unknown;
}

// The Access type of a stored column: the host's override, else the declared type's.
Type columnType(const SchemaOverrides &overrides, const QString &name, const QString &declared)
{
    // Overrides go by column name alone, so one entry applies to that column name in whichever
    // table it occurs.
    const auto o = overrides.columnKinds.constFind(name.toLower());
    if (o != overrides.columnKinds.constEnd())
        return typeOfKind(*o);
    // The first matching word wins, so the order of the groups matters: NVARCHAR(20) passes the
    // first two and is Text by CHAR. DATETIME matches none and stays Unknown; a column becomes a
    // Date only through an override.
    const QString d = declared.toUpper();
    for (const char *word : {"BOOL", "BIT", "YESNO", "LOGICAL"})
        if (d.contains(QLatin1String(word)))
            return Type::Boolean;
    if (d.contains(QLatin1String("INT")))
        return Type::Number;
    for (const char *word : {"CHAR", "CLOB", "TEXT", "MEMO"})
        if (d.contains(QLatin1String(word)))
            return Type::Text;
    for (const char *word : {"REAL", "FLOA", "DOUB", "NUM", "DEC", "MONEY", "CURRENCY"})
        if (d.contains(QLatin1String(word)))
            return Type::Number;
    return Type::Unknown;
}

// SQLite's affinity rule: a declared type without these words is numeric.
bool numericAffinity(const QString &declared)
{
    const QString d = declared.toUpper();
    // SQLite converts nothing in a column declared without a type, so it does not count as
    // numeric.
    if (d.isEmpty())
        return false;
    // INT outranks the other words in SQLite's rule, so a type like CHARINT is still numeric. The
    // emitter relies on this answer to test a Yes/No column with a plain <> 0.
    for (const char *word : {"CHAR", "CLOB", "TEXT", "BLOB"})
        if (d.contains(QLatin1String(word)) && !d.contains(QLatin1String("INT")))
            return false;
    return true;
}

} // namespace

AccessDialect::AccessDialect(sqlite3 *db, SchemaOverrides overrides)
    : m_db(db), m_overrides(std::move(overrides))
{
    // Has to come before any translated text runs, because those texts call acc_ functions and
    // name the access collation.
    registerFunctions(db);
}

// Defined here because the header only forward declares TableInfo, and destroying the table map
// needs the complete type.
AccessDialect::~AccessDialect() = default;

const TableInfo *AccessDialect::table(const QString &name)
{
    if (!m_tables) {
        auto tables = std::make_unique<QHash<QString, TableInfo>>();
        QStringList names;
        forEachRow(m_db,
                   QStringLiteral("select name from sqlite_master where type in ('table', 'view') "
                                  "and name not like 'sqlite\\_%' escape '\\'"),
                   [&](sqlite3_stmt *s) {
                       const QString name = text(s, 0);
                       if (!m_overrides.hiddenTables.contains(name.toLower()))
                           names << name;
                   });
        for (const QString &t : names) {
            TableInfo info;
            info.name = t;
            forEachRow(m_db,
                       QStringLiteral("pragma table_info(\"%1\")")
                           .arg(QString(t).replace(QLatin1Char('"'), QStringLiteral("\"\""))),
                       [&](sqlite3_stmt *s) {
                           ColumnInfo c;
                           c.name = text(s, 1);
                           const QString declared = text(s, 2);
                           c.type = columnType(m_overrides, c.name, declared);
                           c.numericAffinity = numericAffinity(declared);
                           const char *collation = nullptr;
                           const QByteArray tn = t.toUtf8(), cn = c.name.toUtf8();
                           if (sqlite3_table_column_metadata(m_db, nullptr, tn.constData(), cn.constData(),
                                                             nullptr, &collation, nullptr, nullptr,
                                                             nullptr) == SQLITE_OK &&
                               collation)
                               c.collation = QString::fromUtf8(collation).toUpper();
                           else
                               c.collation = QStringLiteral("BINARY");
                           info.columns.push_back(c);
                       });
            tables->insert(t.toLower(), info);
        }
        m_tables = std::move(tables);
    }
    auto it = m_tables->constFind(name.toLower());
    return it == m_tables->constEnd() ? nullptr : &*it;
}

const Translation &AccessDialect::translate(const QString &accessSql)
{
    auto it = m_cache.find(accessSql);
    if (it != m_cache.end())
        return it->second;
    std::unique_ptr<Select> select = parseStatement(accessSql);
    Translation t = emitStatement(*select, [this](const QString &name) { return table(name); });
    if (m_cache.size() >= 4000)
        m_cache.clear();
    return m_cache.emplace(accessSql, std::move(t)).first->second;
}

} // namespace accsql
