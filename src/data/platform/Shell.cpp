#include "data/platform/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {
bool g_testMode = false;
QStringList g_opened;
} // namespace

void Shell::setTestMode(bool on)
{
    g_testMode = on;
}
QStringList Shell::opened()
{
    return g_opened;
}
void Shell::clearOpened()
{
    g_opened.clear();
}

void Shell::open(const QString &target)
{
    if (g_testMode) {
        g_opened.append(target);
        return;
    }
    const QUrl url = target.contains(QLatin1String("://")) ? QUrl(target) : QUrl::fromLocalFile(target);
    // A failed open (no viewer, no browser) is not reported.
    QDesktopServices::openUrl(url);
}
