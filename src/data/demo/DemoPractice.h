#pragma once

#include "data/host/ConnectionString.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

// A synthetic Hungarian dental practice in the host database's shape, for the
// demo, the tests and the benchmarks. The same options give the same rows.
namespace DemoPractice {

struct Options
{
    quint64 seed = 1;
    int patients = 600;
    int years = 3;
    int dateForm = 11; // 11: "yyyy.mm.dd.", 10: "yyyy.mm.dd"
    QDate today;       // the last visit day; the caller's clock
    QString password = DefaultDatabasePassword;
};

struct Summary
{
    int surgeries = 0;
    int users = 0;
    int patients = 0;
    qint64 visits = 0;
    qint64 interventions = 0;
};

inline constexpr int MaxPatients = 100000;
inline constexpr int MaxYears = 10;

// Empty when the options can be used, otherwise why not (one line, English).
QString checkOptions(const Options &options);

// Writes a new database file at path, replacing one that is there. Throws
// DatabaseError; a failed run leaves an existing file untouched.
Summary generate(const QString &path, const Options &options);

// Moves the file from over the file to in one step: at every moment to is
// either the old file or the new one. False (and to untouched) on failure.
bool replaceFile(const QString &from, const QString &to);

// The TAJ number's ninth digit from its first eight.
int tajCheckDigit(const QString &firstEight);

} // namespace DemoPractice
