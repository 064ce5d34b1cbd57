#pragma once

#include <QString>

// The directory of the running program, with a trailing separator. Tests point
// it at a temporary directory.
class AppDir
{
public:
    static QString path();
    static void setOverride(const QString &dir); // empty = the real directory again
    static QString executableBaseName();         // "pontar" for the settings file name
};
