#pragma once

#include "data/HostBackend.h"

#include <memory>

struct sqlite3;

namespace accsql {
class AccessDialect;
}

// The embedded host database: an SQLite file in Dentora's schema, opened read
// only, driven with the same Access SQL texts as the Access database.
class SqliteHost : public HostBackend
{
public:
    // Throws DatabaseError when the file is missing, is not a host database, or
    // carries a password that does not match.
    SqliteHost(const QString &path, const QString &password);
    ~SqliteHost() override;

    QueryResult select(const QString &accessSql) override;

    // The SQLite text an Access text runs as (for pontar-sql --translate).
    QString translate(const QString &accessSql);

    sqlite3 *handle() const { return m_db; }
    sqlite3 *snapshot() const override { return m_db; }

    // Runs an Access text through the dialect on a host database in Dentora's
    // schema; shared with the Access-file backend's snapshot.
    static QueryResult selectOn(sqlite3 *db, accsql::AccessDialect &dialect, const QString &accessSql);

private:
    sqlite3 *m_db = nullptr;
    std::unique_ptr<accsql::AccessDialect> m_dialect;
};
