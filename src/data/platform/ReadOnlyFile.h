#pragma once

#include <QString>
#include <QtGlobal>
#include <atomic>

// A file opened for reading only, by its path as the program holds it (drive
// letters, accented folder names). On Windows the other program may keep the
// file open for writing, even rename or delete it: the share modes allow all
// three, as Dentora holds its database.
class ReadOnlyFile
{
public:
    ReadOnlyFile() = default;
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;
    ~ReadOnlyFile() { close(); }

    // False when the file cannot be opened (the previous one is closed).
    bool open(const QString &path);
    void close();
    bool isOpen() const;

    // Reads n bytes at offset, fewer only where the file ends: the count read,
    // 0 at the end, -1 on an error.
    qint64 readAt(qint64 offset, void *buf, qint64 n) const;
    // The size and last write time (nanoseconds since 1970) of the open file,
    // -1 when they cannot be had.
    qint64 size() const;
    qint64 modified() const;

    // What all files of the process read: over a network share each call is
    // a round trip and each byte crosses the practice's network.
    struct Traffic
    {
        qint64 bytes = 0;
        qint64 calls = 0;
    };
    static Traffic traffic() { return {s_bytes.load(), s_calls.load()}; }

private:
    static inline std::atomic<qint64> s_bytes{0};
    static inline std::atomic<qint64> s_calls{0};

#ifdef Q_OS_WIN
    void *m_handle = nullptr;
#else
    int m_fd = -1;
#endif
};
