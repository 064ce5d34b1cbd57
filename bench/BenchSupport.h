#pragma once

// What both benchmarks need to tell whether a practice they made earlier still
// has the indexes the program creates now.

#include "access/DatabaseError.h"
#include "data/host/HostSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <cstdio>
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

struct Size
{
    const char *name;
    int patients;
    int years;
};

// The folder of a demo practice of this size under dir, made by pontar-demo
// unless one with the current indexes is already there.
inline QString demoPracticeFolder(const QString &dir, const QString &prefix, const Size &size)
{
    const QString folder = QDir(dir).filePath(QStringLiteral("%1-%2-p%3-y%4")
                                                  .arg(prefix, QLatin1String(size.name))
                                                  .arg(size.patients)
                                                  .arg(size.years));
    const QString path = QDir(folder).filePath(QStringLiteral("dentora-demo.db"));
    if (hasIndexes(path, currentIndexDefinitions()))
        return folder;
    QFile::remove(path);
    QDir().mkpath(folder);
    std::fprintf(stderr, "generating %s ...\n", qPrintable(path));
    QProcess demo;
    demo.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/pontar-demo")),
               {QStringLiteral("--patients"), QString::number(size.patients), QStringLiteral("--years"),
                QString::number(size.years), folder});
    if (!demo.waitForFinished(-1) || demo.exitCode() != 0)
        throw DatabaseError(QStringLiteral("pontar-demo failed: %1")
                                .arg(QString::fromLocal8Bit(demo.readAllStandardError())));
    return folder;
}
