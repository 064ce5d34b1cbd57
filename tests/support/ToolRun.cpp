#include "ToolRun.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#ifdef Q_OS_WIN
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
// Under Wine a Windows process may start a Unix program (pdftotext, unzip,
// /bin/sh), but that program keeps Wine's own standard handles, and Wine
// neither waits for it nor learns how it ended. So it runs through /bin/sh,
// which puts its output and exit code into files the test waits for; the
// arguments that are Windows paths become the Unix paths of the same files.
using UnixName = char *(CDECL *)(const wchar_t *);

UnixName wineUnixName()
{
    static const auto f = reinterpret_cast<UnixName>(reinterpret_cast<void *>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    return f;
}

// One that Windows cannot find (QProcess adds ".exe" as Windows does).
bool isUnixProgram(const QString &program)
{
    if (!wineUnixName())
        return false;
    if (program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\')))
        return !QFileInfo::exists(program) && !QFileInfo::exists(program + QLatin1String(".exe"));
    return QStandardPaths::findExecutable(program).isEmpty();
}

QString unixPath(const QString &path)
{
    char *name = wineUnixName()(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()));
    if (!name)
        return path;
    const QString out = QString::fromUtf8(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return out;
}

QString quoted(QString s)
{
    return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("'\\''")) + QLatin1Char('\'');
}

ToolRun runUnix(const QString &program, const QStringList &args, const ToolOptions &options)
{
    ToolRun run;
    QTemporaryDir dir;
    if (!dir.isValid())
        return run;
    static const QRegularExpression windowsPath(QStringLiteral("^[A-Za-z]:[/\\\\]"));
    QStringList words{quoted(program)};
    for (const QString &a : args)
        words << quoted(windowsPath.match(a).hasMatch() ? unixPath(a) : a);
    QString line = QStringLiteral("(");
    if (!options.workingDirectory.isEmpty())
        line += QStringLiteral("cd %1 || exit 127; ").arg(quoted(unixPath(options.workingDirectory)));
    for (auto it = options.environment.begin(); it != options.environment.end(); ++it)
        line += QStringLiteral("export %1=%2; ").arg(it.key(), quoted(it.value()));
    const QString out = unixPath(dir.filePath(QStringLiteral("out")));
    const QString err = unixPath(dir.filePath(QStringLiteral("err")));
    const QString code = unixPath(dir.filePath(QStringLiteral("code")));
    line += QStringLiteral("exec %1) > %2 2> %3 < /dev/null; echo $? > %4.part; mv %4.part %4")
                .arg(words.join(QLatin1Char(' ')), quoted(out), quoted(err), quoted(code));
    // Detached: Wine never reports the Unix program as ended.
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line}))
        return run;
    const QString codeFile = dir.filePath(QStringLiteral("code"));
    const QDeadlineTimer deadline(options.timeoutMs);
    while (!QFile::exists(codeFile)) {
        if (deadline.hasExpired())
            return run;
        QThread::msleep(20);
    }
    auto bytes = [&dir](const char *name) {
        QFile f(dir.filePath(QLatin1String(name)));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    run.out = bytes("out");
    run.err = bytes("err");
    const int exitCode = bytes("code").trimmed().toInt();
    run.exitCode = exitCode > 128 ? -1 : exitCode; // a signal: a crash, as QProcess tells it
    return run;
}
#endif

} // namespace

std::unique_ptr<QProcess> startTool(const QString &program, const QStringList &args,
                                    const ToolOptions &options)
{
    auto process = std::make_unique<QProcess>();
    if (!options.workingDirectory.isEmpty())
        process->setWorkingDirectory(options.workingDirectory);
    if (!options.environment.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (auto it = options.environment.begin(); it != options.environment.end(); ++it)
            env.insert(it.key(), it.value());
        process->setProcessEnvironment(env);
    }
    if (options.shell.isEmpty())
        process->start(program, args);
    else
        process->start(QStringLiteral("/bin/sh"),
                       QStringList{QStringLiteral("-c"), options.shell, QStringLiteral("sh"), program} +
                           args);
    return process;
}

ToolRun finishTool(QProcess &process, int timeoutMs)
{
    ToolRun run;
    const QDeadlineTimer deadline(timeoutMs);
    bool finished = process.waitForFinished(timeoutMs);
#ifdef Q_OS_WIN
    // Under Wine a new process now and then dies before any of its code runs
    // ("failed to map the shared user data", or no start at all): no byte, no
    // exit code of its own. Such a start is made once more; a program that
    // fails so twice, or after printing anything, fails its test as before.
    const bool diedUnstarted = process.error() == QProcess::FailedToStart ||
                               (finished && process.exitStatus() == QProcess::CrashExit);
    if (wineUnixName() && diedUnstarted && process.bytesAvailable() == 0) {
        process.setReadChannel(QProcess::StandardError);
        const bool silent = process.bytesAvailable() == 0;
        process.setReadChannel(QProcess::StandardOutput);
        if (silent) {
            process.start(process.program(), process.arguments());
            finished = process.waitForFinished(int(deadline.remainingTime()));
        }
    }
#endif
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    return run;
}

ToolRun runTool(const QString &program, const QStringList &args, const ToolOptions &options)
{
#ifdef Q_OS_WIN
    if (options.shell.isEmpty() && isUnixProgram(program))
        return runUnix(program, args, options);
#endif
    const std::unique_ptr<QProcess> process = startTool(program, args, options);
    return finishTool(*process, options.timeoutMs);
}
