#pragma once

#include <QDate>
#include <QDateTime>

// Every "today" and "now" of the program comes from here; tests fix it.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }
    static void setFixed(const QDateTime &dt); // invalid = the system clock again
};
