#pragma once

#include <QByteArray>
#include <QString>

// The optional password of an embedded host database file. Only a salted
// PBKDF2 hash is stored in the file's pontar_dbinfo table.
namespace DbPassword {
QByteArray newSalt();
QByteArray hash(const QString &password, const QByteArray &salt);
} // namespace DbPassword
