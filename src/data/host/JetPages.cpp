#include "data/host/JetPages.h"

#include "data/host/JetBytes.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <set>

namespace jet {

namespace {

// Page types and the places Jet4 and ACE keep things.
constexpr unsigned char DataPage = 0x01;
constexpr unsigned char TableDefPage = 0x02;
constexpr unsigned char UsageMapPage = 0x05;
constexpr int PageOwner = 4;       // data page: its table's definition page
constexpr int RowCountAt = 12;     // data page: number of slots
constexpr int FirstSlotAt = 14;    // data page: 2 bytes per slot
// The low 13 bits hold the offset and the two flags sit above them. A raw slot of 0x4efc is thus a
// pointer (0x4000) whose row starts at 0x0efc.
constexpr int OffsetMask = 0x1fff; // a slot's row start
constexpr int DeletedFlag = 0x8000;
constexpr int PointerFlag = 0x4000;
// This and the following positions count from the start of the definition as readTableDef joins
// it, not from the start of whichever page the bytes came from.
constexpr int TableRowsAt = 16;
constexpr int VarColumnsAt = 43;
constexpr int ColumnsAt = 45;
constexpr int RealIndexesAt = 51;
constexpr int UsageMapAt = 55;
constexpr int ColumnEntriesAt = 63;
constexpr int RealIndexEntry = 12;
constexpr int ColumnEntry = 25;
constexpr int MaxColumns = 255;
constexpr int MaxDefPages = 256;
constexpr std::uint32_t CatalogPage = 2;

[[noreturn]] void damaged(const QString &why)
{
    throw Damaged{why};
}

struct Page
{
    unsigned char bytes[PageSize];
};

// Page 0 is refused as well as pages past the end: a zero ends a definition's chain and marks an
// unused map entry, so it is no page to follow. FilePages::read does no range check of its own.
void readPage(PageSource &pages, std::uint32_t n, unsigned char *buf)
{
    if (n == 0 || n >= pages.pageCount())
        damaged(QStringLiteral("a page number (%1) lies outside the file").arg(n));
    if (!pages.read(n, buf))
        damaged(QStringLiteral("page %1 could not be read").arg(n));
}

// Slot i of a data page: its flags and the row's bytes [start, end).
struct Slot
{
    int flags = 0;
    int start = 0;
    int end = 0;
};

int slotCount(const unsigned char *page)
{
    const int n = int(u16(page + RowCountAt));
    // With 14 bytes before the slots and 2 bytes for each, a page can list at most 2041 rows.
    // Callers rely on this check before they pass a slot number to slotAt.
    if (FirstSlotAt + 2 * n > PageSize)
        damaged(QStringLiteral("a data page lists more rows than it can hold"));
    return n;
}

// Rows fill the page from its end downwards, so a row ends where the previous slot's row starts,
// and slot 0 ends at the page's end. The previous slot's offset counts even when that slot is
// deleted. The result is unchecked: call checkSlot before touching the bytes.
Slot slotAt(const unsigned char *page, int i)
{
    const int raw = int(u16(page + FirstSlotAt + 2 * i));
    Slot s;
    s.flags = raw & (DeletedFlag | PointerFlag);
    s.start = raw & OffsetMask;
    s.end = i == 0 ? PageSize : int(u16(page + FirstSlotAt + 2 * (i - 1))) & OffsetMask;
    return s;
}

// The row lies inside the page, after the slot table.
void checkSlot(const Slot &s, int count)
{
    // An empty row fails too, so a caller may read the first byte of a checked slot without
    // another test.
    if (s.start < FirstSlotAt + 2 * count || s.start >= s.end || s.end > PageSize)
        damaged(QStringLiteral("a row lies outside its page"));
}

// The owner must be the table's first definition page, which is what TableDef::page holds. This
// catches a page that was given to another table after the page map was read.
void checkDataPage(const unsigned char *page, const TableDef &table)
{
    if (page[0] != DataPage)
        damaged(QStringLiteral("a page of table %1 is not a data page").arg(table.name));
    if (u32(page + PageOwner) != table.page)
        damaged(QStringLiteral("a page of table %1 belongs to another table").arg(table.name));
}

// A name: a compressed one cut inside a character is damage; an odd byte
// after whole units is left out.
QString nameOf(const unsigned char *p, int n)
{
    bool whole = true;
    QString out = textOf(p, std::size_t(n), whole);
    if (!whole && isCompressedText(p, std::size_t(n)))
        damaged(QStringLiteral("a name ends inside a character"));
    return out;
}

std::uint64_t hashBytes(const unsigned char *p, std::size_t n, std::uint64_t seed)
{
    return std::uint64_t(qHashBits(p, n, size_t(seed)));
}

} // namespace

QString textOf(const unsigned char *p, std::size_t n, bool &whole)
{
    QString out;
    out.reserve(qsizetype(isCompressedText(p, n) ? n : n / 2));
    whole = forEachTextUnit(p, n, [&out](char16_t u) { out.append(QChar(u)); });
    return out;
}

bool hasDeletedSlots(const unsigned char *page)
{
    // Counted as far as the page goes: a count past it is the walk's to report.
    const int count = std::min(int(u16(page + RowCountAt)), (PageSize - FirstSlotAt) / 2);
    for (int i = 0; i < count; ++i)
        if (u16(page + FirstSlotAt + 2 * i) & DeletedFlag)
            return true;
    return false;
}

FilePages::FilePages(const ReadOnlyFile &file, std::int64_t size)
    : m_file(file), m_pages(std::uint32_t(size / PageSize))
{
}

bool FilePages::read(std::uint32_t page, unsigned char *buf)
{
    // readAt reads on until it has them all, or the file ends.
    return m_file.readAt(qint64(page) * PageSize, buf, PageSize) == PageSize;
}

bool FilePages::readRun(std::uint32_t first, std::uint32_t count, unsigned char *buf)
{
    if (std::uint64_t(first) + count > m_pages)
        return false;
    const qint64 want = qint64(count) * PageSize;
    return m_file.readAt(qint64(first) * PageSize, buf, want) == want;
}

bool PageSource::readRun(std::uint32_t first, std::uint32_t count, unsigned char *buf)
{
    for (std::uint32_t i = 0; i < count; ++i)
        if (!read(first + i, buf + std::size_t(i) * PageSize))
            return false;
    return true;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> pageRuns(std::vector<std::uint32_t> pages,
                                                              std::uint32_t maxRun)
{
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
    for (const std::uint32_t n : pages)
        if (!out.empty() && out.back().first + out.back().second == n && out.back().second < maxRun)
            ++out.back().second;
        else
            out.emplace_back(n, 1);
    return out;
}

MemoryPages::MemoryPages(const unsigned char *data, std::size_t size)
    : m_data(data), m_pages(std::uint32_t(size / PageSize))
{
}

bool MemoryPages::read(std::uint32_t page, unsigned char *buf)
{
    if (page >= m_pages)
        return false;
    std::memcpy(buf, m_data + std::size_t(page) * PageSize, PageSize);
    return true;
}

CachedPages::CachedPages(PageSource &source, std::uint32_t capacity)
    : m_source(source),
      m_bytes(std::make_unique_for_overwrite<unsigned char[]>(std::size_t(capacity) * PageSize)),
      m_held(capacity, 0)
{
}

bool CachedPages::read(std::uint32_t page, unsigned char *buf)
{
    const std::size_t slot = page % m_held.size();
    unsigned char *held = m_bytes.get() + slot * PageSize;
    if (m_held[slot] != page || page == 0) {
        m_held[slot] = 0;
        if (!m_source.read(page, held))
            return false;
        m_held[slot] = page;
    }
    std::memcpy(buf, held, PageSize);
    return true;
}

std::uint64_t pageHash(const unsigned char *page)
{
    // The seed is fixed so that hashes from two reads can be compared. MdbHost takes a page with
    // an equal hash as unchanged and keeps its rows.
    return hashBytes(page, PageSize, 0x9e3779b97f4a7c15ull);
}

TableDef readTableDef(PageSource &pages, std::uint32_t first)
{
    // The definition continues on the pages its first page chains to; each
    // continuation's bytes follow its 8-byte header.
    std::vector<unsigned char> def;
    std::set<std::uint32_t> seen;
    Page page;
    for (std::uint32_t n = first; n != 0;) {
        if (!seen.insert(n).second || seen.size() > MaxDefPages)
            damaged(QStringLiteral("a table definition chains in a circle"));
        readPage(pages, n, page.bytes);
        if (page.bytes[0] != TableDefPage)
            damaged(QStringLiteral("page %1 is not a table definition").arg(n));
        def.insert(def.end(), page.bytes + (def.empty() ? 0 : 8), page.bytes + PageSize);
        n = u32(page.bytes + 4);
    }
    auto need = [&def](std::size_t end) {
        if (end > def.size())
            damaged(QStringLiteral("a table definition is cut short"));
    };
    TableDef t;
    t.page = first;
    need(ColumnEntriesAt);
    t.rowCount = u32(&def[TableRowsAt]);
    t.varColumns = int(u16(&def[VarColumnsAt]));
    const int columns = int(u16(&def[ColumnsAt]));
    const std::uint32_t realIndexes = u32(&def[RealIndexesAt]);
    t.usageMap = rowPointer(&def[UsageMapAt]);
    // The variable-column count is the most the table ever had: deleted
    // columns stay counted until the file is compacted.
    if (columns > MaxColumns || t.varColumns > MaxColumns || realIndexes > 1000)
        damaged(QStringLiteral("a table definition has impossible counts"));
    std::size_t at = ColumnEntriesAt + std::size_t(realIndexes) * RealIndexEntry;
    const std::size_t entries = at;
    need(at + std::size_t(columns) * ColumnEntry);
    t.columns.resize(std::size_t(columns));
    for (int c = 0; c < columns; ++c, at += ColumnEntry) {
        const unsigned char *e = &def[at];
        Column &col = t.columns[std::size_t(c)];
        col.type = e[0];
        col.number = int(u16(e + 5));
        col.varIndex = int(u16(e + 7));
        col.fixed = (e[15] & 0x01) != 0;
        col.calculated = (e[16] & 0xc0) != 0;
        col.precision = e[11];
        col.scale = e[12];
        col.fixedOffset = int(u16(e + 21));
        col.size = int(u16(e + 23));
        if (col.number >= 2048 || (!col.fixed && col.varIndex > MaxColumns) ||
            (col.fixed && col.fixedOffset + col.size > PageSize))
            damaged(QStringLiteral("a column of a table definition is out of range"));
    }
    for (int c = 0; c < columns; ++c) {
        need(at + 2);
        const std::size_t len = u16(&def[at]);
        need(at + 2 + len);
        t.columns[std::size_t(c)].name = nameOf(&def[at + 2], int(len));
        at += 2 + len;
    }
    // The counts and columns, without the row count and numbering that every
    // insert changes.
    t.layoutHash = hashBytes(&def[VarColumnsAt], 4, 1) ^ hashBytes(&def[entries], at - entries, 2);
    return t;
}

std::vector<std::uint32_t> dataPages(PageSource &pages, const TableDef &table)
{
    Page page;
    readPage(pages, table.usageMap.page, page.bytes);
    if (page.bytes[0] != DataPage)
        damaged(QStringLiteral("the page map of table %1 is not on a data page").arg(table.name));
    const int count = slotCount(page.bytes);
    const int row = table.usageMap.row;
    if (row >= count)
        damaged(QStringLiteral("the page map of table %1 names a row its page lacks").arg(table.name));
    const Slot s = slotAt(page.bytes, row);
    checkSlot(s, count);
    if (s.flags != 0)
        damaged(QStringLiteral("the page map of table %1 is deleted").arg(table.name));
    const std::vector<unsigned char> map(page.bytes + s.start, page.bytes + s.end);

    std::vector<std::uint32_t> out;
    const std::uint32_t total = pages.pageCount();
    auto add = [&out, total, &table](std::uint64_t n) {
        if (n == 0 || n >= total)
            damaged(QStringLiteral("the page map of table %1 names a page outside the file").arg(table.name));
        out.push_back(std::uint32_t(n));
    };
    if (map[0] == 0) {
        // Inline: a first page number and a bitmap from it.
        if (map.size() < 5)
            damaged(QStringLiteral("the page map of table %1 is cut short").arg(table.name));
        const std::uint64_t base = u32(&map[1]);
        for (std::size_t i = 5; i < map.size(); ++i)
            for (int b = 0; b < 8; ++b)
                if (map[i] & (1 << b))
                    add(base + (i - 5) * 8 + std::uint64_t(b));
    } else if (map[0] == 1) {
        // Reference: pages of bitmaps, each for (PageSize - 4) * 8 pages.
        constexpr std::uint64_t PerMapPage = (PageSize - 4) * 8;
        Page bits;
        for (std::size_t j = 0; 1 + 4 * j + 4 <= map.size(); ++j) {
            const std::uint32_t mp = u32(&map[1 + 4 * j]);
            if (mp == 0)
                continue;
            readPage(pages, mp, bits.bytes);
            if (bits.bytes[0] != UsageMapPage)
                damaged(
                    QStringLiteral("the page map of table %1 names a page that is no map").arg(table.name));
            for (std::size_t i = 4; i < PageSize; ++i)
                for (int b = 0; b < 8 && bits.bytes[i]; ++b)
                    if (bits.bytes[i] & (1 << b))
                        add(j * PerMapPage + (i - 4) * 8 + std::uint64_t(b));
        }
    } else {
        damaged(QStringLiteral("the page map of table %1 is of an unknown kind").arg(table.name));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void crackRow(const TableDef &table, const unsigned char *row, int length, std::vector<Field> &fields)
{
    auto bad = [&table]() {
        damaged(QStringLiteral("a row of table %1 could not be decoded").arg(table.name));
    };
    if (fields.size() != table.columns.size())
        fields.assign(table.columns.size(), Field{});
    if (length < 3)
        bad();
    const int rowColumns = int(u16(row));
    const int maskSize = (rowColumns + 7) / 8;
    if (2 + maskSize > length)
        bad();
    const unsigned char *mask = row + length - maskSize;
    int dataEnd = length - maskSize;
    int varCount = 0;
    const unsigned char *offsets = nullptr; // offsets[-2 * i] is variable column i's start
    if (table.varColumns > 0) {
        if (dataEnd - 2 < 2)
            bad();
        varCount = int(u16(row + dataEnd - 2));
        offsets = row + dataEnd - 4;
        dataEnd -= 2 + 2 * (varCount + 1);
        if (varCount > rowColumns || dataEnd < 2)
            bad();
    }
    const bool all = table.wanted.empty();
    const std::size_t count = all ? table.columns.size() : table.wanted.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t c = all ? i : table.wanted[i];
        const Column &col = table.columns[c];
        Field &f = fields[c];
        f = Field{};
        if (col.number >= rowColumns)
            continue; // added after the row was written
        f.isNull = !(mask[col.number / 8] & (1 << (col.number % 8)));
        if (f.isNull || (col.type == Bool && !col.calculated))
            continue;
        int start = 0, end = 0;
        if (col.fixed) {
            start = 2 + col.fixedOffset;
            end = start + col.size;
        } else if (col.varIndex < varCount) {
            start = int(u16(offsets - 2 * col.varIndex));
            end = int(u16(offsets - 2 * (col.varIndex + 1)));
        } else {
            f.isNull = true;
            continue;
        }
        if (start < 2 || start > end || end > dataEnd)
            bad();
        f.data = row + start;
        f.size = end - start;
    }
}

void walkPage(PageSource &pages, const TableDef &table, std::uint32_t pageNo, const unsigned char *page,
              std::vector<Field> &fields, const RowSink &sink)
{
    checkDataPage(page, table);
    const int count = slotCount(page);
    Page target;
    for (int i = 0; i < count; ++i) {
        const Slot s = slotAt(page, i);
        // Deleted, or a moved row's data: met through its pointer, if at all.
        if (s.flags & DeletedFlag)
            continue;
        checkSlot(s, count);
        RowPlace place{pageNo, i, pageNo, i};
        if (s.flags == 0) {
            crackRow(table, page + s.start, s.end - s.start, fields);
            sink(place, fields);
            continue;
        }
        // A forwarding pointer: the row's number and page where it now lives.
        if (s.end - s.start < 4)
            damaged(QStringLiteral("a moved row of table %1 has a short pointer").arg(table.name));
        const unsigned char *p = page + s.start;
        const RowPointer to = rowPointer(p);
        place.dataSlot = to.row;
        place.dataPage = to.page;
        const unsigned char *there = page;
        if (place.dataPage != pageNo) {
            readPage(pages, place.dataPage, target.bytes);
            checkDataPage(target.bytes, table);
            there = target.bytes;
        }
        const int thereCount = slotCount(there);
        if (place.dataSlot >= thereCount)
            damaged(QStringLiteral("a moved row of table %1 points to a missing row").arg(table.name));
        const Slot d = slotAt(there, place.dataSlot);
        if (d.flags != DeletedFlag)
            damaged(QStringLiteral("a moved row of table %1 points to a row that is no moved row")
                        .arg(table.name));
        checkSlot(d, thereCount);
        crackRow(table, there + d.start, d.end - d.start, fields);
        sink(place, fields);
    }
}

std::vector<CatalogTable> readCatalogTables(PageSource &pages, bool withProperties)
{
    TableDef catalog = readTableDef(pages, CatalogPage);
    catalog.name = QStringLiteral("MSysObjects");
    int id = -1, name = -1, type = -1, flags = -1, properties = -1;
    for (std::size_t c = 0; c < catalog.columns.size(); ++c) {
        const Column &col = catalog.columns[c];
        if (col.name == QLatin1String("Id") && col.type == Long && col.fixed && col.size >= 4)
            id = int(c);
        else if (col.name == QLatin1String("Name") && col.type == Text && !col.fixed)
            name = int(c);
        else if (col.name == QLatin1String("Type") && col.type == Int && col.fixed && col.size >= 2)
            type = int(c);
        else if (col.name == QLatin1String("Flags") && col.type == Long && col.fixed && col.size >= 4)
            flags = int(c);
        else if (col.name == QLatin1String("LvProp") && col.type == Ole && !col.fixed)
            properties = int(c);
    }
    if (id < 0 || name < 0 || type < 0)
        damaged(QStringLiteral("the list of tables lacks its columns"));
    std::vector<CatalogTable> out;
    std::vector<Field> fields;
    Page page;
    for (const std::uint32_t n : dataPages(pages, catalog)) {
        readPage(pages, n, page.bytes);
        walkPage(pages, catalog, n, page.bytes, fields, [&](const RowPlace &, const std::vector<Field> &f) {
            const Field &ty = f[std::size_t(type)];
            // 1: a table of this file (not a linked one, query or form)
            if (ty.isNull || u16(ty.data) != 1 || f[std::size_t(id)].isNull || f[std::size_t(name)].isNull)
                return;
            CatalogTable t;
            t.page = u32(f[std::size_t(id)].data) & 0x00ffffff;
            t.name = nameOf(f[std::size_t(name)].data, f[std::size_t(name)].size);
            // Access's own tables, and those it hides as its own.
            if (flags >= 0 && !f[std::size_t(flags)].isNull)
                t.system = (u32(f[std::size_t(flags)].data) & 0x80000002u) != 0;
            if (withProperties && properties >= 0)
                t.properties = longValue(pages, catalog, f[std::size_t(properties)]);
            out.push_back(t);
        });
    }
    return out;
}

std::vector<std::pair<QString, std::uint32_t>> readCatalog(PageSource &pages)
{
    std::vector<std::pair<QString, std::uint32_t>> out;
    for (const CatalogTable &t : readCatalogTables(pages))
        out.emplace_back(t.name.toLower(), t.page);
    return out;
}

std::vector<unsigned char> longValue(PageSource &pages, const TableDef &table, const Field &field)
{
    auto bad = [&table](const char *why) {
        damaged(QStringLiteral("a long value of table %1 %2").arg(table.name, QLatin1String(why)));
    };
    std::vector<unsigned char> out;
    if (field.isNull || field.size == 0)
        return out;
    // 12 bytes: the length and where the value is (3 kinds in the top bits),
    // the first row holding it, and 4 bytes unused.
    constexpr int Header = 12;
    if (field.size < Header)
        bad("has a short header");
    const std::uint32_t lengthAndKind = u32(field.data);
    const std::uint32_t length = lengthAndKind & 0x3fffffff;
    const unsigned kind = lengthAndKind >> 30;
    if (kind == 2) { // in the row, after the header
        if (std::uint32_t(field.size - Header) < length)
            bad("is cut short");
        out.assign(field.data + Header, field.data + Header + length);
        return out;
    }
    if (kind == 3)
        bad("is of an unknown kind");
    // Every page of the file holds less than a page: a length beyond the
    // file's pages cannot be.
    if (std::uint64_t(length) > std::uint64_t(pages.pageCount()) * PageSize)
        bad("is longer than the file");
    out.reserve(length);
    const RowPointer first = rowPointer(field.data + 4);
    int row = first.row;
    std::uint32_t pageNo = first.page;
    std::set<std::uint32_t> seen; // (page, row) of each piece, against a circle
    Page page;
    while (out.size() < length) {
        if (!seen.insert(pageNo << 8 | std::uint32_t(row)).second)
            bad("chains in a circle");
        readPage(pages, pageNo, page.bytes);
        if (page.bytes[0] != DataPage)
            bad("is not on a data page");
        const int count = slotCount(page.bytes);
        if (row >= count)
            bad("names a row its page lacks");
        const Slot s = slotAt(page.bytes, row);
        checkSlot(s, count);
        const unsigned char *p = page.bytes + s.start;
        int n = s.end - s.start;
        if (kind == 1) { // one row on one page
            if (std::uint32_t(n) < length)
                bad("is cut short");
            out.assign(p, p + length);
            break;
        }
        // A chain: each row starts with the row and page of the next.
        if (n < 4)
            bad("has a short link");
        const RowPointer next = rowPointer(p);
        p += 4;
        n -= 4;
        const std::size_t take = std::min<std::size_t>(std::size_t(n), length - out.size());
        out.insert(out.end(), p, p + take);
        if (out.size() < length && next.page == 0)
            bad("is cut short");
        row = next.row;
        pageNo = next.page;
    }
    return out;
}

Field calculatedResult(const Field &field)
{
    // 16 bytes, the result's length, the result, 3 bytes.
    constexpr int LengthAt = 16, DataAt = 20;
    if (field.isNull || field.size < DataAt)
        return field;
    Field out = field;
    out.data = field.data + DataAt;
    out.size = int(std::min<std::uint32_t>(u32(field.data + LengthAt), std::uint32_t(field.size - DataAt)));
    return out;
}

} // namespace jet
