#include "data/settings/Registry.h"

#include <QSettings>
#include <memory>

namespace {
QString &standInPath()
{
    static QString path;
    return path;
}

// The caller owns the result; destroying it writes pending changes out.
QSettings *openKey()
{
    if (!standInPath().isEmpty())
        return new QSettings(standInPath(), QSettings::IniFormat);
#ifdef Q_OS_WIN
    return new QSettings(QStringLiteral("HKEY_CURRENT_USER\\Software\\MERIDON\\Pontar"),
                         QSettings::NativeFormat);
#else
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("MERIDON"),
                         QStringLiteral("Pontar"));
#endif
}
} // namespace

QString ReadRegString(const QString &name, const QString &defaultValue)
{
    std::unique_ptr<QSettings> key(openKey());
    const QString v = key->value(name).toString();
    // Missing and empty look alike here: either is overwritten with the default, so a read can
    // write.
    if (v.isEmpty()) {
        key->setValue(name, defaultValue);
        return defaultValue;
    }
    return v;
}

void WriteRegString(const QString &name, const QString &value)
{
    // An empty value leaves the stored one unchanged.
    if (value.isEmpty())
        return;
    std::unique_ptr<QSettings> key(openKey());
    key->setValue(name, value);
}

void Registry::setStandIn(const QString &iniPath)
{
    // Applies from the next read or write.
    standInPath() = iniPath;
}

QString Registry::standIn()
{
    return standInPath();
}
