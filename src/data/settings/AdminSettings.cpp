#include "data/settings/AdminSettings.h"

#include "data/host/ConnectionString.h"
#include "data/platform/AppDir.h"
#include "data/settings/IniFile.h"

#include <algorithm>

namespace AdminSettings {

QString filePath()
{
    return AppDir::configFile(QStringLiteral("pontar-admin.ini"));
}

QString value(const QString &section, const QString &key, const QString &defaultValue)
{
    // Profile-file rules, as for Dentora's own INI: a value is taken as written,
    // so a password may hold "," ";" "\\" or quotes.
    return IniFile::read(filePath()).value(section, key, defaultValue);
}

QString databasePassword()
{
    return value(QStringLiteral("Connection"), QStringLiteral("password"), DefaultDatabasePassword);
}
QString connectionEngine()
{
#ifdef Q_OS_WIN
    const QString platformDefault = QStringLiteral("odbc");
#else
    const QString platformDefault = QStringLiteral("mdb");
#endif
    return value(QStringLiteral("Connection"), QStringLiteral("engine"), platformDefault).trimmed().toLower();
}
QString makerEmail()
{
    return value(QStringLiteral("Maker"), QStringLiteral("email"), QStringLiteral("iroda@meridon.example"));
}
QString makerWebSite()
{
    return value(QStringLiteral("Maker"), QStringLiteral("website"),
                 QStringLiteral("https://www.meridon.example"));
}
QString productPage()
{
    return value(QStringLiteral("Maker"), QStringLiteral("productpage"),
                 QStringLiteral("https://www.meridon.example/pontar"));
}
QString updateServer()
{
    return value(QStringLiteral("Update"), QStringLiteral("server"),
                 QStringLiteral("http://www.meridon.example"));
}

QString recallPhone()
{
    return value(QStringLiteral("Recall"), QStringLiteral("phone"), QString());
}

int updateTimeoutMs()
{
    bool ok = false;
    const int ms = value(QStringLiteral("Update"), QStringLiteral("timeout"), QString()).toInt(&ok);
    // Zero or text would mean no limit at all, and a start without network must not hang.
    if (!ok || ms <= 0)
        return 5000;
    return std::min(ms, MaxUpdateTimeoutMs);
}

} // namespace AdminSettings
