#include "app/Termination.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
bool g_terminate = false;
}

namespace Application {
void terminate()
{
    g_terminate = true;
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
}
bool terminateRequested()
{
    return g_terminate;
}
void resetTerminate()
{
    g_terminate = false;
}
} // namespace Application
