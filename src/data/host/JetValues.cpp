#include "data/host/JetValues.h"

#include "data/SqlText.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace jet {

namespace {

[[noreturn]] void damaged(const TableDef &table, const Column &column, const char *why)
{
    throw Damaged{QStringLiteral("a value of %1.%2 %3").arg(table.name, column.name, QLatin1String(why))};
}

// Text; a unit cut in half is U+FFFD, as a UTF-16 decoder gives it.
QString decodeText(const unsigned char *p, std::size_t n)
{
    bool whole = true;
    QString text = textOf(p, n, whole);
    if (!whole)
        text.append(QChar(0xfffd));
    return text;
}

std::string hex(const unsigned char *p, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    std::string out = "0x";
    out.reserve(2 + 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

template <typename T> std::string shortest(T v)
{
    std::array<char, 64> buf{};
    const auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return std::string(buf.data(), r.ptr);
}

// An unsigned number of up to 128 bits (big-endian 32-bit words) in
// decimal, with scale digits after the point.
std::string decimalText(std::array<std::uint32_t, 4> words, bool negative, int scale)
{
    std::string digits;
    for (;;) {
        bool zero = true;
        std::uint64_t rest = 0;
        for (std::uint32_t &w : words) {
            const std::uint64_t cur = rest << 32 | w;
            w = std::uint32_t(cur / 10);
            rest = cur % 10;
            zero = zero && w == 0;
        }
        digits.insert(digits.begin(), char('0' + rest));
        if (zero)
            break;
    }
    const bool isZero = digits == "0";
    if (scale > 0) {
        if (int(digits.size()) <= scale)
            digits.insert(0, std::size_t(scale + 1) - digits.size(), '0');
        digits.insert(digits.size() - std::size_t(scale), 1, '.');
    }
    return (negative && !isZero ? "-" : "") + digits;
}

std::string dateText(qint64 days, qint64 seconds)
{
    // Seconds past the day's end or before its start move the day.
    days += seconds / 86400;
    seconds %= 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    const QDate d = QDate(1899, 12, 30).addDays(days);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                  int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    return buf;
}

// Access's date: days since 1899-12-30, the fraction the time of day, which
// is a positive fraction even of a date before 1899 (-1.25 is 1899-12-29
// 06:00). Rounded to the second. A value beyond any date Access stores (years
// 100 to 9999, within 3 million days) is given as its number.
std::string accessDate(double v)
{
    if (!std::isfinite(v) || std::fabs(v) > 3e6)
        return shortest(v);
    const auto days = qint64(v);
    const double secondsOfDay = std::fmod(std::fabs(v), 1.0) * 86400;
    auto whole = qint64(secondsOfDay);
    if (std::round(std::fmod(secondsOfDay, 1.0) * 1000) >= 500)
        ++whole;
    return dateText(days, whole);
}

// Access 2016's Date/Time Extended: ASCII digits, days since 0001-01-01, ':',
// seconds of the day, seven digits of its fraction.
std::string extendedDate(const unsigned char *p, int n, const TableDef &table, const Column &column)
{
    if (n < 19 + 1 + 12 + 7)
        damaged(table, column, "is cut short");
    auto number = [&](int at, int digits) {
        qint64 v = 0;
        for (int i = at; i < at + digits; ++i) {
            if (p[i] < '0' || p[i] > '9')
                damaged(table, column, "is not a date");
            v = v * 10 + (p[i] - '0');
        }
        return v;
    };
    const qint64 days = number(0, 19), seconds = number(20, 12), fraction = number(32, 7);
    if (days > 3700000)
        damaged(table, column, "is not a date");
    const qint64 toBase = QDate(1, 1, 1).daysTo(QDate(1899, 12, 30));
    return dateText(days - toBase, seconds + (fraction >= 5000000 ? 1 : 0));
}

} // namespace

void applyResultTypes(TableDef &table, const std::vector<unsigned char> &properties)
{
    // "MR2\0", then blocks: length (4, itself included), kind (2). Kind 0x80
    // names the properties; kind 1 holds one column's: its name, then
    // values of length (2, itself included), DDL flag, type, name index (2),
    // data length (2), data.
    const std::size_t n = properties.size();
    if (n < 4 || std::memcmp(properties.data(), "MR2", 4) != 0)
        return;
    const unsigned char *p = properties.data();
    std::vector<QString> names;
    auto nameAt = [p](std::size_t at, std::size_t end, QString &out) {
        if (at + 2 > end || at + 2 + u16(p + at) > end)
            return std::size_t(0);
        const std::size_t len = std::size_t(u16(p + at));
        out = decodeText(p + at + 2, len);
        return 2 + len;
    };
    for (std::size_t at = 4; at + 6 <= n;) {
        const std::size_t len = std::size_t(u32(p + at));
        const unsigned kind = unsigned(u16(p + at + 4));
        if (len < 6 || at + len > n)
            return;
        const std::size_t end = at + len;
        std::size_t q = at + 6;
        if (kind == 0x80) {
            QString name;
            while (q < end) {
                const std::size_t used = nameAt(q, end, name);
                if (!used)
                    return;
                names.push_back(name);
                q += used;
            }
        } else if (kind == 1 && q + 4 <= end) {
            const std::size_t nameBlock = std::size_t(u32(p + q));
            QString column;
            if (nameBlock > 6 && !nameAt(q + 4, end, column))
                return;
            q += nameBlock;
            while (q + 8 <= end) {
                const std::size_t valueLen = std::size_t(u16(p + q));
                const std::size_t nameIndex = std::size_t(u16(p + q + 4));
                const std::size_t dataLen = std::size_t(u16(p + q + 6));
                if (valueLen < 8 || q + valueLen > end || q + 8 + dataLen > end)
                    return;
                if (nameIndex < names.size() && names[nameIndex] == QLatin1String("ResultType") &&
                    dataLen >= 1)
                    for (Column &c : table.columns)
                        if (c.calculated && c.name == column)
                            c.type = p[q + 8];
                q += valueLen;
            }
        }
        at = end;
    }
}

std::string escapedText(const QString &text)
{
    return tabField(text, TabNul::Kept).toStdString();
}

std::string valueText(PageSource &pages, const TableDef &table, const Column &column, const Field &raw)
{
    if (column.type == Complex)
        return "?complex";
    if (column.type == Bool && !column.calculated)
        return raw.isNull ? "0" : "-1"; // in the null mask: set is Yes
    if (raw.isNull)
        return "\\N";
    std::vector<unsigned char> longBytes;
    Field f = raw;
    if (column.type == Memo || column.type == Ole) {
        longBytes = longValue(pages, table, raw);
        f.data = longBytes.data();
        f.size = int(longBytes.size());
    }
    if (column.calculated) {
        f = calculatedResult(f);
        // A fixed-size result may be stored as no bytes: Null.
        if (f.size == 0 && column.type != Text && column.type != Memo && column.type != Binary &&
            column.type != Ole)
            return column.type == Bool ? "0" : "\\N";
    }
    const unsigned char *p = f.data;
    auto need = [&](int n) {
        if (f.size < n)
            damaged(table, column, "is cut short");
    };
    switch (column.type) {
    case Bool:
        return f.size > 0 && p[0] != 0 ? "-1" : "0";
    case Byte:
        need(1);
        return std::to_string(p[0]);
    case Int:
        need(2);
        return std::to_string(std::int16_t(u16(p)));
    case Long:
        need(4);
        return std::to_string(std::int32_t(u32(p)));
    case BigInt:
        need(8);
        return std::to_string(std::int64_t(u64(p)));
    case Money: {
        need(8);
        const auto v = std::int64_t(u64(p));
        const std::uint64_t mag = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
        return decimalText({0, 0, std::uint32_t(mag >> 32), std::uint32_t(mag)}, v < 0, 4);
    }
    case Float: {
        need(4);
        float v = 0;
        std::memcpy(&v, p, 4);
        return shortest(v);
    }
    case Double: {
        need(8);
        double v = 0;
        std::memcpy(&v, p, 8);
        return shortest(v);
    }
    case DateTime: {
        need(8);
        double v = 0;
        std::memcpy(&v, p, 8);
        return accessDate(v);
    }
    case ExtDateTime:
        return extendedDate(p, f.size, table, column);
    case Text:
    case Memo:
        return escapedText(decodeText(p, std::size_t(f.size)));
    case Guid: {
        need(16);
        char buf[48];
        std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(u32(p)),
                      unsigned(u16(p + 4)), unsigned(u16(p + 6)), p[8], p[9], p[10], p[11], p[12], p[13],
                      p[14], p[15]);
        return buf;
    }
    case Numeric: {
        // A sign byte and 16 bytes: four 32-bit words, each little-endian,
        // the most significant first. A calculated result carries its own
        // length and scale in front.
        int scale = column.scale, at = 1, bytes = 16;
        bool negative = false;
        if (column.calculated) {
            need(4);
            const int total = int(u16(p));
            bytes = std::min(((total > 0 ? total : f.size - 2) - 2) / 4 * 4, 16);
            scale = p[2];
            negative = p[3] != 0;
            at = 4;
        } else {
            need(1);
            negative = p[0] != 0;
        }
        if (bytes < 0 || scale > 28)
            damaged(table, column, "is not a number");
        need(at + bytes);
        // Big-endian from groups each stored little-endian, the most
        // significant first: of 4 bytes in a column, of 8 in a calculated
        // result (after 4 when the length is no multiple of 8).
        std::array<unsigned char, 16> be{};
        const unsigned char *q = p + at;
        for (int i = 0, pos = 16 - bytes; i < bytes;) {
            const int group = !column.calculated || (i == 0 && bytes % 8) ? 4 : 8;
            for (int b = 0; b < group; ++b)
                be[std::size_t(pos + i + b)] = q[i + group - 1 - b];
            i += group;
        }
        std::array<std::uint32_t, 4> words{};
        for (std::size_t w = 0; w < 4; ++w)
            words[w] = std::uint32_t(be[4 * w]) << 24 | std::uint32_t(be[4 * w + 1]) << 16 |
                       std::uint32_t(be[4 * w + 2]) << 8 | be[4 * w + 3];
        return decimalText(words, negative, scale);
    }
    default: // Binary, OLE and the types Access keeps as bytes
        return hex(p, std::size_t(f.size));
    }
}

} // namespace jet
