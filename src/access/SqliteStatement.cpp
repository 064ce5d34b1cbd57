#include "access/SqliteStatement.h"

#include <sqlite3.h>

// What the user can do about a host file that cannot be read without writing.
const QString BeingWrittenText =
    QStringLiteral("Az adatbázist éppen egy másik program írja (vagy írás közben megszakadt). "
                   "Várja meg, amíg befejezi, majd próbálja újra!");
const QString NeedsWriteAccessText =
    QStringLiteral("Az adatbázis befejezetlen naplót tartalmaz, amelyet csak írási joggal lehet lezárni. "
                   "Nyissa meg egyszer írási joggal (például a Dentorával), majd próbálja újra!");

[[noreturn]] void throwSqliteError(sqlite3 *db)
{
    switch (sqlite3_extended_errcode(db)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY_ROLLBACK: // a hot journal to roll back
        throw HostFileStateError(BeingWrittenText);
    case SQLITE_READONLY_RECOVERY: // a WAL index to rebuild
    case SQLITE_READONLY_CANTINIT:
    case SQLITE_READONLY_CANTLOCK:
    case SQLITE_READONLY_DIRECTORY:
        throw HostFileStateError(NeedsWriteAccessText);
    default:
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

SqliteStatement::SqliteStatement(sqlite3 *db, const QString &sql) : m_db(db)
{
    const QByteArray utf8 = sql.toUtf8();
    if (sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr) != SQLITE_OK)
        throwSqliteError(db); // m_stmt stays null
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

bool SqliteStatement::next()
{
    if (!m_stmt) // an empty text prepares to no statement
        return false;
    switch (sqlite3_step(m_stmt)) {
    case SQLITE_ROW:
        return true;
    case SQLITE_DONE:
        return false;
    default:
        throwSqliteError(m_db);
    }
}

void SqliteStatement::run()
{
    while (next()) {
    }
    reset();
}

void SqliteStatement::reset()
{
    sqlite3_reset(m_stmt);
}

void SqliteStatement::bindInteger(int parameter, qint64 value)
{
    sqlite3_bind_int64(m_stmt, parameter, value);
}

void SqliteStatement::bindText(int parameter, const QByteArray &utf8)
{
    bindText(parameter, utf8.constData(), int(utf8.size()));
}

void SqliteStatement::bindText(int parameter, const char *utf8, int bytes)
{
    sqlite3_bind_text(m_stmt, parameter, utf8, bytes, SQLITE_TRANSIENT);
}

void SqliteStatement::bindNull(int parameter)
{
    sqlite3_bind_null(m_stmt, parameter);
}
