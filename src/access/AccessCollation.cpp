#include "access/AccessCollation.h"

#include <QChar>
#include <QString>
#include <cstdint>

namespace accsql {

namespace {

// Letters weigh more than every other character, so digits and punctuation
// keep their code point order and come before letters, as in binary order.
constexpr uint32_t LetterBase = 0x110000;
constexpr uint32_t OtherLetterBase = 0x200000;

// The Hungarian alphabet, one weight per letter.
enum Letter : uint32_t {
    A,
    B,
    C,
    CS,
    D,
    DZ,
    DZS,
    E,
    F,
    G,
    GY,
    H,
    I,
    J,
    K,
    L,
    LY,
    M,
    N,
    NY,
    O,
    OE,
    P,
    Q,
    R,
    S,
    SZ,
    T,
    TY,
    U,
    UE,
    V,
    W,
    X,
    Y,
    Z,
    ZS
};

constexpr Letter Latin[26] = {A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z};

char32_t fold(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// Reads code points from UTF-8, folded to lower case. A malformed byte stands
// for itself, so every input still compares consistently.
class Folded
{
public:
    explicit Folded(std::string_view s)
        : m_p(reinterpret_cast<const unsigned char *>(s.data())), m_end(m_p + s.size())
    {
    }

    char32_t next() // 0 at the end
    {
        if (m_p >= m_end)
            return 0;
        const unsigned char b = *m_p++;
        if (b < 0x80)
            return fold(b ? b : 0xFFFF);
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
        if (extra < 0 || m_end - m_p < extra)
            return 0xDC00 + b;
        char32_t c = b & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) {
            if ((m_p[i] & 0xC0) != 0x80)
                return 0xDC00 + b;
            c = (c << 6) | (m_p[i] & 0x3F);
        }
        m_p += extra;
        return fold(c);
    }

private:
    const unsigned char *m_p;
    const unsigned char *m_end;
};

void weigh(char32_t c, uint32_t &primary, uint32_t &secondary)
{
    secondary = 0;
    if (c >= 'a' && c <= 'z') {
        primary = LetterBase + Latin[c - 'a'];
        return;
    }
    switch (c) {
    case 0xE1:
        primary = LetterBase + A;
        secondary = 1;
        return; // á
    case 0xE9:
        primary = LetterBase + E;
        secondary = 1;
        return; // é
    case 0xED:
        primary = LetterBase + I;
        secondary = 1;
        return; // í
    case 0xF3:
        primary = LetterBase + O;
        secondary = 1;
        return; // ó
    case 0xF6:
        primary = LetterBase + OE;
        return; // ö
    case 0x151:
        primary = LetterBase + OE;
        secondary = 1;
        return; // ő
    case 0xFA:
        primary = LetterBase + U;
        secondary = 1;
        return; // ú
    case 0xFC:
        primary = LetterBase + UE;
        return; // ü
    case 0x171:
        primary = LetterBase + UE;
        secondary = 1;
        return; // ű
    default:
        break;
    }
    if (c < 0x80 || !QChar::isLetter(c)) {
        primary = c;
        return;
    }
    // Other accented Latin letters go with their base letter.
    const QString d = QChar::decomposition(c);
    if (!d.isEmpty() && d[0].unicode() < 0x80 && d[0].isLetter()) {
        primary = LetterBase + Latin[d[0].toLower().unicode() - 'a'];
        secondary = c;
        return;
    }
    primary = OtherLetterBase + c;
}

// The letters of a text in Hungarian alphabetical order: the digraphs cs, dz,
// dzs, gy, ly, ny, sz, ty, zs are one letter each, and their doubled short
// forms (ccs, ggy, ssz, ...) stand for two.
class Elements
{
public:
    explicit Elements(std::string_view s) : m_in(s) {}

    bool next(uint32_t &primary, uint32_t &secondary)
    {
        secondary = 0;
        if (m_pending) {
            primary = m_pending;
            m_pending = 0;
            return true;
        }
        const char32_t c = peek(0);
        if (!c)
            return false;
        const char32_t c1 = peek(1);
        auto digraph = [&](char32_t second, Letter letter) {
            if (c1 == second) {
                take(2);
                primary = LetterBase + letter;
                return true;
            }
            if (c1 == c && peek(2) == second) {
                take(3);
                primary = m_pending = LetterBase + letter;
                return true;
            }
            return false;
        };
        switch (c) {
        case 'c':
            if (digraph('s', CS))
                return true;
            break;
        case 'd':
            if (c1 == 'z') {
                const bool dzs = peek(2) == 's';
                take(dzs ? 3 : 2);
                primary = LetterBase + (dzs ? DZS : DZ);
                return true;
            }
            if (c1 == 'd' && peek(2) == 'z') {
                const bool dzs = peek(3) == 's';
                take(dzs ? 4 : 3);
                primary = m_pending = LetterBase + (dzs ? DZS : DZ);
                return true;
            }
            break;
        case 'g':
            if (digraph('y', GY))
                return true;
            break;
        case 'l':
            if (digraph('y', LY))
                return true;
            break;
        case 'n':
            if (digraph('y', NY))
                return true;
            break;
        case 's':
            if (digraph('z', SZ))
                return true;
            break;
        case 't':
            if (digraph('y', TY))
                return true;
            break;
        case 'z':
            if (digraph('s', ZS))
                return true;
            break;
        default:
            break;
        }
        take(1);
        weigh(c, primary, secondary);
        return true;
    }

private:
    char32_t peek(int k)
    {
        while (m_count <= k) {
            const char32_t c = m_in.next();
            if (!c)
                return 0;
            m_buf[m_count++] = c;
        }
        return m_buf[k];
    }

    void take(int k)
    {
        for (int i = k; i < m_count; ++i)
            m_buf[i - k] = m_buf[i];
        m_count -= k;
    }

    Folded m_in;
    char32_t m_buf[4] = {};
    int m_count = 0;
    uint32_t m_pending = 0;
};

// Digits, blanks and punctuation weigh as their code points, so texts of
// only those (dates, identity numbers, codes of digits) compare as bytes.
// NUL is left out: it weighs as U+FFFF.
bool letterFreeAscii(std::string_view s)
{
    for (const char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        const unsigned char lower = c | 0x20;
        if (c == 0 || c >= 0x80 || (lower >= 'a' && lower <= 'z'))
            return false;
    }
    return true;
}

} // namespace

int compareText(std::string_view a, std::string_view b)
{
    if (a == b)
        return 0;
    if (letterFreeAscii(a) && letterFreeAscii(b))
        return a < b ? -1 : 1;
    Elements ea(a), eb(b);
    int accents = 0;
    for (;;) {
        uint32_t pa, sa, pb, sb;
        const bool ha = ea.next(pa, sa);
        const bool hb = eb.next(pb, sb);
        if (!ha || !hb) {
            if (ha != hb)
                return ha ? 1 : -1;
            break;
        }
        if (pa != pb)
            return pa < pb ? -1 : 1;
        if (!accents && sa != sb)
            accents = sa < sb ? -1 : 1;
    }
    if (accents)
        return accents;
    // Same letters, same accents: equal unless they differ beyond case (a
    // doubled digraph written out in full, for one).
    Folded fa(a), fb(b);
    for (;;) {
        const char32_t x = fa.next(), y = fb.next();
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
}

std::string equalityKey(std::string_view s)
{
    if (letterFreeAscii(s))
        return std::string(s);
    // Each folded character as UTF-8, the stand-ins for NUL and malformed bytes
    // included; a letter-free text encodes to its own bytes, so keys of the two
    // kinds meet only where the texts are equal.
    std::string key;
    key.reserve(s.size());
    Folded f(s);
    while (const char32_t c = f.next()) {
        if (c < 0x80) {
            key += char(c);
        } else if (c < 0x800) {
            key += char(0xC0 | (c >> 6));
            key += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            key += char(0xE0 | (c >> 12));
            key += char(0x80 | ((c >> 6) & 0x3F));
            key += char(0x80 | (c & 0x3F));
        } else {
            key += char(0xF0 | (c >> 18));
            key += char(0x80 | ((c >> 12) & 0x3F));
            key += char(0x80 | ((c >> 6) & 0x3F));
            key += char(0x80 | (c & 0x3F));
        }
    }
    return key;
}

} // namespace accsql
