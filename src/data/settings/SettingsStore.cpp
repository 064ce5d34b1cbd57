#include "data/settings/SettingsStore.h"

#include "data/platform/AppDir.h"
#include "data/settings/IniFile.h"

namespace {

const QString TimerKey = QStringLiteral("timer");
const QString DetailsKey = QStringLiteral("details");
const QString DateFormatKey = QStringLiteral("dateformat");
const QString QuadrantKey = QStringLiteral("quadrant");
const QString FolderKey = QStringLiteral("folder");

QString groupKey(int n)
{
    return QStringLiteral("group") + QString::number(n);
}

} // namespace

QString settingsFilePath()
{
    return AppDir::settingsPath() + AppDir::executableBaseName() + QStringLiteral(".ini");
}

UserSettings loadUserSettings(const QString &file, const QString &section)
{
    IniFile::Status status;
    const IniFile ini = IniFile::read(file, &status);

    UserSettings s;
    for (int i = 1; i <= MaxGroupKeys; ++i) {
        const QString definition = ini.value(section, groupKey(i));
        if (definition.isEmpty())
            break;
        s.groups << definition;
    }
    s.timer = ini.value(section, TimerKey, QStringLiteral("5 perc"));
    s.details = ini.value(section, DetailsKey, QStringLiteral("Lista 1."));
    s.dateformat = ini.value(section, DateFormatKey, QStringLiteral("11 karakter"));
    s.quadrant = ini.value(section, QuadrantKey, QStringLiteral("Q1, Q2"));
    return s;
}

bool saveUserSettings(const QString &file, const QString &section, const UserSettings &settings,
                      IniFile::SaveFailure *failure)
{
    QList<std::pair<QString, QString>> entries;
    int n = 0;
    for (const QString &definition : settings.groups) {
        if (!definition.isEmpty())
            entries.append({groupKey(++n), definition});
    }
    entries.append({TimerKey, settings.timer});
    entries.append({DetailsKey, settings.details});
    entries.append({DateFormatKey, settings.dateformat});
    entries.append({QuadrantKey, settings.quadrant});

    return IniFile::update(
        file,
        [&](IniFile &ini) {
            // The last folder saved to is not a setting of the page; it stays.
            QList<std::pair<QString, QString>> wanted = entries;
            if (ini.hasKey(section, FolderKey))
                wanted.append({FolderKey, ini.value(section, FolderKey)});
            // Every login saves what it has just loaded; a file the user keeps
            // read-only then stays quiet as long as nothing is changed.
            if (ini.hasSection(section) && ini.entries(section) == wanted)
                return false;
            ini.eraseSection(section);
            for (const auto &[key, value] : wanted)
                ini.setValue(section, key, value);
            return true;
        },
        failure);
}

QString loadSaveFolder(const QString &file, const QString &section)
{
    return IniFile::read(file).value(section, FolderKey);
}

bool storeSaveFolder(const QString &file, const QString &section, const QString &folder)
{
    return IniFile::update(file, [&](IniFile &ini) {
        if (ini.hasKey(section, FolderKey) && ini.value(section, FolderKey) == folder)
            return false;
        ini.setValue(section, FolderKey, folder);
        return true;
    });
}

bool AdoptPasswordSection(const QString &file, const QString &userName, const QString &password,
                          const QStringList &loginUsers, IniFile::SaveFailure *failure)
{
    if (failure)
        *failure = IniFile::SaveFailure::None;
    // The login never gets here without a name and a password; an empty one
    // would name the section of the settings changed before login.
    if (userName.trimmed().isEmpty() || password.trimmed().isEmpty())
        return false;
    // Section names match without regard to case, so a password that is a user
    // name in another case would still name that user's section.
    if (loginUsers.contains(password, Qt::CaseInsensitive))
        return false;

    bool adopted = false;
    // A file that cannot be read whole is not a reason to stop a login: there
    // is nothing to take over from it.
    const IniFile current = IniFile::read(file);
    if (current.hasSection(userName) || !current.hasSection(password))
        return false;

    const bool written = IniFile::update(
        file,
        [&](IniFile &ini) {
            if (ini.hasSection(userName) || !ini.hasSection(password))
                return false;
            for (const auto &[key, value] : ini.entries(password)) {
                if (!ini.hasKey(userName, key)) // a repeated key: the first one counts
                    ini.setValue(userName, key, value);
            }
            ini.eraseSection(password);
            adopted = true;
            return true;
        },
        failure);
    return written && adopted;
}

const QStringList &idozitoItems()
{
    static const QStringList items{
        QStringLiteral("30 mp"),   QStringLiteral("1 perc"),  QStringLiteral("2 perc"),
        QStringLiteral("5 perc"),  QStringLiteral("10 perc"), QStringLiteral("20 perc"),
        QStringLiteral("30 perc"), QStringLiteral("1 óra"),   QStringLiteral("2 óra")};
    return items;
}

const QStringList &reszletekModItems()
{
    static const QStringList items{QStringLiteral("Lista 1."), QStringLiteral("Lista 2.")};
    return items;
}

const QStringList &datumFormatumItems()
{
    static const QStringList items{QStringLiteral("10 karakter"), QStringLiteral("11 karakter")};
    return items;
}

const QStringList &kvadransSorrendItems()
{
    static const QStringList items{QStringLiteral("Q1, Q2"), QStringLiteral("Q2, Q1")};
    return items;
}

int settingsItemIndex(const QStringList &items, const QString &text)
{
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}
