#include "data/platform/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <QTemporaryFile>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace SafeWrite {

namespace {

#ifndef Q_OS_WIN
QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The rename is only durable once the folder's entry is on the disk too; a
// folder that cannot be opened or synced leaves the file replaced all the same.
void syncFolder(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
#endif

} // namespace

Replacement::Replacement(const QString &target, Mode mode) : m_target(target), m_mode(mode)
{
    // A symbolic link stays: the file it names is the one replaced.
    const QFileInfo info(target);
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        m_target = info.canonicalFilePath();
}

Replacement::~Replacement()
{
    discard();
}

QString Replacement::open()
{
    const QFileInfo info(m_target);
#ifdef Q_OS_WIN
    // The new file takes the folder's permissions, as any file made there does.
    QTemporaryFile temp(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                        QStringLiteral(".XXXXXX"));
    temp.setAutoRemove(false);
    if (!temp.open())
        return temp.errorString();
    m_temp = temp.fileName();
    temp.close();
#else
    struct stat old
    {
    };
    const bool replacing = ::stat(QFile::encodeName(m_target).constData(), &old) == 0;
    // A new file gets what the umask allows (the kernel applies it to 0666); a
    // replaced one keeps its mode (and its owner and group where we may).
    const bool keep = replacing && m_mode == Mode::KeepTarget;
    int fd = -1;
    QString why;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        const QString name = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                             QString::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    keep ? 0600 : 0666);
        if (fd >= 0)
            m_temp = name;
        else if (errno != EEXIST) {
            why = lastError();
            break;
        }
    }
    if (fd < 0)
        return why.isEmpty() ? QStringLiteral("Nem hozható létre ideiglenes fájl.") : why;
    struct stat made
    {
    };
    ::fstat(fd, &made);
    m_newMode = (keep ? old.st_mode : made.st_mode) & 07777;
    if (keep && (old.st_uid != made.st_uid || old.st_gid != made.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Only root may give the file back to its owner; the mode still limits who reads it.
    }
    ::close(fd);
#endif
    return {};
}

QString Replacement::commit()
{
    if (m_temp.isEmpty())
        return QStringLiteral("Nem hozható létre ideiglenes fájl.");
#ifdef Q_OS_WIN
    const QString temp = QDir::toNativeSeparators(m_temp);
    const QString target = QDir::toNativeSeparators(m_target);
    const auto name = [](const QString &native) { return reinterpret_cast<const wchar_t *>(native.utf16()); };
    const HANDLE file =
        CreateFileW(name(temp), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return QStringLiteral("A fájl nem nevezhető át.");
    const bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    if (!flushed)
        return QStringLiteral("A fájl nem írható ki a lemezre.");
    // One call replaces the old file: it is never gone before the new one is in place.
    if (!MoveFileExW(name(temp), name(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return QFile::exists(m_target)
                   ? QStringLiteral("A meglévő fájl nem cserélhető le (talán meg van nyitva).")
                   : QStringLiteral("A fájl nem nevezhető át.");
#else
    // A writer may have made the file anew: it is opened again by name for its mode and its sync.
    const int fd = ::open(QFile::encodeName(m_temp).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    if (::fchmod(fd, mode_t(m_newMode)) != 0 || ::fsync(fd) != 0) {
        const QString why = lastError();
        ::close(fd);
        return why;
    }
    if (::close(fd) != 0)
        return lastError();
    // rename replaces the old file in one step: a reader sees the old or the new one.
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_target).constData()) != 0)
        return lastError();
    syncFolder(m_target);
#endif
    m_committed = true;
    return {};
}

void Replacement::discard()
{
    if (!m_committed && !m_temp.isEmpty())
        QFile::remove(m_temp);
    m_temp.clear();
}

QString write(const QString &target, const std::function<QString(const QString &tempPath)> &writer, Mode mode)
{
    Replacement file(target, mode);
    QString failed = file.open();
    if (failed.isEmpty())
        failed = writer(file.tempPath());
    if (failed.isEmpty())
        failed = file.commit();
    return failed;
}

QString putBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return f.errorString();
    if (f.write(bytes) != bytes.size() || !f.flush())
        return f.errorString();
    f.close();
    if (f.error() != QFileDevice::NoError)
        return f.errorString();
    return QString();
}

QString writeBytes(const QString &target, const QByteArray &bytes, Mode mode)
{
    return write(
        target, [&bytes](const QString &temp) { return putBytes(temp, bytes); }, mode);
}

QString replace(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    const QString source = QDir::toNativeSeparators(from);
    const QString target = QDir::toNativeSeparators(to);
    if (!MoveFileExW(reinterpret_cast<const wchar_t *>(source.utf16()),
                     reinterpret_cast<const wchar_t *>(target.utf16()),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return QStringLiteral("A fájl nem nevezhető át.");
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return lastError();
    syncFolder(to);
#endif
    return {};
}

} // namespace SafeWrite
