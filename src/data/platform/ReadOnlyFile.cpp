#include "data/platform/ReadOnlyFile.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN

bool ReadOnlyFile::open(const QString &path)
{
    close();
    // The wide API: the ANSI one cannot name a folder outside the code page.
    const HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t *>(path.utf16()), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    m_handle = h;
    return true;
}

void ReadOnlyFile::close()
{
    if (m_handle)
        ::CloseHandle(m_handle);
    m_handle = nullptr;
}

bool ReadOnlyFile::isOpen() const
{
    return m_handle != nullptr;
}

qint64 ReadOnlyFile::readAt(qint64 offset, void *buf, qint64 n) const
{
    if (!m_handle || offset < 0 || n < 0)
        return -1;
    s_calls.fetch_add(1, std::memory_order_relaxed);
    // An OVERLAPPED offset on a synchronous handle reads there without a shared
    // file pointer, as pread does, so threads may share the handle.
    qint64 done = 0;
    while (done < n) {
        OVERLAPPED at{};
        const quint64 pos = quint64(offset + done);
        at.Offset = DWORD(pos & 0xffffffffu);
        at.OffsetHigh = DWORD(pos >> 32);
        const DWORD want = DWORD(qMin<qint64>(n - done, 1 << 30));
        DWORD got = 0;
        if (!::ReadFile(m_handle, static_cast<char *>(buf) + done, want, &got, &at))
            return ::GetLastError() == ERROR_HANDLE_EOF ? done : -1;
        if (got == 0)
            break;
        done += got;
    }
    s_bytes.fetch_add(done, std::memory_order_relaxed);
    return done;
}

qint64 ReadOnlyFile::size() const
{
    LARGE_INTEGER s;
    if (!m_handle || !::GetFileSizeEx(m_handle, &s))
        return -1;
    return qint64(s.QuadPart);
}

qint64 ReadOnlyFile::modified() const
{
    FILETIME t;
    if (!m_handle || !::GetFileTime(m_handle, nullptr, nullptr, &t))
        return -1;
    // 100 ns ticks since 1601.
    const qint64 ticks = qint64((quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    return (ticks - 116444736000000000LL) * 100;
}

#else

bool ReadOnlyFile::open(const QString &path)
{
    close();
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    return m_fd >= 0;
}

void ReadOnlyFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool ReadOnlyFile::isOpen() const
{
    return m_fd >= 0;
}

qint64 ReadOnlyFile::readAt(qint64 offset, void *buf, qint64 n) const
{
    if (m_fd < 0 || offset < 0 || n < 0)
        return -1;
    s_calls.fetch_add(1, std::memory_order_relaxed);
    qint64 done = 0;
    while (done < n) {
        const ssize_t got =
            ::pread(m_fd, static_cast<char *>(buf) + done, size_t(n - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    s_bytes.fetch_add(done, std::memory_order_relaxed);
    return done;
}

qint64 ReadOnlyFile::size() const
{
    struct stat st
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return qint64(st.st_size);
}

qint64 ReadOnlyFile::modified() const
{
    struct stat st
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

#endif
