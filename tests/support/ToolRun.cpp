#include "ToolRun.h"

#include <QProcess>
#include <QProcessEnvironment>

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
    if (!process.waitForFinished(timeoutMs)) {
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
    const std::unique_ptr<QProcess> process = startTool(program, args, options);
    return finishTool(*process, options.timeoutMs);
}
