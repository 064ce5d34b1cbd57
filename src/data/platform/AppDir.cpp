#include "data/platform/AppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#ifndef PONTAR_SYSCONF_DIR
#define PONTAR_SYSCONF_DIR "/etc/pontar"
#endif
#ifndef PONTAR_DATA_RELATIVE
#define PONTAR_DATA_RELATIVE "../share/pontar"
#endif

namespace {
QString g_override;
QString g_systemOverride;

QString withSlash(QString dir)
{
    // Empty stays empty: a lone slash would name the root, and firstExisting() takes an empty
    // directory as no fallback.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString firstExisting(const QString &name, const QString &fallbackDir)
{
    const QString local = AppDir::path() + name;
    if (QFileInfo::exists(local) || fallbackDir.isEmpty())
        return local;
    const QString shared = fallbackDir + name;
    // With neither file present the local path comes back, so a returned path doesn't prove that
    // the file exists.
    return QFileInfo::exists(shared) ? shared : local;
}
} // namespace

QString AppDir::path()
{
    QString dir = g_override;
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    return withSlash(dir);
}

void AppDir::setOverride(const QString &dir)
{
    g_override = dir;
}

QString AppDir::executableBaseName()
{
    const QString exe = QCoreApplication::applicationFilePath();
    QString base = QFileInfo(exe).completeBaseName();
    // Under an override the name is fixed, whatever the executable is called.
    if (!g_override.isEmpty() || base.isEmpty())
        base = QStringLiteral("pontar");
    return base;
}

QString AppDir::systemConfigPath()
{
    if (!g_systemOverride.isEmpty())
        return withSlash(g_systemOverride);
#ifdef Q_OS_WIN
    return QString();
#else
    return withSlash(QStringLiteral(PONTAR_SYSCONF_DIR));
#endif
}

void AppDir::setSystemConfigOverride(const QString &dir)
{
    g_systemOverride = dir;
}

QString AppDir::dataPath()
{
    // With the default, a program in /usr/bin/ gives /usr/share/pontar/; cleanPath() resolves the
    // ".." and drops any trailing slash, hence withSlash().
    return withSlash(QDir::cleanPath(path() + QStringLiteral(PONTAR_DATA_RELATIVE)));
}

QString AppDir::configFile(const QString &name)
{
    return firstExisting(name, systemConfigPath());
}

QString AppDir::dataFile(const QString &name)
{
    return firstExisting(name, dataPath());
}

QString AppDir::settingsPath()
{
    const QString own = path();
    // A save makes a new file beside the old one. Only trying tells whether
    // that works: on Windows the folder's access list decides, which
    // QFileInfo::isWritable does not read (C:\Dentora may be an administrator's).
    QTemporaryFile probe(own + QStringLiteral("pontar-probe-XXXXXX"));
    if (probe.open())
        return own;
    const QString user = withSlash(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    QDir().mkpath(user);
    // The first time, the groups kept beside the program so far come along.
    const QString name = executableBaseName() + QStringLiteral(".ini");
    if (!QFileInfo::exists(user + name) && QFileInfo(own + name).isFile())
        QFile::copy(own + name, user + name);
    return user;
}
