#pragma once

// What both benchmarks need to tell whether a practice they made earlier still
// has the indexes the program creates now.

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
