/*
 * Opens a target with the desktop's handler, or in test mode only records it.
 */
#include "data/platform/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
bool g_testMode = false;
bool g_openFails = false;
QStringList g_opened;
} // namespace

void Shell::setTestMode(bool on)
{
    g_testMode = on;
    // Each mode change resets this, so setOpenFails() must come after setTestMode().
    g_openFails = false;
}
void Shell::setOpenFails(bool fails)
{
    g_openFails = fails;
}
QStringList Shell::opened()
{
    return g_opened;
}
void Shell::clearOpened()
{
    g_opened.clear();
}

bool Shell::open(const QString &target)
{
    if (g_testMode) {
        g_opened.append(target);
        return !g_openFails;
    }
    // "C:/a.pdf" has no "://" and becomes a file URL.
    const QUrl url = target.contains(QLatin1String("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    return QDesktopServices::openUrl(url);
}
