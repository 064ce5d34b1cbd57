#pragma once

// What both benchmarks need to tell whether a practice they made earlier still
// has the indexes the program creates now.

#include "data/host/HostSchema.h"

#include <QFileInfo>
#include <QStringList>
#include <sqlite3.h>

inline QStringList indexDefinitions(sqlite3 *db)
{
    QStringList defs;
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "select sql from sqlite_master where type = 'index' and sql is not null order by name",
                       -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        defs << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return defs;
}

// The indexes the current schema gives.
inline QStringList currentIndexDefinitions()
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    HostSchema::create(db);
    HostSchema::createIndexes(db);
    const QStringList defs = indexDefinitions(db);
    sqlite3_close(db);
    return defs;
}

// A practice file that is there and has exactly these indexes: one made
// before the indexes changed would time the old plans.
inline bool hasIndexes(const QString &path, const QStringList &indexes)
{
    if (!QFileInfo(path).isFile())
        return false;
    sqlite3 *db = nullptr;
    const bool opened =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    const bool same = opened && indexDefinitions(db) == indexes;
    sqlite3_close(db);
    return same;
}
