#include "data/host/AccessHeader.h"

#include "access/DatabaseError.h"
#include "data/host/JetBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace AccessHeader {

namespace {

constexpr int MaskedStart = 0x18;
constexpr int PasswordOffset = 0x42;
constexpr int CreationDateOffset = 0x72;

// RC4 keystream: page 0 from 0x18 is masked with it, always with the same key.
QByteArray rc4Stream(int length)
{
    const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b}; // 0x6b39dac7, little endian
    unsigned char s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 0xff;
        std::swap(s[i], s[j]);
    }
    QByteArray out(length, '\0');
    for (int n = 0, i = 0, j = 0; n < length; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[i]) & 0xff;
        std::swap(s[i], s[j]);
        out[n] = static_cast<char>(s[(s[i] + s[j]) & 0xff]);
    }
    return out;
}

QString unrecognized(const QString &path)
{
    return QStringLiteral("Unrecognized database format '%1'.").arg(QDir::toNativeSeparators(path));
}

} // namespace

Info parse(const QByteArray &page0, const QString &path)
{
    Info info;
    static const QByteArray jet("\x00\x01\x00\x00Standard Jet DB\x00", 20);
    static const QByteArray ace("\x00\x01\x00\x00Standard ACE DB\x00", 20);
    if (page0.size() < 0x100 || !(page0.startsWith(jet) || page0.startsWith(ace)))
        throw DatabaseError(unrecognized(path));

    const auto version = static_cast<unsigned char>(page0[0x14]);
    if (version == 0)
        info.format = Format::Jet3;
    else if (version == 1)
        info.format = Format::Jet4;
    else
        info.format = Format::Ace;
    info.pageSize = info.format == Format::Jet3 ? 2048 : 4096;

    const int masked = info.format == Format::Jet3 ? 126 : 128;
    QByteArray header = page0.left(MaskedStart + masked);
    const QByteArray stream = rc4Stream(masked);
    for (int i = 0; i < masked; ++i)
        header[MaskedStart + i] = static_cast<char>(header[MaskedStart + i] ^ stream[i]);

    if (info.format == Format::Jet3) {
        QByteArray pw = header.mid(PasswordOffset, 20);
        const int end = pw.indexOf('\0');
        info.password = QString::fromLatin1(end < 0 ? pw : pw.left(end));
        return info;
    }

    double created = 0;
    std::memcpy(&created, header.constData() + CreationDateOffset, sizeof created);
    const auto day = static_cast<quint32>(static_cast<qint32>(created));
    const unsigned char mask[4] = {static_cast<unsigned char>(day), static_cast<unsigned char>(day >> 8),
                                   static_cast<unsigned char>(day >> 16),
                                   static_cast<unsigned char>(day >> 24)};
    QByteArray pw = header.mid(PasswordOffset, 40);
    for (int i = 0; i < pw.size(); ++i)
        pw[i] = static_cast<char>(pw[i] ^ mask[i % 4]);
    QString text;
    for (int i = 0; i + 1 < pw.size(); i += 2) {
        const char16_t unit = char16_t(jet::u16(reinterpret_cast<const unsigned char *>(pw.constData()) + i));
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    info.password = text;
    return info;
}

Info check(const QString &path, const QString &password)
{
    QFile file(path);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw DatabaseError(QStringLiteral("Database file not found: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(QStringLiteral("Cannot read the database file %1: %2")
                                .arg(QDir::toNativeSeparators(path), file.errorString()));
    const QByteArray page0 = file.read(4096);
    const Info info = parse(page0, path);
    const qint64 size = file.size();
    // Every Access file is whole pages, at least the header and the catalog's.
    if (size < 3 * info.pageSize || size % info.pageSize != 0)
        throw DatabaseError(QStringLiteral("The database '%1' is damaged or cut short (%2 bytes).")
                                .arg(QDir::toNativeSeparators(path))
                                .arg(size));
    if (info.password != password && !info.password.isEmpty())
        throw DatabaseError(QStringLiteral("Not a valid password."));
    return info;
}

} // namespace AccessHeader
