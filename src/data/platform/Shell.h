#pragma once

#include <QString>
#include <QStringList>

// The operating system's "open" action for a file or a web address.
class Shell
{
public:
    static void open(const QString &target);

    // Test mode: nothing is opened; targets are recorded.
    static void setTestMode(bool on);
    static QStringList opened();
    static void clearOpened();
};
