#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// A file replaced in one step: the new contents go to a file beside the target,
// are flushed to the disk, and that file is then moved over the target, so at
// every moment the target is the whole old file or the whole new one.
// Failures come back as a reason in Hungarian; "" is success.
namespace SafeWrite {

enum class Mode {
    KeepTarget, // a replaced file keeps its permission bits (and owner, where we may)
    New,        // the new file gets what the umask allows, as any new file does
};

// A new file beside target. Whatever writes it (by its name: a library that
// takes a file name) does so between open() and commit(); the temporary file
// is removed unless commit() succeeded.
class Replacement
{
public:
    explicit Replacement(const QString &target, Mode mode = Mode::KeepTarget);
    ~Replacement();
    Replacement(const Replacement &) = delete;
    Replacement &operator=(const Replacement &) = delete;

    // Makes the empty temporary file.
    QString open();
    QString tempPath() const { return m_temp; }
    // The file that is replaced: the target, or the file a symbolic link names.
    QString target() const { return m_target; }
    // Flushes the temporary file and moves it over the target.
    QString commit();
    // Drops the temporary file; the target stays as it was.
    void discard();

private:
    QString m_target;
    QString m_temp;
    Mode m_mode;
    unsigned m_newMode = 0; // the permission bits the new file gets (POSIX)
    bool m_committed = false;
};

// writer gets the temporary file's path and returns "" or why it failed; only
// then is the target replaced.
QString write(const QString &target, const std::function<QString(const QString &tempPath)> &writer,
              Mode mode = Mode::KeepTarget);
QString writeBytes(const QString &target, const QByteArray &bytes, Mode mode = Mode::KeepTarget);
// The writer of bytes above, for a caller that hands write() its own checks:
// bytes into the temporary file at path, "" or why not.
QString putBytes(const QString &path, const QByteArray &bytes);

// Moves the file from over to in one step (never removing to first).
QString replace(const QString &from, const QString &to);

} // namespace SafeWrite
