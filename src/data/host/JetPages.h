#pragma once

#include "data/host/JetBytes.h"
#include "data/platform/ReadOnlyFile.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The pages of an Access 2000-2016 file (Jet4, ACE) read without trusting
// them: every page number, row offset and length is checked against the page
// and the file before it is followed, so a damaged or half-written file ends
// in jet::Damaged, never outside a buffer. Only what the program reads is
// decoded: the catalog, table definitions, rows and the long values (Memo,
// OLE) they point to.
namespace jet {

// The file does not hold what its pages say (damage, or a page caught while
// Dentora wrote it).
struct Damaged
{
    QString why;
};

constexpr int PageSize = 4096;

// Where the pages come from: the file, or bytes in memory.
class PageSource
{
public:
    virtual ~PageSource() = default;
    virtual std::uint32_t pageCount() const = 0;
    // Fills buf with PageSize bytes; false when the page cannot be read.
    virtual bool read(std::uint32_t page, unsigned char *buf) = 0;
    // Fills buf with count pages from first on: over a network share one
    // call is one round trip, however many pages it brings.
    virtual bool readRun(std::uint32_t first, std::uint32_t count, unsigned char *buf);
    // The reader will want these pages (in order) soon: a source that can
    // bring neighbours in one call does so. Only a hint.
    virtual void readAhead(const std::vector<std::uint32_t> &pages) { (void)pages; }
};

// Runs of neighbouring pages in pages (sorted), each at most maxRun long.
std::vector<std::pair<std::uint32_t, std::uint32_t>> pageRuns(std::vector<std::uint32_t> pages,
                                                              std::uint32_t maxRun);

class FilePages : public PageSource
{
public:
    explicit FilePages(const ReadOnlyFile &file, std::int64_t size);
    std::uint32_t pageCount() const override { return m_pages; }
    bool read(std::uint32_t page, unsigned char *buf) override;
    bool readRun(std::uint32_t first, std::uint32_t count, unsigned char *buf) override;

private:
    const ReadOnlyFile &m_file;
    std::uint32_t m_pages;
};

class MemoryPages : public PageSource
{
public:
    MemoryPages(const unsigned char *data, std::size_t size);
    std::uint32_t pageCount() const override { return m_pages; }
    bool read(std::uint32_t page, unsigned char *buf) override;

private:
    const unsigned char *m_data;
    std::uint32_t m_pages;
};

// The last pages read from another source, kept by page number: a moved row
// is mostly on a page read a little earlier, for the row before it or as a
// page of its own. One read of a file sees each page's bytes once.
class CachedPages : public PageSource
{
public:
    explicit CachedPages(PageSource &source, std::uint32_t capacity = 1024);
    std::uint32_t pageCount() const override { return m_source.pageCount(); }
    bool read(std::uint32_t page, unsigned char *buf) override;
    void readAhead(const std::vector<std::uint32_t> &pages) override { m_source.readAhead(pages); }

private:
    PageSource &m_source;
    std::unique_ptr<unsigned char[]> m_bytes; // left as allocated: a few pages' read touches only theirs
    std::vector<std::uint32_t> m_held;        // per slot: its page, 0 for none (page 0 is never data)
};

// Column types as Access stores them.
enum Type {
    Bool = 1,
    Byte = 2,
    Int = 3,
    Long = 4,
    Money = 5,
    Float = 6,
    Double = 7,
    DateTime = 8,
    Binary = 9,
    Text = 10,
    Ole = 11,
    Memo = 12,
    Guid = 15,
    Numeric = 16,
    Complex = 18, // attachments and multi-value fields: rows of a hidden table
    BigInt = 19,
    ExtDateTime = 20
};

struct Column
{
    QString name;
    int type = 0;
    int number = 0;      // bit in a row's null mask (counts deleted columns)
    int varIndex = 0;    // entry in a row's variable offsets
    int fixedOffset = 0; // after the row's column count
    int size = 0;
    bool fixed = false;
    bool calculated = false; // the value is the stored result, wrapped
    int precision = 0;       // Numeric
    int scale = 0;
};

struct TableDef
{
    QString name; // as the catalog names it, for messages
    std::uint32_t page = 0;
    // The most variable-length columns the table ever had (deleted ones
    // count until the file is compacted): rows then carry their offsets.
    int varColumns = 0;
    // As the definition says; Access does not always keep it up to date, so
    // the rows the pages hold are the table's rows.
    std::uint32_t rowCount = 0;
    std::vector<Column> columns;
    RowPointer usageMap; // the row that maps the table's data pages
    // The definition's bytes that describe the columns: equal means rows read
    // before still crack the same way.
    std::uint64_t layoutHash = 0;
    // The columns a reader wants (none: all); crackRow leaves the others' fields as they were.
    std::vector<std::size_t> wanted;
};

struct Field
{
    const unsigned char *data = nullptr;
    int size = 0;
    bool isNull = true;
};

// Reads the table definition starting at page (and its continuation pages).
TableDef readTableDef(PageSource &pages, std::uint32_t page);

// The data pages the table's usage map names, in page order.
std::vector<std::uint32_t> dataPages(PageSource &pages, const TableDef &table);

// The tables the catalog lists: lower-case name -> page of the definition.
std::vector<std::pair<QString, std::uint32_t>> readCatalog(PageSource &pages);

struct CatalogTable
{
    QString name; // as stored
    std::uint32_t page = 0;
    bool system = false;                   // Access's own (MSys...) or hidden by it
    std::vector<unsigned char> properties; // LvProp, when asked for
};

// The same, with names as stored, in the catalog's order.
std::vector<CatalogTable> readCatalogTables(PageSource &pages, bool withProperties = false);

// The bytes of a Memo or OLE value: kept in the row, on one other page, or
// on a chain of pages. Throws Damaged when they are not where the row says.
std::vector<unsigned char> longValue(PageSource &pages, const TableDef &table, const Field &field);

// A calculated column's stored result within its wrapping.
Field calculatedResult(const Field &field);

// Splits a row into its columns' values (in the order of table.columns).
// Throws Damaged when a value lies outside the row.
void crackRow(const TableDef &table, const unsigned char *row, int length, std::vector<Field> &fields);

// A row as the walk meets it: where its slot is (origin) and where its bytes
// are (on the origin's page, or on the page a forwarding pointer names).
struct RowPlace
{
    std::uint32_t originPage = 0;
    int originSlot = 0;
    std::uint32_t dataPage = 0;
    int dataSlot = 0;
};

using RowSink = std::function<void(const RowPlace &, const std::vector<Field> &)>;

// Walks one data page of the table: every live row once, a moved row through
// its pointer only; deleted slots and moved rows' data slots are skipped.
// page holds the page's bytes; pointer targets are read from pages.
void walkPage(PageSource &pages, const TableDef &table, std::uint32_t pageNo, const unsigned char *page,
              std::vector<Field> &fields, const RowSink &sink);

// Text (see forEachTextUnit); whole is false when it ended inside a character.
QString textOf(const unsigned char *p, std::size_t n, bool &whole);

// A data page has slots marked deleted: rows taken away, or the bytes of rows
// that moved there from another page (Jet marks both alike).
bool hasDeletedSlots(const unsigned char *page);

// A hash of a page's bytes, to tell a changed page from the last read.
std::uint64_t pageHash(const unsigned char *page);

} // namespace jet
