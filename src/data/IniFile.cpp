#include "IniFile.h"

#include <QAnyStringView>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

// Texts reach the library as UTF-8 whatever the file's encoding, so it needs no
// converter; Debian's header keeps the template bodies behind SI_IMPLEMENTATION
// (the packaged library only holds its own instantiations).
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {

// Windows compares profile names without regard to case, accented letters
// included ("KOVÁCS" is "Kovács"); the library's own comparison folds ASCII only.
struct NoCaseUtf8Less
{
    bool operator()(const char *left, const char *right) const
    {
        return QAnyStringView::compare(QUtf8StringView(left), QUtf8StringView(right),
                                       Qt::CaseInsensitive)
               < 0;
    }
};

using Ini = CSimpleIniTempl<char, NoCaseUtf8Less, SI_ConvertA<char>>;

// The library files the keys above the first header and those of "[]" under
// the same empty name and writes them back without a header; the empty-named
// section is kept under this name instead. Control characters make a file
// garbled, so no name read from a file can be this.
const char EmptySectionName[] = "\x01";

const char Windows1250[] = "windows-1250";

// Files larger than this are not the program's settings.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u'\r' || u == u'\n')
        return false;
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

// The blanks the library drops around names and values (QString::trimmed()
// would take more).
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

QString withoutControls(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (isControl(c) || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return out;
}

QByteArray sectionName(const QString &section)
{
    const QString name = trimBlanks(withoutControls(section));
    return name.isEmpty() ? QByteArray(EmptySectionName) : name.toUtf8();
}

QByteArray keyName(const QString &key) { return trimBlanks(withoutControls(key)).toUtf8(); }

QString sectionText(const char *name)
{
    return qstrcmp(name, EmptySectionName) == 0 ? QString() : QString::fromUtf8(name);
}

// Every line must be one the program understands, so that writing the file
// back loses nothing; keys above the first header belong to no section.
bool prepareText(const QString &text, QString &prepared)
{
    if (std::any_of(text.begin(), text.end(), isControl))
        return false;
    QStringList lines = text.split(u'\n');
    bool inSection = false;
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const QString t = trimBlanks(line);
        if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#'))
            continue;
        if (t.startsWith(u'[')) {
            const qsizetype close = t.indexOf(u']');
            if (close < 0)
                return false;
            if (trimBlanks(t.mid(1, close - 1)).isEmpty())
                line = QLatin1Char('[') + QLatin1String(EmptySectionName) + QLatin1Char(']');
            inSection = true;
            continue;
        }
        const qsizetype eq = t.indexOf(u'=');
        if (!inSection || eq <= 0)
            return false;
    }
    prepared = lines.join(u'\n');
    return true;
}

QByteArray encodeWindows1250(const QString &text)
{
    QStringEncoder encoder(Windows1250);
    const QByteArray whole = encoder.encode(text);
    if (!encoder.hasError())
        return whole;
    // The profile functions put "?" for a character the code page lacks.
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype len = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            len = 2;
        QStringEncoder single(Windows1250); // the error flag outlives resetState()
        const QByteArray one = single.encode(QStringView(text).mid(i, len));
        out += single.hasError() ? QByteArray("?") : one;
        i += len - 1;
    }
    return out;
}

} // namespace

struct IniFile::Impl
{
    Ini ini{true, true, false};
    Encoding encoding = Encoding::Utf8;
    bool utf8Bom = false;

    Impl() { ini.SetSpaces(false); }
};

IniFile::IniFile() : d(std::make_unique<Impl>()) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile &&other) noexcept = default;
IniFile &IniFile::operator=(IniFile &&other) noexcept = default;

IniFile::Status IniFile::load(const QString &path)
{
    d = std::make_unique<Impl>();
    const QFileInfo info(path);
    if (!info.exists())
        return Status::Missing;
    if (info.isFile() && info.size() > MaxFileSize)
        return Status::Garbled;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::Unreadable;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Status::Unreadable;
    return loadBytes(data) ? Status::Read : Status::Garbled;
}

bool IniFile::loadBytes(const QByteArray &data)
{
    d = std::make_unique<Impl>();
    QString text;
    Encoding encoding = Encoding::Utf8;
    bool bom = false;
    if (data.startsWith("\xff\xfe")) {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        text = decoder.decode(QByteArrayView(data).sliced(2));
        if (decoder.hasError())
            return false;
        encoding = Encoding::Utf16Le;
    } else if (data.startsWith("\xef\xbb\xbf")) {
        const QByteArrayView body = QByteArrayView(data).sliced(3);
        if (!body.isValidUtf8())
            return false;
        text = QString::fromUtf8(body);
        bom = true;
    } else if (QByteArrayView(data).isValidUtf8()) {
        text = QString::fromUtf8(data);
    } else {
        // Not UTF-8: written by the earlier Windows program in its code page.
        // A Qt without ICU has no such codec: better unread than overwritten.
        QStringDecoder decoder(Windows1250);
        if (!decoder.isValid())
            return false;
        text = decoder.decode(data);
        if (decoder.hasError())
            return false;
        encoding = Encoding::Windows1250;
    }

    QString prepared;
    if (!prepareText(text, prepared))
        return false;
    const QByteArray utf8 = prepared.toUtf8();
    if (d->ini.LoadData(utf8.constData(), size_t(utf8.size())) < 0) {
        d = std::make_unique<Impl>();
        return false;
    }
    d->encoding = encoding;
    d->utf8Bom = bom;
    return true;
}

QByteArray IniFile::toBytes() const
{
    std::string out;
    Ini::StringWriter writer(out);
    d->ini.Save(writer, false);

    QString text = QString::fromUtf8(out.data(), qsizetype(out.size()));
    text.replace(QLatin1Char('[') + QLatin1String(EmptySectionName) + QLatin1Char(']'),
                 QLatin1String("[]"));
    text.remove(u'\r');
    while (text.contains(QLatin1String("\n\n\n")))
        text.replace(QLatin1String("\n\n\n"), QLatin1String("\n\n"));
    text.replace(u'\n', QLatin1String("\r\n"));

    switch (d->encoding) {
    case Encoding::Windows1250:
        return encodeWindows1250(text);
    case Encoding::Utf16Le: {
        QStringEncoder encoder(QStringConverter::Utf16LE);
        return QByteArray("\xff\xfe") + QByteArray(encoder.encode(text));
    }
    case Encoding::Utf8:
        break;
    }
    return d->utf8Bom ? QByteArray("\xef\xbb\xbf") + text.toUtf8() : text.toUtf8();
}

bool IniFile::save(const QString &path) const
{
    // A read-only settings file stays as it is, as with the profile functions.
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || !info.isWritable()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = toBytes();
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

IniFile::Encoding IniFile::encoding() const { return d->encoding; }

void IniFile::setEncoding(Encoding encoding)
{
    d->encoding = encoding;
    d->utf8Bom = false;
}

QStringList IniFile::sections() const
{
    Ini::TNamesDepend names;
    d->ini.GetAllSections(names);
    names.sort(Ini::Entry::LoadOrder());
    QStringList out;
    for (const Ini::Entry &e : names)
        out << sectionText(e.pItem);
    return out;
}

bool IniFile::hasSection(const QString &section) const
{
    return d->ini.GetSection(sectionName(section).constData()) != nullptr;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return d->ini.GetValue(sectionName(section).constData(), keyName(key).constData(), nullptr)
           != nullptr;
}

QString IniFile::value(const QString &section, const QString &key,
                       const QString &defaultValue) const
{
    const char *v =
        d->ini.GetValue(sectionName(section).constData(), keyName(key).constData(), nullptr);
    return v ? QString::fromUtf8(v) : defaultValue;
}

QList<std::pair<QString, QString>> IniFile::entries(const QString &section) const
{
    QList<std::pair<QString, QString>> out;
    const Ini::TKeyVal *keys = d->ini.GetSection(sectionName(section).constData());
    if (!keys)
        return out;
    std::vector<std::tuple<int, const char *, const char *>> ordered;
    for (const auto &[key, value] : *keys)
        ordered.emplace_back(key.nOrder, key.pItem, value);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &a, const auto &b) { return std::get<0>(a) < std::get<0>(b); });
    for (const auto &[order, key, value] : ordered)
        out.append({QString::fromUtf8(key), QString::fromUtf8(value)});
    return out;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QByteArray s = sectionName(section);
    QByteArray k = keyName(key);
    if (k.isEmpty())
        return;
    // A key keeps the spelling it has in the file.
    if (const Ini::TKeyVal *keys = d->ini.GetSection(s.constData())) {
        const auto it = keys->find(Ini::Entry(k.constData()));
        if (it != keys->end())
            k = QByteArray(it->first.pItem);
    }
    d->ini.SetValue(s.constData(), k.constData(), withoutControls(value).toUtf8().constData(),
                    nullptr, true);
}

void IniFile::eraseSection(const QString &section)
{
    d->ini.Delete(sectionName(section).constData(), nullptr);
}

IniFile IniFile::read(const QString &path, Status *status)
{
    // The lock keeps us from reading half of a file another copy is replacing
    // (on Windows the replacement is not atomic for a reader); when it cannot
    // be had (read-only folder) the file is read all the same.
    QLockFile lock(path + QLatin1String(".lock"));
    lock.tryLock(2000);
    IniFile ini;
    const Status s = ini.load(path);
    if (status)
        *status = s;
    return ini;
}

bool IniFile::update(const QString &path, const std::function<bool(IniFile &)> &change)
{
    QLockFile lock(path + QLatin1String(".lock"));
    if (!lock.tryLock(5000))
        return false;
    IniFile ini;
    const Status status = ini.load(path);
    if (status != Status::Read && status != Status::Missing)
        return false;
    if (!change(ini))
        return true;
    return ini.save(path);
}
