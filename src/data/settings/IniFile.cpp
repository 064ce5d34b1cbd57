#include "data/settings/IniFile.h"

#include "data/platform/SafeWrite.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <iterator>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Windows-1250 above ASCII, by the code page's own table: Qt has no such codec
// without ICU (the Windows build has none); U+FFFD marks the five unused bytes.
constexpr char16_t Windows1250High[128] = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0xFFFD, 0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Files larger than this, or of more lines, are not the program's settings
// (a hundred groups for each of nine hundred users still fit).
constexpr qint64 MaxFileSize = 16 * 1024 * 1024;
constexpr qsizetype MaxLines = 100 * 1000;

enum class RawRead { Read, Missing, NotRegular, TooLarge, Failed };

// Reads a plain file whole, at most maxBytes of it. Anything else at path (a
// device such as /dev/zero, a pipe that would block for ever, a folder) is
// never opened for reading, and the limit holds for what is read, not for
// what the file claims to be.
RawRead readRegularFile(const QString &path, qint64 maxBytes, QByteArray &out)
{
    out.clear();
    const QByteArray name = QFile::encodeName(path);
#ifdef Q_OS_WIN
    const QFileInfo info(path);
    if (!info.exists())
        return RawRead::Missing;
    if (!info.isFile())
        return RawRead::NotRegular;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return RawRead::Failed;
    out = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return RawRead::Failed;
#else
    struct stat st
    {
    };
    if (::stat(name.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? RawRead::Missing : RawRead::Failed;
    if (!S_ISREG(st.st_mode))
        return RawRead::NotRegular;
    // Non-blocking, so that a pipe put in its place meanwhile cannot hold us.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? RawRead::Missing : RawRead::Failed;
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &st) != 0)
        return RawRead::Failed;
    if (!S_ISREG(st.st_mode))
        return RawRead::NotRegular;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return RawRead::Failed;
        }
        if (n == 0)
            break;
        out.append(buffer, qsizetype(n));
        if (out.size() > maxBytes)
            break;
    }
#endif
    if (out.size() > maxBytes) {
        out.clear();
        return RawRead::TooLarge;
    }
    return RawRead::Read;
}

int lockTimeoutMs = 5000;

bool isControl(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u'\t' || u == u'\r' || u == u'\n')
        return false;
    return u < 0x20 || (u >= 0x7f && u <= 0x9f);
}

// The blanks the profile functions drop around names and values
// (QString::trimmed() would take more).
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

QString cleanName(const QString &name)
{
    return trimBlanks(withoutControls(name));
}

bool sameName(const QString &a, const QString &b)
{
    // Windows compares profile names without regard to case, accented letters
    // included ("KOVÁCS" is "Kovács").
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Line
{
    enum Kind { Blank, Comment, Key, Other };
    QString raw; // as read, or as written for a changed value
    Kind kind = Other;
    QString key;
    QString value;
};

Line parseLine(const QString &raw)
{
    Line line;
    line.raw = raw;
    const QString t = trimBlanks(raw);
    if (t.isEmpty()) {
        line.kind = Line::Blank;
    } else if (t.startsWith(u';') || t.startsWith(u'#')) {
        line.kind = Line::Comment;
    } else {
        const qsizetype eq = t.indexOf(u'=');
        const QString key = eq > 0 ? trimBlanks(t.left(eq)) : QString();
        if (!key.isEmpty()) {
            line.kind = Line::Key;
            line.key = key;
            line.value = trimBlanks(t.mid(eq + 1));
        }
    }
    return line;
}

Line keyLine(const QString &key, const QString &value)
{
    Line line;
    line.kind = Line::Key;
    line.key = key;
    line.value = value;
    line.raw = key + u'=' + value;
    return line;
}

struct Section
{
    bool preamble = false; // the lines above the first header: no section of Windows'
    QString name;
    QString header; // the header line as read
    QList<Line> lines;
};

// A header is "[" ... "]" with anything after it kept as it was.
bool headerName(const QString &raw, QString &name)
{
    const QString t = trimBlanks(raw);
    if (!t.startsWith(u'['))
        return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return false;
    name = trimBlanks(t.mid(1, close - 1));
    return true;
}

// ---- encodings

// The number of well-formed multi-byte UTF-8 characters and of bytes that are
// no part of one.
void countUtf8(QByteArrayView data, int &wellFormed, int &stray)
{
    wellFormed = stray = 0;
    const auto byte = [&](qsizetype i) { return uchar(data[i]); };
    qsizetype i = 0;
    while (i < data.size()) {
        const uchar c = byte(i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra = 0;
        uchar low = 0x80, high = 0xbf;
        if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            if (c == 0xe0)
                low = 0xa0;
            else if (c == 0xed)
                high = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            if (c == 0xf0)
                low = 0x90;
            else if (c == 0xf4)
                high = 0x8f;
        }
        bool ok = extra > 0 && i + extra < data.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const uchar b = byte(i + k);
            ok = k == 1 ? (b >= low && b <= high) : (b >= 0x80 && b <= 0xbf);
        }
        if (ok) {
            ++wellFormed;
            i += extra + 1;
        } else {
            ++stray;
            ++i;
        }
    }
}

struct Decoded
{
    QString text;
    IniFile::Encoding encoding = IniFile::Encoding::Utf8;
    bool bom = false;
    bool clean = true;
    bool ok = true; // false: no way to decode at all
};

// A file that is valid UTF-8 is UTF-8, one without any UTF-8 character is in
// the earlier program's code page. One with both UTF-8 characters and stray
// bytes (a character typed in another editor, a damaged byte) decodes cleanly
// neither way: it is read the way most of it reads, so that "Felnőtt" stays
// "Felnőtt", and never written back, so that the encodings are not mixed.
Decoded decode(const QByteArray &data)
{
    Decoded out;
    if (data.startsWith("\xff\xfe")) {
        QStringDecoder decoder(QStringConverter::Utf16LE);
        out.text = decoder.decode(QByteArrayView(data).sliced(2));
        out.encoding = IniFile::Encoding::Utf16Le;
        out.ok = !decoder.hasError();
        return out;
    }
    QByteArrayView body(data);
    if (data.startsWith("\xef\xbb\xbf")) {
        body = body.sliced(3);
        out.bom = true;
    }
    if (body.isValidUtf8()) {
        out.text = QString::fromUtf8(body);
        return out;
    }
    int wellFormed = 0, stray = 0;
    countUtf8(body, wellFormed, stray);
    if (out.bom || wellFormed >= stray) {
        out.text = QString::fromUtf8(body);
        out.clean = false;
        return out;
    }
    bool clean = true;
    out.text.reserve(body.size());
    for (const char c : body) {
        const auto byte = uchar(c);
        const char16_t u = byte < 0x80 ? char16_t(byte) : Windows1250High[byte - 0x80];
        clean = clean && u != 0xFFFD;
        out.text += QChar(u);
    }
    out.encoding = IniFile::Encoding::Windows1250;
    out.clean = clean && wellFormed == 0;
    return out;
}

QByteArray encodeWindows1250(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            out += char(u);
            continue;
        }
        const auto *hit = std::find(std::begin(Windows1250High), std::end(Windows1250High), u);
        if (u != 0xFFFD && hit != std::end(Windows1250High)) {
            out += char(0x80 + (hit - std::begin(Windows1250High)));
            continue;
        }
        // The profile functions put "?" for a character the code page lacks.
        out += '?';
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    }
    return out;
}

// Read-only is what the permission bits say: access() lets root write any
// file, and a file the user made read-only must stay as it is all the same.
bool madeReadOnly(const QFileInfo &info)
{
    return !(info.permissions() & QFileDevice::WriteOwner) || !info.isWritable();
}

} // namespace

struct IniFile::Impl
{
    QList<Section> sections{Section{true, {}, {}, {}}};
    Encoding encoding = Encoding::Utf8;
    bool utf8Bom = false;

    template <typename F> void forSections(const QString &name, F f)
    {
        const QString n = cleanName(name);
        for (Section &s : sections) {
            if (!s.preamble && sameName(s.name, n))
                f(s);
        }
    }
    template <typename F> void forSections(const QString &name, F f) const
    {
        const QString n = cleanName(name);
        for (const Section &s : sections) {
            if (!s.preamble && sameName(s.name, n))
                f(s);
        }
    }
    const Line *findKey(const QString &section, const QString &key) const
    {
        const QString k = cleanName(key);
        const Line *found = nullptr;
        forSections(section, [&](const Section &s) {
            for (const Line &l : s.lines) {
                if (!found && l.kind == Line::Key && sameName(l.key, k))
                    found = &l;
            }
        });
        return found;
    }
};

IniFile::IniFile() : d(std::make_unique<Impl>()) {}
IniFile::~IniFile() = default;
IniFile::IniFile(IniFile &&other) noexcept = default;
IniFile &IniFile::operator=(IniFile &&other) noexcept = default;

IniFile::Status IniFile::load(const QString &path)
{
    d = std::make_unique<Impl>();
    QByteArray data;
    switch (readRegularFile(path, MaxFileSize, data)) {
    case RawRead::Missing:
        return Status::Missing;
    case RawRead::NotRegular:
    case RawRead::Failed:
        return Status::Unreadable;
    case RawRead::TooLarge:
        return Status::Garbled;
    case RawRead::Read:
        break;
    }
    Status status;
    loadBytes(data, &status);
    return status;
}

bool IniFile::loadBytes(const QByteArray &data, Status *status)
{
    d = std::make_unique<Impl>();
    const auto result = [&](Status s) {
        if (status)
            *status = s;
        return s == Status::Read;
    };
    const Decoded decoded = decode(data);
    if (!decoded.ok || std::any_of(decoded.text.begin(), decoded.text.end(), isControl))
        return result(Status::Garbled);

    // CR, LF and CRLF each end a line; one pass over the text, whatever its lines.
    const QString &text = decoded.text;
    qsizetype lineCount = 0;
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype end = begin;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        if (++lineCount > MaxLines) {
            d = std::make_unique<Impl>();
            return result(Status::Garbled);
        }
        const QString raw = text.mid(begin, end - begin);
        QString name;
        if (headerName(raw, name))
            d->sections.append(Section{false, name, raw, {}});
        else
            d->sections.last().lines.append(parseLine(raw));
        // The end of the last line is not a line of its own.
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n')
            ++end;
        begin = end + 1;
    }
    d->encoding = decoded.encoding;
    d->utf8Bom = decoded.bom;
    return result(decoded.clean ? Status::Read : Status::Undecodable);
}

QByteArray IniFile::toBytes() const
{
    QString text;
    for (const Section &s : d->sections) {
        if (!s.preamble)
            text += s.header + QLatin1String("\r\n");
        for (const Line &l : s.lines)
            text += l.raw + QLatin1String("\r\n");
    }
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

bool IniFile::save(const QString &path, SaveFailure *failure) const
{
    const auto fail = [&](SaveFailure why) {
        if (failure)
            *failure = why;
        return false;
    };
    if (failure)
        *failure = SaveFailure::None;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(SaveFailure::WriteFailed);
    if (info.exists() && madeReadOnly(info))
        return fail(SaveFailure::ReadOnly);
    // The replacement is a new file: it keeps the old one's permissions.
    if (!SafeWrite::writeBytes(path, toBytes()).isEmpty())
        return fail(SaveFailure::WriteFailed);
    return true;
}

IniFile::Encoding IniFile::encoding() const
{
    return d->encoding;
}

void IniFile::setEncoding(Encoding encoding)
{
    d->encoding = encoding;
    d->utf8Bom = false;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Section &s : d->sections) {
        if (s.preamble)
            continue;
        const bool seen =
            std::any_of(out.begin(), out.end(), [&](const QString &n) { return sameName(n, s.name); });
        if (!seen)
            out << s.name;
    }
    return out;
}

bool IniFile::hasSection(const QString &section) const
{
    bool found = false;
    d->forSections(section, [&](const Section &) { found = true; });
    return found;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return d->findKey(section, key) != nullptr;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Line *l = d->findKey(section, key);
    return l ? l->value : defaultValue;
}

QList<std::pair<QString, QString>> IniFile::entries(const QString &section) const
{
    QList<std::pair<QString, QString>> out;
    d->forSections(section, [&](const Section &s) {
        for (const Line &l : s.lines) {
            if (l.kind == Line::Key)
                out.append({l.key, l.value});
        }
    });
    return out;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString k = cleanName(key);
    if (k.isEmpty())
        return;
    const QString v = withoutControls(value);
    // A key keeps the spelling it has in the file.
    if (const Line *existing = d->findKey(section, k)) {
        Line &l = const_cast<Line &>(*existing);
        l = keyLine(l.key, v);
        return;
    }
    Section *last = nullptr;
    d->forSections(section, [&](Section &s) { last = &s; });
    if (!last) {
        // A new section goes to the end, after a blank line.
        Section &tail = d->sections.last();
        const bool fileEmpty = d->sections.size() == 1 && tail.lines.isEmpty();
        if (!fileEmpty && (tail.lines.isEmpty() || tail.lines.last().kind != Line::Blank))
            tail.lines.append(parseLine(QString()));
        const QString name = cleanName(section);
        d->sections.append(Section{false, name, u'[' + name + u']', {}});
        last = &d->sections.last();
    }
    // After the section's last line that is not blank.
    qsizetype at = last->lines.size();
    while (at > 0 && last->lines[at - 1].kind == Line::Blank)
        --at;
    last->lines.insert(at, keyLine(k, v));
}

void IniFile::eraseSection(const QString &section)
{
    const QString n = cleanName(section);
    d->sections.removeIf([&](const Section &s) { return !s.preamble && sameName(s.name, n); });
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

bool IniFile::update(const QString &path, const std::function<bool(IniFile &)> &change, SaveFailure *failure)
{
    if (failure)
        *failure = SaveFailure::None;
    const auto fail = [&](SaveFailure why) {
        if (failure)
            *failure = why;
        return false;
    };
    QLockFile lock(path + QLatin1String(".lock"));
    if (!lock.tryLock(lockTimeoutMs)) {
        return fail(lock.error() == QLockFile::LockFailedError ? SaveFailure::Locked
                                                               : SaveFailure::WriteFailed);
    }
    IniFile ini;
    const Status status = ini.load(path);
    if (status != Status::Read && status != Status::Missing)
        return fail(SaveFailure::NotUnderstood);
    if (!change(ini))
        return true;
    return ini.save(path, failure);
}

void IniFile::setLockTimeout(int ms)
{
    lockTimeoutMs = ms;
}
