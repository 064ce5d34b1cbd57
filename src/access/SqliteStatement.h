#pragma once

#include "access/DatabaseError.h"

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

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
