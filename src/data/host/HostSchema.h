#pragma once

#include "access/AccessDialect.h"

#include <QString>

struct sqlite3;

// Dentora's tables as the embedded host database holds them: dates as text,
// Yes/No as -1/0, with the indexes the program's queries need.
namespace HostSchema {
void create(sqlite3 *db);                               // tables only (throws DatabaseError)
void createIndexes(sqlite3 *db);                        // after bulk loading
void setPassword(sqlite3 *db, const QString &password); // salted hash; "" removes it
void exec(sqlite3 *db, const QString &sql);
// What the dialect must know of these tables beyond their declared types.
accsql::SchemaOverrides dialectOverrides();
} // namespace HostSchema
