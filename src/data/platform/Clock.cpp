/*
 * Returns the system time until a valid fixed time is stored.
 */
#include "data/platform/Clock.h"

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}
void Clock::setFixed(const QDateTime &dt)
{
    g_fixed = dt;
}
