#pragma once

#include "access/DatabaseError.h"

#include <QString>

#include <sqlite3.h>

#include <string_view>

// Throws the error SQLite last reported on db as a DatabaseError. States of the
// host file that a read-only reader cannot get past come as HostFileStateError.
[[noreturn]] void throwSqliteError(sqlite3 *db);

// The texts of those states.
extern const QString BeingWrittenText;
extern const QString NeedsWriteAccessText;

// A prepared statement that is finalized however the scope is left, so that a
// row handler that throws leaks nothing and the connection can still close.
class SqliteStatement
{
public:
    // Throws DatabaseError when the text does not prepare.
    SqliteStatement(sqlite3 *db, const QString &sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    sqlite3_stmt *handle() const { return m_stmt; }
    // Steps to the next row: true on a row, false past the last one. An error
    // of any step (not only of the first) throws DatabaseError.
    bool next();
    // Steps a statement that writes (an insert) to its end and readies it for
    // the next values. Throws DatabaseError.
    void run();
    // Back to before the first step; the values bound stay.
    void reset();

    // Parameters count from 1. A text is copied: it need not outlive the
    // call. bytes -1: up to the first NUL.
    void bindInteger(int parameter, qint64 value);
    void bindText(int parameter, const QByteArray &utf8);
    void bindText(int parameter, const char *utf8, int bytes = -1);
    void bindNull(int parameter);

    // Columns count from 0, on the row next() stepped to. A text is valid
    // until the next step.
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    bool isInteger(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER; }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    std::string_view text(int column) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return p ? std::string_view(p, size_t(sqlite3_column_bytes(m_stmt, column))) : std::string_view();
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Runs sql and hands every row to row(sqlite3_stmt *).
template <typename Row> void forEachRow(sqlite3 *db, const QString &sql, Row &&row)
{
    SqliteStatement stmt(db, sql);
    while (stmt.next())
        row(stmt.handle());
}
