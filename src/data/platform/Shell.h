#pragma once

#include <QString>
#include <QStringList>

// The operating system's "open" action for a file or a web address.
class Shell
{
public:
    // False when nothing could be started to open it (no program registered
    // for the file or the address).
    static bool open(const QString &target);

    // Test mode: nothing is opened; targets are recorded, and open() answers
    // as setOpenFails says (true by default).
    static void setTestMode(bool on);
    static void setOpenFails(bool fails);
    static QStringList opened();
    static void clearOpened();
};
