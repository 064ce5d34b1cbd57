/*
 * Tells where the program's files lie, from Qt or from one shared override that wins while it is
 * not empty.
 */
#include "AppDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString g_override;
}

QString AppDir::path()
{
    QString dir = g_override;
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

void AppDir::setOverride(const QString &dir) { g_override = dir; }

QString AppDir::executableBaseName()
{
    const QString exe = QCoreApplication::applicationFilePath();
    QString base = QFileInfo(exe).completeBaseName();
    // Under an override the name is fixed, so it does not depend on which executable runs.
    if (!g_override.isEmpty() || base.isEmpty())
        base = QStringLiteral("pontar");
    return base;
}
