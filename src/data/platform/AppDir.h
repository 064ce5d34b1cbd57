#pragma once

#include <QString>

// The directory of the running program, with a trailing separator, and where
// the program's files are looked for. Next to the program always comes first,
// so a portable copy keeps everything in its own folder; an installed copy
// (Linux) falls back to the system configuration folder for the shared INI
// files and to the install's data folder for the guide. Tests point every
// folder at a temporary one.
class AppDir
{
public:
    static QString path();
    static void setOverride(const QString &dir); // empty = the real directory again
    static QString executableBaseName();         // "pontar" for the settings file name

    // "/etc/pontar/" on Linux, empty where there is none (Windows).
    static QString systemConfigPath();
    static void setSystemConfigOverride(const QString &dir); // empty = the real one again
    // The install's data folder, found from the program's folder ("../share/pontar/").
    static QString dataPath();

    // An administrator's file (dentora.ini, pontar-admin.ini): next to the
    // program, else in the system configuration folder; the path next to the
    // program when it is in neither.
    static QString configFile(const QString &name);
    // A file shipped with the program (Pontar.pdf): next to it, else in the
    // data folder; the path next to the program when it is in neither.
    static QString dataFile(const QString &name);
    // The folder of the per-user settings file: the program's own when it can
    // be written there, else the user's configuration folder.
    static QString settingsPath();
};
