#pragma once

#include <cstddef>
#include <cstdint>

// Numbers, row places and text as Jet (Access 2000-2016) stores them: the
// one reading of these bytes for the page reader, the values' text and the
// snapshot. Inline, as they run for every field of every row.
namespace jet {

// Little-endian unsigned numbers.
inline std::uint32_t u16(const unsigned char *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

inline std::uint32_t u32(const unsigned char *p)
{
    return u16(p) | u16(p + 2) << 16;
}

inline std::uint64_t u64(const unsigned char *p)
{
    return std::uint64_t(u32(p)) | std::uint64_t(u32(p + 4)) << 32;
}

// Where a row is, in four bytes: its slot on the page (the low byte), then
// the page's number.
struct RowPointer
{
    std::uint32_t page = 0;
    int row = 0;
};

inline RowPointer rowPointer(std::uint32_t stored)
{
    return {stored >> 8, int(stored & 0xff)};
}

inline RowPointer rowPointer(const unsigned char *p)
{
    return rowPointer(u32(p));
}

// Text with Unicode compression starts with FF FE.
inline bool isCompressedText(const unsigned char *p, std::size_t n)
{
    return n >= 2 && p[0] == 0xff && p[1] == 0xfe;
}

// Jet4/ACE text: UCS-2 little endian, or "compressed": after FF FE, single
// bytes (the low half of a character below U+0100) and runs of two-byte
// units, switched by a 00 byte where a character would begin (a 00 that is a
// unit's high half is part of that unit). Hands each UTF-16 unit to
// unit(char16_t) in order; false when the text ends inside a two-byte unit,
// whose byte is then left out. What a cut means is the caller's to say.
template <typename Unit> bool forEachTextUnit(const unsigned char *p, std::size_t n, Unit &&unit)
{
    if (!isCompressedText(p, n)) {
        for (std::size_t i = 0; i + 1 < n; i += 2)
            unit(char16_t(p[i] | p[i + 1] << 8));
        return n % 2 == 0;
    }
    bool single = true;
    for (std::size_t i = 2; i < n;) {
        if (p[i] == 0) {
            single = !single;
            ++i;
        } else if (single) {
            unit(char16_t(p[i]));
            ++i;
        } else {
            if (i + 1 >= n)
                return false;
            unit(char16_t(p[i] | p[i + 1] << 8));
            i += 2;
        }
    }
    return true;
}

} // namespace jet
