#pragma once

// Runs a program (one of the tools, or pdftotext and the like) as a process
// and keeps what it printed and how it ended.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

class QProcess;

struct ToolRun
{
    int exitCode = -1; // -1: it did not start, crashed or ran out of time
    QByteArray out;
    QByteArray err;

    QString outText() const { return QString::fromUtf8(out); }
    QString errText() const { return QString::fromUtf8(err); }
};

struct ToolOptions
{
    QString workingDirectory;            // "": the test's own
    QHash<QString, QString> environment; // set on top of the test's own
    QString shell;                       // run as /bin/sh -c shell sh program args...
    int timeoutMs = 120000;
};

// Several runs go at once: start each, then finish each.
std::unique_ptr<QProcess> startTool(const QString &program, const QStringList &args,
                                    const ToolOptions &options = {});
ToolRun finishTool(QProcess &process, int timeoutMs = 120000);

// Under Wine a program without ".exe" (pdftotext, unzip, /bin/sh) is the
// machine's own Unix program: runTool only can run it (not startTool, nor with
// a shell line).
ToolRun runTool(const QString &program, const QStringList &args, const ToolOptions &options = {});
