#pragma once

#include <QString>

// The program never writes the practice's database: every file it saves is
// checked here first. A host database becomes protected when a connection
// opens it; the database itself (under any name: another path, a symbolic
// link, a hard link) and the files its engine keeps beside it (Access's lock
// file, SQLite's journal and logs) are refused as an output.
namespace HostFileGuard {

void protect(const QString &databasePath);
// Forgets every protected database (tests).
void clear();

// "" when path may be written; otherwise why not, in Hungarian, for the user.
QString refusal(const QString &path);
// The same against one database only, before any connection is open.
QString refusal(const QString &path, const QString &databasePath);

} // namespace HostFileGuard
