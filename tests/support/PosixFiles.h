#pragma once

// What the tests of file modes, pipes, device nodes and symbolic links need of
// POSIX. Windows has none of them: its tests skip those rows (saying why with
// QSKIP before any of these is called), and the stand-ins below only let them build.

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace PosixFiles {

#ifdef Q_OS_WIN
inline bool makeFifo(const QString &)
{
    return false;
}
inline bool makeNullDevice(const QString &)
{
    return false;
}
inline int setUmask(int)
{
    return 0;
}
inline int modeOf(const QString &)
{
    return -1;
}
inline bool setMode(const QString &, int)
{
    return false;
}
inline bool runningAsRoot()
{
    return false;
}
// A plain file, not following a link, as lstat sees it.
inline bool isPlainFileItself(const QString &path)
{
    return QFileInfo(path).isFile();
}
inline bool existsItself(const QString &path)
{
    return QFileInfo::exists(path);
}
#else
inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}
// A node of its own like /dev/null (1, 3); false without the right to make one.
inline bool makeNullDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}
inline int setUmask(int mask)
{
    return int(::umask(mode_t(mask)));
}
inline int modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
inline bool setMode(const QString &path, int mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}
inline bool runningAsRoot()
{
    return ::geteuid() == 0;
}
inline bool isPlainFileItself(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}
inline bool existsItself(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
#endif

// NTFS has hard links too. (From a wide string libstdc++ would convert the
// name by the "C" locale, so POSIX gets the name's own bytes.)
inline bool makeHardLink(const QString &existing, const QString &link)
{
    std::error_code ec;
#ifdef Q_OS_WIN
    std::filesystem::create_hard_link(std::filesystem::path(existing.toStdWString()),
                                      std::filesystem::path(link.toStdWString()), ec);
#else
    std::filesystem::create_hard_link(std::filesystem::path(QFile::encodeName(existing).toStdString()),
                                      std::filesystem::path(QFile::encodeName(link).toStdString()), ec);
#endif
    return !ec;
}

} // namespace PosixFiles

// Skips a row whose behaviour Windows does not have, saying which.
#ifdef Q_OS_WIN
#define SKIP_ON_WINDOWS(why) QSKIP("not on Windows: " why)
#else
#define SKIP_ON_WINDOWS(why) (void)0
#endif
