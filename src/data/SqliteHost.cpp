/*
 * Serves Access-dialect queries from an SQLite file opened for reading. The constructor opens the
 * connection, checks the expected tables and the password, and creates the dialect last, so a
 * constructed object has passed each check. select() then goes through selectOn(): the dialect
 * translates the text, runRaw() collects all rows in memory, and the translation's column names
 * and kinds are laid over the raw result. Failures inside runRaw() leave as DatabaseError with
 * SQLite's own message.
 */
#include "SqliteHost.h"

#include "DatabaseError.h"
#include "DbPassword.h"
#include "access/AccessDialect.h"

#include <QDate>
#include <QFileInfo>
#include <cmath>
#include <sqlite3.h>

namespace {

QString lastError(sqlite3 *db) { return QString::fromUtf8(sqlite3_errmsg(db)); }

// Runs a statement on the raw connection (no translation): for the checks made
// while opening the file.
QueryResult runRaw(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // On failure SQLite leaves stmt null, so there is nothing to finalize before throwing. With no
    // tail pointer requested, text after the first statement is ignored.
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &stmt, nullptr) != SQLITE_OK)
        throw DatabaseError(lastError(db));
    QueryResult r;
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i)
        r.columns << QString::fromUtf8(sqlite3_column_name(stmt, i));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER: r.cells << QVariant(qlonglong(sqlite3_column_int64(stmt, i))); break;
            case SQLITE_FLOAT: r.cells << QVariant(sqlite3_column_double(stmt, i)); break;
            case SQLITE_NULL: r.cells << QVariant(); break;
            case SQLITE_BLOB:
                r.cells << QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                                               sqlite3_column_bytes(stmt, i)));
                break;
            default:
                // The byte count is passed along, so a text with a NUL inside is not cut there.
                r.cells << QVariant(QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                    sqlite3_column_bytes(stmt, i)));
            }
        }
        ++r.rows;
    }
    if (rc != SQLITE_DONE) {
        // The message is copied before the statement is finalized, because a later call on the
        // connection may replace it.
        const QString err = lastError(db);
        sqlite3_finalize(stmt);
        throw DatabaseError(err);
    }
    sqlite3_finalize(stmt);
    return r;
}

} // namespace

SqliteHost::SqliteHost(const QString &path, const QString &password)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw DatabaseError(QStringLiteral("Database file not found: %1").arg(path));

    const QByteArray p = QFileInfo(path).absoluteFilePath().toUtf8();
    // Read only at the connection level: nothing sent through it can write.
    const int rc = sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    try {
        // SQLite usually hands back a handle even when opening fails, and the reason is read from
        // it; m_db is null when not even the handle could be allocated.
        if (rc != SQLITE_OK)
            throw DatabaseError(m_db ? lastError(m_db) : QStringLiteral("cannot open database"));
        // A query that meets another program's lock keeps retrying for up to two seconds before it
        // fails as busy.
        sqlite3_busy_timeout(m_db, 2000);
        runRaw(m_db, QStringLiteral("PRAGMA query_only = 1"));
        // A refresh reads the last two years of a large practice several times
        // over; keep those pages in memory between its queries.
        runRaw(m_db, QStringLiteral("PRAGMA cache_size = -32768"));

        const QueryResult tables = runRaw(
            m_db, QStringLiteral("select lower(name) from sqlite_master where type = 'table'"));
        QStringList names;
        for (int i = 0; i < tables.rows; ++i)
            names << tables.at(i, 0).toString();
        // The query above lower-cases the names, so the spelling of the tables in the file does
        // not matter, but this list must stay in lower case.
        for (const char *required : {"betegtorzs", "eset", "vegzettbeav", "user", "rendelo"}) {
            if (!names.contains(QLatin1String(required)))
                throw DatabaseError(
                    QStringLiteral("Not a Dentora database: table %1 is missing").arg(required));
        }

        if (names.contains(QLatin1String("pontar_dbinfo"))) {
            const QueryResult info = runRaw(
                m_db, QStringLiteral("select name, value from pontar_dbinfo where name in "
                                     "('password_salt', 'password_hash')"));
            QByteArray salt, hash;
            for (int i = 0; i < info.rows; ++i) {
                const QByteArray v = QByteArray::fromHex(info.at(i, 1).toString().toLatin1());
                if (info.at(i, 0).toString() == QLatin1String("password_salt"))
                    salt = v;
                else
                    hash = v;
            }
            // Both stored values are hex text, decoded above. When the hash row is absent or empty
            // the comparison is skipped and the password argument has no effect.
            if (!hash.isEmpty() && DbPassword::hash(password, salt) != hash)
                throw DatabaseError(QStringLiteral("Not a valid password."));
        }
        m_dialect = std::make_unique<accsql::AccessDialect>(m_db);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the connection
        // has to be closed here. sqlite3_close() accepts null.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

SqliteHost::~SqliteHost()
{
    // The dialect was built on this connection, so it goes before the connection is closed.
    m_dialect.reset();
    if (m_db)
        sqlite3_close(m_db);
}

QString SqliteHost::translate(const QString &accessSql)
{
    return m_dialect->translate(accessSql).sql;
}

QueryResult SqliteHost::select(const QString &accessSql) { return selectOn(m_db, *m_dialect, accessSql); }

QueryResult SqliteHost::selectOn(sqlite3 *db, accsql::AccessDialect &dialect, const QString &accessSql)
{
    const accsql::Translation &t = dialect.translate(accessSql);
    QueryResult r = runRaw(db, t.sql);
    // The translation's names are taken when they match the result one to one; otherwise the names
    // SQLite reported stay.
    if (!t.columns.isEmpty() && t.columns.size() == r.columns.size())
        r.columns = t.columns;
    // Date values travel through SQLite as Access date serials (days since
    // 1899-12-30); hand them on as dates.
    for (int c = 0; c < t.kinds.size() && c < r.columns.size(); ++c) {
        if (t.kinds[c] != accsql::ValueKind::Date)
            continue;
        for (int row = 0; row < r.rows; ++row) {
            QVariant &v = r.cells[row * r.columns.size() + c];
            // Just numbers are converted; null and text cells stay as they are. The fraction,
            // which is the time of day, is dropped: 45000.75 becomes day 45000, 2023-03-15.
            if (!v.isNull() && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong))
                v = QVariant(QDate(1899, 12, 30).addDays(qint64(std::floor(v.toDouble()))));
        }
    }
    return r;
}
