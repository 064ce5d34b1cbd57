#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

// An INI file read and written the way the Windows profile functions treat it:
// section and key names match without regard to case, values are taken as
// written (only the blanks around them are dropped), a section is erased whole.
// Every line is kept as it was read, including those the program does not
// understand (a line without "=", text after a section's "]"); only what is
// changed is written anew. CR, LF and CRLF all end a line; a written file has
// CRLF. Files of the earlier Windows program are in the Windows Hungarian code
// page; a file keeps its encoding when written back.
class IniFile
{
public:
    enum class Status {
        Missing,     // no such file: empty
        Read,        // read whole
        Unreadable,  // exists but could not be opened or read: empty
        Garbled,     // binary or control characters: empty
        Undecodable, // read, but some bytes decode neither as UTF-8 nor as the
                     // code page: shown as well as they go, never written back
    };
    enum class Encoding { Utf8, Windows1250, Utf16Le };
    // Why a save did not write the file.
    enum class SaveFailure {
        None,
        Locked,        // another running copy held the lock past the time-out
        NotUnderstood, // the file on disk could not be read whole
        ReadOnly,      // the user made the file read-only
        WriteFailed,   // the new file could not be written or put in place
    };

    IniFile();
    ~IniFile();
    IniFile(IniFile &&other) noexcept;
    IniFile &operator=(IniFile &&other) noexcept;

    // Replaces the contents with the file at path; Missing, Unreadable and
    // Garbled leave the object empty and in UTF-8.
    Status load(const QString &path);
    // The same on the bytes of a file; true when they were read whole.
    bool loadBytes(const QByteArray &data, Status *status = nullptr);
    QByteArray toBytes() const;
    // Writes beside the file and replaces it in one step: either the whole new
    // file is there afterwards or the old one is untouched. A file without
    // write permission is never replaced (whoever runs the program).
    bool save(const QString &path, SaveFailure *failure = nullptr) const;

    Encoding encoding() const;
    void setEncoding(Encoding encoding);

    QStringList sections() const; // file order, a repeated one once
    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    // The first value of key; defaultValue only when the key is missing.
    QString value(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    QList<std::pair<QString, QString>> entries(const QString &section) const; // file order
    void setValue(const QString &section, const QString &key, const QString &value);
    void eraseSection(const QString &section);

    // Reads path, under its lock when the lock can be had.
    static IniFile read(const QString &path, Status *status = nullptr);

    // Reads path under its lock, lets change alter it and, when change returns
    // true, writes it back in one step before the lock is released, so that
    // what another running copy wrote meanwhile is kept. False, with the
    // reason in failure, when the lock could not be had, the file could not be
    // read whole, it is read-only or the write failed; the file is then as it
    // was. A change that returns false writes nothing and gives true.
    static bool update(const QString &path, const std::function<bool(IniFile &)> &change,
                       SaveFailure *failure = nullptr);

    // How long update() waits for another copy's lock (tests shorten it).
    static void setLockTimeout(int ms);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
