#include "access/AccessFunctions.h"

#include "access/AccessCollation.h"

#include "access/DatabaseError.h"
#include "access/SqliteStatement.h"

#include <QByteArray>
#include <QStringList>
#include <QtNumeric>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

namespace accsql {

// ---------------------------------------------------------------- dates

namespace dates {

namespace {

// Howard Hinnant's civil calendar algorithms (proleptic Gregorian).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

const int64_t AccessDayZero = daysFromCivil(1899, 12, 30);

bool isLeap(int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads 1 to maxDigits digits at text[i].
bool readNumber(std::string_view text, size_t &i, int maxDigits, int &value)
{
    const size_t start = i;
    value = 0;
    while (i < text.size() && isDigit(text[i]) && int(i - start) < maxDigits)
        value = value * 10 + (text[i++] - '0');
    return i > start && (i >= text.size() || !isDigit(text[i]));
}

void skipBlanks(std::string_view text, size_t &i)
{
    while (i < text.size() && text[i] == ' ')
        ++i;
}

} // namespace

int daysInMonth(int64_t y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

int64_t serialFromCivil(int64_t year, int month, int day)
{
    return daysFromCivil(year, unsigned(month), unsigned(day)) - AccessDayZero;
}

void civilFromSerial(double serial, int &year, int &month, int &day)
{
    int64_t z = int64_t(std::floor(serial)) + AccessDayZero + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = int(y + (month <= 2));
}

bool parseText(std::string_view text, double &serial)
{
    size_t i = 0;
    skipBlanks(text, i);
    int y, m, d;
    if (!readNumber(text, i, 4, y) || i >= text.size())
        return false;
    const char sep = text[i];
    if (sep != '.' && sep != '-' && sep != '/')
        return false;
    ++i;
    skipBlanks(text, i);
    if (!readNumber(text, i, 2, m) || i >= text.size() || text[i] != sep)
        return false;
    ++i;
    skipBlanks(text, i);
    if (!readNumber(text, i, 2, d))
        return false;
    if (sep == '.' && i < text.size() && text[i] == '.')
        ++i;
    skipBlanks(text, i);
    if (i != text.size() || y < 100 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return false;
    serial = double(serialFromCivil(y, m, d));
    return true;
}

bool parseLiteral(const QString &text, double &serial)
{
    const QByteArray t = text.trimmed().toLatin1();
    const std::string_view v(t.constData(), size_t(t.size()));
    if (v.find('/') == std::string_view::npos || (v.size() > 4 && v[4] == '/'))
        return parseText(v, serial);
    // m/d/yyyy
    size_t i = 0;
    int m, d, y;
    if (!readNumber(v, i, 2, m) || i >= v.size() || v[i++] != '/' || !readNumber(v, i, 2, d) ||
        i >= v.size() || v[i++] != '/' || !readNumber(v, i, 4, y) || i != v.size())
        return false;
    if (y < 100 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return false;
    serial = double(serialFromCivil(y, m, d));
    return true;
}

bool inRange(double serial)
{
    // 100-01-01 to 9999-12-31, the dates Access has.
    return serial >= -657434.0 && serial < 2958466.0;
}

bool dateSerial(double year, double month, double day, double &serial)
{
    // The caller has checked that each part is an Integer.
    int64_t y = int64_t(std::nearbyint(year));
    const int64_t m = int64_t(std::nearbyint(month));
    const int64_t d = int64_t(std::nearbyint(day));
    // Two-digit years as Access reads them.
    if (y >= 0 && y <= 29)
        y += 2000;
    else if (y >= 30 && y <= 99)
        y += 1900;
    const int64_t months = y * 12 + (m - 1);
    const int64_t ry = months >= 0 ? months / 12 : (months - 11) / 12;
    const int rm = int(months - ry * 12) + 1;
    if (ry < 100 || ry > 9999)
        return false;
    serial = double(serialFromCivil(ry, rm, 1) + (d - 1));
    int cy, cm, cd;
    civilFromSerial(serial, cy, cm, cd);
    return cy >= 100 && cy <= 9999;
}

namespace {

// Splits a pattern into runs of y, m, d and literal characters; false when a
// run is not one of yyyy, yy, mm, m, dd, d or another letter is used.
template <typename Out> bool walkPattern(const QString &pattern, Out out)
{
    for (int i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= pattern.size())
                return false;
            out(QString(pattern[i + 1]), 0);
            i += 2;
            continue;
        }
        if (lc == QLatin1Char('y') || lc == QLatin1Char('m') || lc == QLatin1Char('d')) {
            int n = 0;
            while (i + n < pattern.size() && pattern[i + n].toLower() == lc)
                ++n;
            const bool ok = lc == QLatin1Char('y') ? (n == 2 || n == 4) : n <= 2;
            if (!ok)
                return false;
            out(QString(n, lc), n);
            i += n;
            continue;
        }
        if (c.isLetter())
            return false;
        out(QString(c), 0);
        ++i;
    }
    return true;
}

} // namespace

bool isSupportedFormat(const QString &pattern)
{
    return walkPattern(pattern, [](const QString &, int) {});
}

QString format(double serial, const QString &pattern)
{
    int y, m, d;
    civilFromSerial(serial, y, m, d);
    QString out;
    walkPattern(pattern, [&](const QString &piece, int n) {
        if (n == 0) {
            out += piece;
            return;
        }
        const QChar c = piece[0];
        if (c == QLatin1Char('y'))
            out += n == 4 ? QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'))
                          : QStringLiteral("%1").arg(y % 100, 2, 10, QLatin1Char('0'));
        else
            out += QStringLiteral("%1").arg(c == QLatin1Char('m') ? m : d, n, 10, QLatin1Char('0'));
    });
    return out;
}

} // namespace dates

namespace {

enum class Interval { Unknown, Year, Quarter, Month, Day }; // "y" (day of year) adds and counts as days

// The interval letters are ASCII, so case is folded on the bytes alone.
Interval intervalOf(std::string_view t)
{
    char lower[4];
    if (t.empty() || t.size() > sizeof lower)
        return Interval::Unknown;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        lower[i] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    const std::string_view l(lower, t.size());
    if (l == "yyyy")
        return Interval::Year;
    if (l == "q")
        return Interval::Quarter;
    if (l == "m")
        return Interval::Month;
    if (l == "d" || l == "y")
        return Interval::Day;
    return Interval::Unknown;
}

} // namespace

bool isSupportedInterval(const QString &interval)
{
    const QByteArray bytes = interval.toUtf8();
    return intervalOf(std::string_view(bytes.constData(), size_t(bytes.size()))) != Interval::Unknown;
}

// ---------------------------------------------------------------- SQLite functions

namespace {

enum class Got { Null, Value, Failed };

// Access's own error texts.
const QString Overflow = QStringLiteral("Overflow");
const QString DivisionByZero = QStringLiteral("Division by zero");

// Rounds as Access does before whole-number work (half to even); false when
// the result lies outside lowest..highest (Integer or Long) or is no number.
bool wholeNumber(double d, qint64 lowest, qint64 highest, qint64 &out)
{
    const double r = std::nearbyint(d);
    if (!(r >= double(lowest) && r <= double(highest)))
        return false;
    out = qint64(r);
    return true;
}

constexpr qint64 IntegerMin = -32768, IntegerMax = 32767;
constexpr qint64 LongMin = -2147483648LL, LongMax = 2147483647LL;

std::string_view textOf(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

QString shown(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

void fail(sqlite3_context *ctx, const QString &message)
{
    const QByteArray m = message.toUtf8();
    sqlite3_result_error(ctx, m.constData(), int(m.size()));
}

void resultText(sqlite3_context *ctx, const QByteArray &text)
{
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// A number as Access turns it into text: whole numbers without decimals,
// the decimal comma of a Hungarian system otherwise.
QByteArray numberText(sqlite3_value *v)
{
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return QByteArray::number(qlonglong(sqlite3_value_int64(v)));
    const double d = sqlite3_value_double(v);
    if (d == std::floor(d) && std::abs(d) < 1e15)
        return QByteArray::number(qlonglong(d));
    QByteArray t = QByteArray::number(d, 'g', 15);
    t.replace('.', ',');
    return t;
}

QByteArray textValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return numberText(v);
    default: {
        const std::string_view t = textOf(v);
        return QByteArray(t.data(), qsizetype(t.size()));
    }
    }
}

QByteArray dateText(double serial)
{
    int y, m, d;
    dates::civilFromSerial(serial, y, m, d);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d.%02d.%02d.", y, m, d);
    return QByteArray(buf);
}

Got argDate(sqlite3_context *ctx, sqlite3_value *v, double &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return Got::Null;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        out = sqlite3_value_double(v);
        if (dates::inRange(out))
            return Got::Value;
        fail(ctx, Overflow);
        return Got::Failed;
    default: {
        const std::string_view t = textOf(v);
        if (dates::parseText(t, out))
            return Got::Value;
        fail(ctx,
             QStringLiteral("Data type mismatch: '%1' is not a valid date").arg(messageExcerpt(shown(t))));
        return Got::Failed;
    }
    }
}

struct Number
{
    bool isInt = false;
    qint64 i = 0;
    double d = 0;
};

// A text as a number: a decimal point or comma, whatever the process's
// locale (from_chars never reads it).
bool parseNumber(std::string_view t, Number &n)
{
    QByteArray s = QByteArray(t.data(), qsizetype(t.size())).trimmed();
    s.replace(',', '.');
    if (s.startsWith('+') && s.size() > 1 && s[1] != '-')
        s.remove(0, 1);
    if (s.isEmpty())
        return false;
    const char *begin = s.constData(), *end = begin + s.size();
    if (!s.contains('.') && !s.contains('e') && !s.contains('E')) {
        qint64 i = 0;
        const auto [ptr, ec] = std::from_chars(begin, end, i);
        if (ec == std::errc() && ptr == end) {
            n.isInt = true;
            n.i = i;
            n.d = double(i);
            return true;
        }
    }
    double d = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, d, std::chars_format::general);
    if (ec != std::errc() || ptr != end || !std::isfinite(d))
        return false;
    n.isInt = false;
    n.d = d;
    return true;
}

Got argNumber(sqlite3_context *ctx, sqlite3_value *v, Number &out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return Got::Null;
    case SQLITE_INTEGER:
        out.isInt = true;
        out.i = sqlite3_value_int64(v);
        out.d = double(out.i);
        return Got::Value;
    case SQLITE_FLOAT:
        out.isInt = false;
        out.d = sqlite3_value_double(v);
        return Got::Value;
    default: {
        const std::string_view t = textOf(v);
        if (parseNumber(t, out))
            return Got::Value;
        fail(ctx, QStringLiteral("Data type mismatch: '%1' is not a number").arg(messageExcerpt(shown(t))));
        return Got::Failed;
    }
    }
}

void resultNumber(sqlite3_context *ctx, const Number &n)
{
    if (n.isInt)
        sqlite3_result_int64(ctx, n.i);
    else
        sqlite3_result_double(ctx, n.d);
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

QString intervalText(sqlite3_value *v)
{
    return shown(textOf(v)).toLower();
}

// Read from the value's bytes: these functions run for every row of a care
// window, and a QString per call was a tenth of such a query.
Interval intervalKind(sqlite3_value *v)
{
    return intervalOf(textOf(v));
}

void failInterval(sqlite3_context *ctx, sqlite3_value *v)
{
    fail(ctx, QStringLiteral("Invalid procedure call: interval '%1'").arg(messageExcerpt(intervalText(v))));
}

// ---- conversions

void accCDate(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double s;
    if (argDate(ctx, argv[0], s) == Got::Value)
        sqlite3_result_double(ctx, s);
    else if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
}

void accDateValue(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    double s;
    if (argDate(ctx, argv[0], s) == Got::Value)
        sqlite3_result_double(ctx, std::floor(s));
    else if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
}

void accDateText(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        if (dates::inRange(sqlite3_value_double(argv[0])))
            resultText(ctx, dateText(sqlite3_value_double(argv[0])));
        else
            fail(ctx, Overflow);
        break;
    default:
        sqlite3_result_value(ctx, argv[0]);
    }
}

void accStr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        resultText(ctx, QByteArray(""));
    else
        resultText(ctx, textValue(argv[0]));
}

void accCStr(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        fail(ctx, QStringLiteral("Invalid use of Null"));
    else
        resultText(ctx, textValue(argv[0]));
}

void accNum(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Number n;
    switch (argNumber(ctx, argv[0], n)) {
    case Got::Null:
        sqlite3_result_null(ctx);
        break;
    case Got::Value:
        resultNumber(ctx, n);
        break;
    case Got::Failed:
        break;
    }
}

void accBool(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        sqlite3_result_int(ctx, sqlite3_value_double(argv[0]) != 0 ? -1 : 0);
        return;
    default:
        break;
    }
    const QString t = shown(textOf(argv[0])).trimmed().toLower();
    static const QStringList yes = {QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("igaz"),
                                    QStringLiteral("igen"), QStringLiteral("on")};
    static const QStringList no = {QStringLiteral("false"), QStringLiteral("no"),  QStringLiteral("hamis"),
                                   QStringLiteral("nem"),   QStringLiteral("off"), QString()};
    Number n;
    if (yes.contains(t))
        sqlite3_result_int(ctx, -1);
    else if (no.contains(t))
        sqlite3_result_int(ctx, 0);
    else if (parseNumber(t.toStdString(), n))
        sqlite3_result_int(ctx, n.d != 0 ? -1 : 0);
    else
        fail(ctx, QStringLiteral("Data type mismatch: '%1' is not a Yes/No value").arg(messageExcerpt(t)));
}

// ---- text

void accLeft(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    Number n;
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        fail(ctx, QStringLiteral("Invalid use of Null"));
        return;
    }
    if (argNumber(ctx, argv[1], n) != Got::Value)
        return;
    qint64 count = 0;
    if (n.isInt ? (n.i > LongMax || n.i < LongMin) : !wholeNumber(n.d, LongMin, LongMax, count)) {
        fail(ctx, Overflow);
        return;
    }
    if (n.isInt)
        count = n.i;
    if (count < 0) {
        fail(ctx, QStringLiteral("Invalid procedure call: Left with a negative length"));
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QByteArray t = textValue(argv[0]);
    // Cut after count characters, not bytes.
    qsizetype i = 0;
    for (qint64 chars = 0; i < t.size() && chars < count; ++chars) {
        ++i;
        while (i < t.size() && (uchar(t[i]) & 0xC0) == 0x80)
            ++i;
    }
    resultText(ctx, t.left(i));
}

// ---- arithmetic

void resultDouble(sqlite3_context *ctx, double d)
{
    if (std::isfinite(d))
        sqlite3_result_double(ctx, d);
    else
        fail(ctx, Overflow);
}

void accAdd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        resultText(ctx, textValue(argv[0]) + textValue(argv[1]));
        return;
    }
    Number a, b;
    if (argNumber(ctx, argv[0], a) != Got::Value || argNumber(ctx, argv[1], b) != Got::Value)
        return;
    qint64 r;
    if (a.isInt && b.isInt && !qAddOverflow(a.i, b.i, &r))
        sqlite3_result_int64(ctx, r);
    else
        resultDouble(ctx, a.d + b.d);
}

bool twoNumbers(sqlite3_context *ctx, int argc, sqlite3_value **argv, Number &a, Number &b)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return false;
    }
    return argNumber(ctx, argv[0], a) == Got::Value && argNumber(ctx, argv[1], b) == Got::Value;
}

void accDiv(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Number a, b;
    if (!twoNumbers(ctx, argc, argv, a, b))
        return;
    if (b.d == 0)
        fail(ctx, DivisionByZero);
    else
        resultDouble(ctx, a.d / b.d);
}

// \ and Mod round both operands to Long first, as Access does; the result
// of a Long by a Long always fits the 64 bits it is computed in.
template <typename Op> void roundedIntegerOp(sqlite3_context *ctx, int argc, sqlite3_value **argv, Op op)
{
    Number a, b;
    if (!twoNumbers(ctx, argc, argv, a, b))
        return;
    qint64 x = 0, y = 0;
    if (!wholeNumber(a.d, LongMin, LongMax, x) || !wholeNumber(b.d, LongMin, LongMax, y))
        fail(ctx, Overflow);
    else if (y == 0)
        fail(ctx, DivisionByZero);
    else
        sqlite3_result_int64(ctx, op(x, y));
}

// Xor of whole numbers, any number of them (a chain is one call): each
// operand is written once, and Null makes the result Null.
void accXor(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    qint64 r = 0;
    for (int i = 0; i < argc; ++i)
        r ^= sqlite3_value_int64(argv[i]); // converted as SQLite's & and | convert
    sqlite3_result_int64(ctx, r);
}

void accIntDiv(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    roundedIntegerOp(ctx, argc, argv, [](qint64 x, qint64 y) { return x / y; });
}

void accMod(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    roundedIntegerOp(ctx, argc, argv, [](qint64 x, qint64 y) { return x % y; });
}

void accPow(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Number a, b;
    if (!twoNumbers(ctx, argc, argv, a, b))
        return;
    const double r = std::pow(a.d, b.d);
    if (!std::isfinite(r))
        fail(ctx, QStringLiteral("Invalid procedure call: %1 ^ %2")
                      .arg(QString::number(a.d), QString::number(b.d)));
    else
        sqlite3_result_double(ctx, r);
}

// ---- dates

void accDateSerial(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    Number y, m, d;
    if (anyNull(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (argNumber(ctx, argv[0], y) != Got::Value || argNumber(ctx, argv[1], m) != Got::Value ||
        argNumber(ctx, argv[2], d) != Got::Value)
        return;
    // Its parts are Integers in Access.
    qint64 unused;
    for (const Number *part : {&y, &m, &d}) {
        if (!wholeNumber(part->d, IntegerMin, IntegerMax, unused)) {
            fail(ctx, Overflow);
            return;
        }
    }
    double s;
    if (!dates::dateSerial(y.d, m.d, d.d, s))
        fail(ctx, QStringLiteral("Invalid procedure call: DateSerial(%1, %2, %3)")
                      .arg(QString::number(y.d), QString::number(m.d), QString::number(d.d)));
    else
        sqlite3_result_double(ctx, s);
}

void datePart(sqlite3_context *ctx, sqlite3_value *v, int which)
{
    double s;
    switch (argDate(ctx, v, s)) {
    case Got::Null:
        sqlite3_result_null(ctx);
        return;
    case Got::Failed:
        return;
    case Got::Value:
        break;
    }
    int y, m, d;
    dates::civilFromSerial(s, y, m, d);
    sqlite3_result_int(ctx, which == 0 ? y : which == 1 ? m : d);
}

void accYear(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    datePart(ctx, argv[0], 0);
}
void accMonth(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    datePart(ctx, argv[0], 1);
}
void accDay(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    datePart(ctx, argv[0], 2);
}

void accDateDiff(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        fail(ctx, QStringLiteral("Invalid use of Null"));
        return;
    }
    const Interval interval = intervalKind(argv[0]);
    if (interval == Interval::Unknown) {
        failInterval(ctx, argv[0]);
        return;
    }
    double a, b;
    const Got ga = argDate(ctx, argv[1], a);
    if (ga == Got::Failed)
        return;
    const Got gb = argDate(ctx, argv[2], b);
    if (gb == Got::Failed)
        return;
    if (ga == Got::Null || gb == Got::Null) {
        sqlite3_result_null(ctx);
        return;
    }
    int y1, m1, d1, y2, m2, d2;
    dates::civilFromSerial(a, y1, m1, d1);
    dates::civilFromSerial(b, y2, m2, d2);
    qint64 r;
    if (interval == Interval::Year)
        r = y2 - y1;
    else if (interval == Interval::Quarter)
        r = (y2 * 4 + (m2 - 1) / 3) - (y1 * 4 + (m1 - 1) / 3);
    else if (interval == Interval::Month)
        r = (y2 * 12 + m2) - (y1 * 12 + m1);
    else
        r = qint64(std::floor(b)) - qint64(std::floor(a));
    sqlite3_result_int64(ctx, r);
}

void accDateAdd(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        fail(ctx, QStringLiteral("Invalid use of Null"));
        return;
    }
    const Interval interval = intervalKind(argv[0]);
    if (interval == Interval::Unknown) {
        failInterval(ctx, argv[0]);
        return;
    }
    Number n;
    if (argNumber(ctx, argv[1], n) != Got::Value)
        return;
    double s;
    switch (argDate(ctx, argv[2], s)) {
    case Got::Null:
        sqlite3_result_null(ctx);
        return;
    case Got::Failed:
        return;
    case Got::Value:
        break;
    }
    const auto outOfRange = QStringLiteral("Invalid procedure call: DateAdd out of range");
    // More than the whole calendar's span of days leads out of it in any interval.
    qint64 k = 0;
    if (!wholeNumber(n.d, -4000000, 4000000, k)) {
        fail(ctx, outOfRange);
        return;
    }
    if (interval == Interval::Day) {
        if (dates::inRange(s + double(k)))
            sqlite3_result_double(ctx, s + double(k));
        else
            fail(ctx, outOfRange);
        return;
    }
    const qint64 months = interval == Interval::Year ? k * 12 : interval == Interval::Quarter ? k * 3 : k;
    int y, m, d;
    dates::civilFromSerial(s, y, m, d);
    const qint64 total = qint64(y) * 12 + (m - 1) + months;
    const qint64 ny = total >= 0 ? total / 12 : (total - 11) / 12;
    const int nm = int(total - ny * 12) + 1;
    if (ny < 100 || ny > 9999) {
        fail(ctx, outOfRange);
        return;
    }
    // The day is kept, or cut to the month's last day.
    const double frac = s - std::floor(s);
    const int day = std::min(d, dates::daysInMonth(ny, nm));
    sqlite3_result_double(ctx, double(dates::serialFromCivil(ny, nm, day)) + frac);
}

void accFormat(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString pattern = shown(textOf(argv[1]));
    if (!dates::isSupportedFormat(pattern)) {
        fail(ctx, QStringLiteral("Unsupported format pattern '%1'").arg(messageExcerpt(pattern)));
        return;
    }
    double s;
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT) {
        // Format leaves a text that is not a date as it is.
        if (!dates::parseText(textOf(argv[0]), s)) {
            sqlite3_result_value(ctx, argv[0]);
            return;
        }
    } else {
        s = sqlite3_value_double(argv[0]);
    }
    if (!dates::inRange(s)) {
        fail(ctx, Overflow);
        return;
    }
    resultText(ctx, dates::format(s, pattern).toUtf8());
}

int collate(void *, int na, const void *a, int nb, const void *b)
{
    return compareText(std::string_view(static_cast<const char *>(a), size_t(na)),
                       std::string_view(static_cast<const char *>(b), size_t(nb)));
}

} // namespace

void registerFunctions(sqlite3 *db)
{
    struct Fn
    {
        const char *name;
        int args;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
    };
    static const Fn fns[] = {
        {"acc_cdate", 1, accCDate},       {"acc_datevalue", 1, accDateValue},
        {"acc_datetext", 1, accDateText}, {"acc_str", 1, accStr},
        {"acc_cstr", 1, accCStr},         {"acc_num", 1, accNum},
        {"acc_bool", 1, accBool},         {"acc_left", 2, accLeft},
        {"acc_add", 2, accAdd},           {"acc_div", 2, accDiv},
        {"acc_idiv", 2, accIntDiv},       {"acc_mod", 2, accMod},
        {"acc_pow", 2, accPow},           {"acc_dateserial", 3, accDateSerial},
        {"acc_year", 1, accYear},         {"acc_month", 1, accMonth},
        {"acc_day", 1, accDay},           {"acc_datediff", 3, accDateDiff},
        {"acc_dateadd", 3, accDateAdd},   {"acc_format", 2, accFormat},
        {"acc_xor", -1, accXor},
    };
    // A query run without them would fail later with a less telling error, or
    // compare texts by the wrong rules.
    for (const Fn &f : fns) {
        if (sqlite3_create_function_v2(db, f.name, f.args,
                                       SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, f.fn,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            throwSqliteError(db);
    }
    if (sqlite3_create_collation_v2(db, "access", SQLITE_UTF8, nullptr, collate, nullptr) != SQLITE_OK)
        throwSqliteError(db);
}

} // namespace accsql
