#pragma once

#include <QByteArray>
#include <QString>

// What page 0 of an Access file tells before the tables are read: the format and
// the database password, read from the raw bytes as Access reads them.
namespace AccessHeader {

enum class Format { Jet3, Jet4, Ace };

struct Info
{
    Format format = Format::Jet4;
    int pageSize = 4096;
    QString password; // "" when the file has none
};

// Throws DatabaseError when the bytes are not the start of an Access file.
Info parse(const QByteArray &page0, const QString &path);

// Reads page 0 of the file and checks the given password against the file's
// own, as Access does (exact, case included). Throws DatabaseError for a file
// that is not an Access file, is cut short, or has another password.
Info check(const QString &path, const QString &password);

} // namespace AccessHeader
