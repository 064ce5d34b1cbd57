#pragma once

// Times every event the user-interface thread handles, for the benchmarks that
// drive real windows; nested deliveries count in the one that holds them.
// UI_BENCH_WHO set in the environment names each new longest event.

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <cstdio>

class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // The workers' threads deliver their own events through here too.
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (m_depth++ > 0) {
            const bool r = QApplication::notify(receiver, event);
            --m_depth;
            return r;
        }
        QElapsedTimer t;
        t.start();
        const bool r = QApplication::notify(receiver, event);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (ms > longest && qEnvironmentVariableIsSet("UI_BENCH_WHO"))
            std::fprintf(stderr, "  %.1f ms: %s %s event %d\n", ms, receiver->metaObject()->className(),
                         qPrintable(receiver->objectName()), int(event->type()));
        note(ms);
        --m_depth;
        return r;
    }

    void note(double ms) { longest = std::max(longest, ms); }
    double longest = 0; // ms

private:
    int m_depth = 0;
};
