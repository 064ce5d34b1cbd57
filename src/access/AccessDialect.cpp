#include "access/AccessDialect.h"

#include "access/AccessEmitter.h"
#include "access/AccessFunctions.h"
#include "access/AccessNames.h"
#include "access/AccessSyntax.h"

#include "access/DatabaseError.h"
#include "access/SqliteStatement.h"

#include <algorithm>
#include <sqlite3.h>

namespace accsql {

namespace {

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
    const auto o = overrides.columnKinds.constFind(name.toLower());
    if (o != overrides.columnKinds.constEnd())
        return typeOfKind(*o);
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
    if (d.isEmpty())
        return false;
    for (const char *word : {"CHAR", "CLOB", "TEXT", "BLOB"})
        if (d.contains(QLatin1String(word)) && !d.contains(QLatin1String("INT")))
            return false;
    return true;
}

} // namespace

AccessDialect::AccessDialect(sqlite3 *db, SchemaOverrides overrides)
    : m_db(db), m_overrides(std::move(overrides))
{
    registerFunctions(db);
}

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
                       const QString found = text(s, 0);
                       if (!m_overrides.hiddenTables.contains(found.toLower()))
                           names << found;
                   });
        for (const QString &t : names) {
            TableInfo info;
            info.name = t;
            const QString quoted = QString(t).replace(QLatin1Char('"'), QStringLiteral("\"\""));
            int keyColumns = 0;
            int rowidColumn = -1;
            forEachRow(m_db, QStringLiteral("pragma table_info(\"%1\")").arg(quoted), [&](sqlite3_stmt *s) {
                ColumnInfo c;
                c.name = text(s, 1);
                const QString declared = text(s, 2);
                if (sqlite3_column_int(s, 5) > 0) {
                    ++keyColumns;
                    if (declared.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                        rowidColumn = int(info.columns.size());
                }
                c.type = columnType(m_overrides, c.name, declared);
                c.numericAffinity = numericAffinity(declared);
                const char *collation = nullptr;
                const QByteArray tn = t.toUtf8(), cn = c.name.toUtf8();
                if (sqlite3_table_column_metadata(m_db, nullptr, tn.constData(), cn.constData(), nullptr,
                                                  &collation, nullptr, nullptr, nullptr) == SQLITE_OK &&
                    collation)
                    c.collation = QString::fromUtf8(collation).toUpper();
                else
                    c.collation = QStringLiteral("BINARY");
                info.columns.push_back(c);
            });
            // A key of its own index (DESC, WITHOUT ROWID) is no alias of the row id.
            bool keyIndex = false;
            forEachRow(m_db, QStringLiteral("pragma index_list(\"%1\")").arg(quoted),
                       [&](sqlite3_stmt *s) { keyIndex = keyIndex || text(s, 3) == QLatin1String("pk"); });
            if (keyColumns == 1 && rowidColumn >= 0 && !keyIndex)
                info.columns[size_t(rowidColumn)].rowid = true;
            tables->insert(t.toLower(), info);
        }
        m_tables = std::move(tables);
    }
    auto it = m_tables->constFind(name.toLower());
    return it == m_tables->constEnd() ? nullptr : &*it;
}

const AccessDialect::IndexedTable &AccessDialect::indexedTable(const QString &name)
{
    const QString key = name.toLower();
    auto it = m_indexed.constFind(key);
    if (it != m_indexed.constEnd())
        return *it;
    IndexedTable info;
    const QString quoted =
        QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    try {
        // Without statistics the planner guesses every table's size, and a
        // share of rows means nothing to it.
        forEachRow(m_db,
                   QStringLiteral("select stat from sqlite_stat1 where tbl = '") +
                       QString(name).replace(QLatin1Char('\''), QStringLiteral("''")) +
                       QStringLiteral("' collate nocase and idx is not null"),
                   [&](sqlite3_stmt *s) {
                       info.rows =
                           std::max(info.rows, text(s, 0).section(QLatin1Char(' '), 0, 0).toLongLong());
                   });
        QStringList indexes;
        forEachRow(m_db, QStringLiteral("pragma index_list(") + quoted + QLatin1Char(')'),
                   [&](sqlite3_stmt *s) {
                       if (sqlite3_column_int(s, 4) == 0) // partial indexes hold only some rows
                           indexes << text(s, 1);
                   });
        for (const QString &index : indexes) {
            forEachRow(
                m_db,
                QStringLiteral("pragma index_xinfo(\"") +
                    QString(index).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QStringLiteral("\")"),
                [&](sqlite3_stmt *s) {
                    if (sqlite3_column_int(s, 0) == 0 && sqlite3_column_type(s, 2) != SQLITE_NULL)
                        info.leading << text(s, 2).toLower() + QLatin1Char('\n') + text(s, 4).toUpper();
                });
        }
    } catch (const DatabaseError &) {
        info = IndexedTable(); // no statistics table, or a schema it cannot read: no counting
    }
    return *m_indexed.insert(key, info);
}

double AccessDialect::rowShare(const QString &table, const QString &column, const QString &collation,
                               const QString &test)
{
    const QString key = table.toLower() + QLatin1Char('\n') + test;
    auto it = m_shares.constFind(key);
    if (it != m_shares.constEnd())
        return *it;
    double share = -1;
    const IndexedTable &info = indexedTable(table);
    if (info.rows > 0 && info.leading.contains(column.toLower() + QLatin1Char('\n') + collation.toUpper())) {
        // Counted through the index, and no further than a quarter of the
        // table: beyond that the exact share changes no plan.
        const qint64 cap = std::max<qint64>(1, info.rows / 4);
        const QString quoted = QLatin1Char('"') +
                               QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                               QLatin1Char('"');
        try {
            qint64 rows = 0;
            forEachRow(m_db,
                       QStringLiteral("select count(*) from (select 1 from ") + quoted +
                           QStringLiteral(" where ") + test + QStringLiteral(" limit ") +
                           QString::number(cap) + QLatin1Char(')'),
                       [&](sqlite3_stmt *s) { rows = sqlite3_column_int64(s, 0); });
            share = std::min(1.0, double(std::max<qint64>(rows, 1)) / double(info.rows));
        } catch (const DatabaseError &) {
            share = -1;
        }
    }
    if (m_shares.size() >= 4000)
        m_shares.clear();
    m_shares.insert(key, share);
    return share;
}

const Translation &AccessDialect::translate(const QString &accessSql)
{
    auto it = m_cache.find(accessSql);
    if (it != m_cache.end())
        return it->second;
    std::unique_ptr<Select> select = parseStatement(accessSql);
    Translation t = emitStatement(
        *select, [this](const QString &name) { return table(name); },
        [this](const QString &table, const QString &column, const QString &collation, const QString &test) {
            return rowShare(table, column, collation, test);
        },
        m_overrides.planner);
    if (m_cache.size() >= 4000)
        m_cache.clear();
    return m_cache.emplace(accessSql, std::move(t)).first->second;
}

} // namespace accsql
