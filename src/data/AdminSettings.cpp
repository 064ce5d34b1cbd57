/*
 * Looks up connection, maker and update settings in one INI file, every getter going through
 * value() with its own key and built-in default, which applies when the file or key is absent.
 */
#include "AdminSettings.h"

#include "AppDir.h"

#include <QSettings>

namespace AdminSettings {

QString filePath() { return AppDir::configFile(QStringLiteral("pontar-admin.ini")); }

QString value(const QString &key, const QString &defaultValue)
{
    // Without IniFormat, Windows would take the path for a registry key.
    QSettings s(filePath(), QSettings::IniFormat);
    // A key present but empty gives an empty string, not the default.
    return s.value(key, defaultValue).toString();
}

QString databasePassword() { return value(QStringLiteral("Connection/password"), QStringLiteral("m3062x")); }
QString makerEmail() { return value(QStringLiteral("Maker/email"), QStringLiteral("iroda@meridon.example")); }
QString makerWebSite() { return value(QStringLiteral("Maker/website"), QStringLiteral("https://www.meridon.example")); }
QString productPage()
{
    return value(QStringLiteral("Maker/productpage"), QStringLiteral("https://www.meridon.example/pontar"));
}
QString updateServer() { return value(QStringLiteral("Update/server"), QStringLiteral("http://www.meridon.example")); }

int updateTimeoutMs()
{
    bool ok = false;
    // A missing key gives empty text, which fails toInt and so yields 5000, as do "0", "-1" and
    // "5s"; "2500" gives 2500.
    const int ms = value(QStringLiteral("Update/timeout"), QString()).toInt(&ok);
    // Zero or text would mean no limit at all, and a start without network must not hang.
    return ok && ms > 0 ? ms : 5000;
}

} // namespace AdminSettings
