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
// Files of the earlier Windows program are in the Windows Hungarian code page;
// a file keeps its encoding when written back.
class IniFile
{
public:
    enum class Status {
        Missing,    // no such file: empty
        Read,       // read whole
        Unreadable, // exists but could not be opened or read: empty
        Garbled,    // binary, or lines that are no INI lines: empty
    };
    enum class Encoding { Utf8, Windows1250, Utf16Le };

    IniFile();
    ~IniFile();
    IniFile(IniFile &&other) noexcept;
    IniFile &operator=(IniFile &&other) noexcept;

    // Replaces the contents with the file at path; anything but Read leaves the
    // object empty and in UTF-8.
    Status load(const QString &path);
    // The same on the bytes of a file; false (and empty) when they are garbled.
    bool loadBytes(const QByteArray &data);
    QByteArray toBytes() const;
    // Writes beside the file and replaces it in one step: either the whole new
    // file is there afterwards or the old one is untouched.
    bool save(const QString &path) const;

    Encoding encoding() const;
    void setEncoding(Encoding encoding);

    QStringList sections() const; // file order
    bool hasSection(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;
    // The first value of key; defaultValue only when the key is missing.
    QString value(const QString &section, const QString &key,
                  const QString &defaultValue = QString()) const;
    QList<std::pair<QString, QString>> entries(const QString &section) const; // file order
    void setValue(const QString &section, const QString &key, const QString &value);
    void eraseSection(const QString &section);

    // Reads path, under its lock when the lock can be had.
    static IniFile read(const QString &path, Status *status = nullptr);

    // Reads path under its lock, lets change alter it and, when change returns
    // true, writes it back in one step before the lock is released, so that
    // what another running copy wrote meanwhile is kept. False when the lock
    // could not be had, the file could not be read whole (unreadable, garbled)
    // or the write failed; the file is then as it was.
    static bool update(const QString &path, const std::function<bool(IniFile &)> &change);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
