#pragma once

// The per-user settings in the program's INI file: one section per host user
// with the group definitions and the four options of the "Beállítás" page.

#include "data/settings/IniFile.h"

#include <QString>
#include <QStringList>

#include <array>

struct UserSettings
{
    QStringList groups; // group definitions, file order
    QString timer;      // texts of the chosen list items, empty for none
    QString details;
    QString dateformat;
    QString quadrant;
};

// The settings file: the program's name with ".ini", next to the program.
QString settingsFilePath();

// The user's section of file. A missing section, a missing file and a file that
// cannot be read whole all give no groups and the defaults.
UserSettings loadUserSettings(const QString &file, const QString &section);

// Rewrites section from settings (the non-empty groups numbered from 1, the four
// texts as given). The rest of the file is re-read and kept as it is now on
// disk, so sections saved meanwhile by another running copy survive. A section
// that already reads as settings is not written at all. False, with the reason
// in failure, and the file untouched, when it could not be read whole or
// written.
bool saveUserSettings(const QString &file, const QString &section, const UserSettings &settings,
                      IniFile::SaveFailure *failure = nullptr);

// The folder the user last saved a file to ("folder" of the user's section,
// kept by saveUserSettings); "" when none is stored.
QString loadSaveFolder(const QString &file, const QString &section);
// Stores it; false when the file could not be written.
bool storeSaveFolder(const QString &file, const QString &section, const QString &folder);

// Before the first load of a login: a user without a section takes over the
// section named by their password, unless that password is a user name.
// True when a section was taken over; failure tells why a take-over that was
// due could not be written.
bool AdoptPasswordSection(const QString &file, const QString &userName, const QString &password,
                          const QStringList &loginUsers, IniFile::SaveFailure *failure = nullptr);

// ---- the four lists of the "Beállítás" page, items in order
const QStringList &idozitoItems();         // cbIdozito
const QStringList &reszletekModItems();    // cbReszletekMod
const QStringList &datumFormatumItems();   // cbDatumFormatum
const QStringList &kvadransSorrendItems(); // cbKvadransSorrend

// Interval of tmrRefresh in ms for each item of cbIdozito.
inline constexpr std::array<int, 9> IdozitoIntervals{30000,   60000,   120000,  300000, 600000,
                                                     1200000, 1800000, 3600000, 7200000};

// Items selected when the window is created, before any load.
inline constexpr int IdozitoInitialIndex = 0;         // "30 mp"
inline constexpr int ReszletekModInitialIndex = 0;    // "Lista 1."
inline constexpr int DatumFormatumInitialIndex = 1;   // "11 karakter"
inline constexpr int KvadransSorrendInitialIndex = 1; // "Q2, Q1"

// Index of the item equal to text without regard to case, -1 for none.
int settingsItemIndex(const QStringList &items, const QString &text);

// Limit of the group keys read: "group1" … "group100".
inline constexpr int MaxGroupKeys = 100;
