#include "data/HostFileGuard.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace HostFileGuard {

namespace {

QMutex mutex;
QStringList databases;

struct FileId
{
    bool exists = false;
    qulonglong device = 0;
    qulonglong inode = 0;
};

// Following symbolic links, as a writer opening the name would.
FileId idOf(const QString &path)
{
    FileId id;
#ifdef Q_OS_WIN
    // The volume and the file index name a file by any of its hard links.
    const HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                                   0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        if (::GetFileInformationByHandle(h, &info)) {
            id.exists = true;
            id.device = info.dwVolumeSerialNumber;
            id.inode = qulonglong(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
        }
        ::CloseHandle(h);
    }
#else
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        id.exists = true;
        id.device = qulonglong(st.st_dev);
        id.inode = qulonglong(st.st_ino);
    }
#endif
    return id;
}

// The folder resolved, the name as given: a file that does not exist yet is
// named by the folder it would be made in.
QString resolvedName(const QString &path)
{
    // canonicalFilePath() is empty for a file that does not exist, hence the detour through the
    // folder: with /tmp/link pointing to /data, /tmp/link/new.ldb becomes /data/new.ldb.
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

// The files the database engines keep beside a database.
QStringList companions(const QString &database)
{
    const QFileInfo info(database);
    // The lock files replace the last suffix, while SQLite appends to the full name: a.b.mdb gives
    // a.b.ldb but a.b.mdb-wal.
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    return {stem + QStringLiteral(".ldb"), stem + QStringLiteral(".laccdb"),
            database + QStringLiteral("-journal"), database + QStringLiteral("-wal"),
            database + QStringLiteral("-shm")};
}

bool sameFile(const QString &a, const QString &b)
{
    const FileId ia = idOf(a);
    const FileId ib = idOf(b);
    // Device and inode together recognise hard links, which no comparison of names could; both
    // files must exist for that.
    if (ia.exists && ib.exists)
        return ia.device == ib.device && ia.inode == ib.inode;
    // Windows and Access treat names without regard to case.
    return resolvedName(a).compare(resolvedName(b), Qt::CaseInsensitive) == 0;
}

QString refusalText(const QString &path, const QString &database, bool companion)
{
    return QStringLiteral("A(z) %1 nem írható: %2, a Pontar pedig soha nem írja az adatbázist.\n"
                          "Kérjük, válasszon más fájlnevet.")
        .arg(QDir::toNativeSeparators(path),
             companion
                 ? QStringLiteral("ez a Dentora-adatbázis (%1) mellé tartozó fájl")
                       .arg(QDir::toNativeSeparators(database))
                 : QStringLiteral("ez a Dentora-adatbázis (%1)").arg(QDir::toNativeSeparators(database)));
}

} // namespace

void protect(const QString &databasePath)
{
    if (databasePath.isEmpty())
        return;
    // Made absolute now, so that a later change of the working directory does not alter which file
    // is meant.
    const QString absolute = QFileInfo(databasePath).absoluteFilePath();
    QMutexLocker lock(&mutex);
    if (!databases.contains(absolute))
        databases.append(absolute);
}

void clear()
{
    QMutexLocker lock(&mutex);
    databases.clear();
}

QString refusal(const QString &path, const QString &databasePath)
{
    if (path.isEmpty() || databasePath.isEmpty())
        return {};
    if (sameFile(path, databasePath))
        return refusalText(path, databasePath, false);
    for (const QString &companion : companions(databasePath)) {
        if (sameFile(path, companion))
            return refusalText(path, databasePath, true);
    }
    return {};
}

QString refusal(const QString &path)
{
    QStringList known;
    {
        // Held just for the copy: the comparisons below touch the file system and would otherwise
        // block protect() meanwhile.
        QMutexLocker lock(&mutex);
        known = databases;
    }
    for (const QString &database : std::as_const(known)) {
        const QString why = refusal(path, database);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

} // namespace HostFileGuard
