#include "data/host/SnapshotRows.h"

#include "access/DatabaseError.h"
#include "access/SqliteStatement.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sqlite3.h>
#include <unordered_map>

SnapshotRows::SnapshotRows(int columns) : m_columns(columns) {}

void SnapshotRows::reserve(std::size_t rows)
{
    m_values.reserve(rows * std::size_t(m_columns));
    m_rowids.reserve(rows);
    m_order.reserve(rows);
}

void SnapshotRows::addRow()
{
    m_values.resize(m_values.size() + std::size_t(m_columns));
    m_order.push_back(std::uint32_t(m_rowids.size()));
    m_rowids.push_back(0);
    m_rowText = m_textSize;
}

void SnapshotRows::dropLastRow()
{
    m_values.resize(m_values.size() - std::size_t(m_columns));
    m_order.pop_back();
    m_rowids.pop_back();
    m_textSize = m_rowText;
}

SnapshotRows::Value &SnapshotRows::set(int column, Value::Kind kind)
{
    Value &v = value(m_rowids.size() - 1, column);
    v.kind = kind;
    return v;
}

char *SnapshotRows::textBuffer(std::size_t capacity)
{
    m_pending = m_textSize;
    if (m_textCapacity < m_pending + capacity) {
        const std::size_t grown = std::max(2 * m_textCapacity, m_pending + capacity + 4096);
        auto bigger = std::make_unique_for_overwrite<char[]>(grown);
        if (m_textSize)
            std::memcpy(bigger.get(), m_text.get(), m_textSize);
        m_text = std::move(bigger);
        m_textCapacity = grown;
    }
    return m_text.get() + m_pending;
}

void SnapshotRows::commitText(int column, std::size_t written)
{
    Value &v = set(column, Value::Text);
    v.offset = m_pending;
    v.size = std::uint32_t(written);
    m_textSize = m_pending + written;
}

namespace {

// SQLite's order of values: Null, then numbers, then text. A real that is
// not a number goes in as Null, and so sorts with them.
int rank(const SnapshotRows::Value &v)
{
    switch (v.kind) {
    case SnapshotRows::Value::Null:
        return 0;
    case SnapshotRows::Value::Integer:
        return 1;
    case SnapshotRows::Value::Real:
        return std::isnan(v.real) ? 0 : 1;
    case SnapshotRows::Value::Text:
        break;
    }
    return 2;
}

double number(const SnapshotRows::Value &v)
{
    return v.kind == SnapshotRows::Value::Integer ? double(v.integer) : v.real;
}

int compareText(const char *a, std::size_t na, const char *b, std::size_t nb, bool nocase)
{
    const std::size_t n = std::min(na, nb);
    if (!nocase) {
        if (const int c = std::memcmp(a, b, n))
            return c;
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
            if (x >= 'A' && x <= 'Z')
                x = x - 'A' + 'a';
            if (y >= 'A' && y <= 'Z')
                y = y - 'A' + 'a';
            if (x != y)
                return x < y ? -1 : 1;
        }
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
}

} // namespace

// Each value of a column as its rank among the column's distinct values
// (equal values share one), so that rows sort by small whole numbers.
std::vector<std::uint32_t> SnapshotRows::ranks(const OrderColumn &o) const
{
    const std::uint32_t n = std::uint32_t(size());
    std::vector<std::uint32_t> of(n);
    // Whole numbers in a span not much wider than the rows: counted out.
    bool whole = true;
    std::int64_t low = 0, high = 0;
    bool any = false;
    for (std::uint32_t row = 0; row < n && whole; ++row) {
        const Value &v = value(row, o.column);
        if (v.kind == Value::Integer) {
            low = any ? std::min(low, v.integer) : v.integer;
            high = any ? std::max(high, v.integer) : v.integer;
            any = true;
        } else if (v.kind != Value::Null) {
            whole = false;
        }
    }
    if (whole && (!any || std::uint64_t(high) - std::uint64_t(low) < 8 * std::uint64_t(n) + 64)) {
        // Null ranks first, then each number present in order.
        std::vector<std::uint32_t> place(any ? std::size_t(high - low) + 2 : 1, 0);
        for (std::uint32_t row = 0; row < n; ++row) {
            const Value &v = value(row, o.column);
            place[v.kind == Value::Null ? 0 : std::size_t(v.integer - low) + 1] = 1;
        }
        std::uint32_t r = 0;
        for (std::uint32_t &p : place)
            p = p ? r++ : 0;
        for (std::uint32_t row = 0; row < n; ++row) {
            const Value &v = value(row, o.column);
            of[row] = place[v.kind == Value::Null ? 0 : std::size_t(v.integer - low) + 1];
        }
        return of;
    }
    // Texts of up to 8 bytes (codes, teeth) are found as two numbers.
    if (std::uint32_t distinct = 0; shortTexts(o, of, distinct)) {
        std::vector<std::uint32_t> first(distinct, 0);
        for (std::uint32_t row = n; row-- > 0;)
            first[of[row]] = row;
        rankDistinct(o, first, of);
        return of;
    }
    // Otherwise the distinct values are found by their bytes and sorted.
    std::unordered_map<std::string, std::uint32_t> seen;
    std::vector<std::uint32_t> first; // per distinct value: a row holding it
    std::string key;
    for (std::uint32_t row = 0; row < n; ++row) {
        const Value &v = value(row, o.column);
        key.assign(1, char(rank(v)));
        if (v.kind == Value::Text) {
            key.append(text(v), v.size);
            if (o.nocase)
                for (std::size_t i = 1; i < key.size(); ++i)
                    if (key[i] >= 'A' && key[i] <= 'Z')
                        key[i] = char(key[i] - 'A' + 'a');
        } else if (rank(v) == 1) {
            const double d = number(v);
            key.append(reinterpret_cast<const char *>(&d), sizeof d);
            if (v.kind == Value::Integer) // a double holds not every integer
                key.append(reinterpret_cast<const char *>(&v.integer), sizeof v.integer);
        }
        const auto [it, added] = seen.try_emplace(key, std::uint32_t(first.size()));
        if (added)
            first.push_back(row);
        of[row] = it->second;
    }
    rankDistinct(o, first, of);
    return of;
}

// Turns each row's distinct value (an index into first, a row holding it)
// into that value's place in the column's order.
void SnapshotRows::rankDistinct(const OrderColumn &o, const std::vector<std::uint32_t> &first,
                                std::vector<std::uint32_t> &of) const
{
    std::vector<std::uint32_t> byValue(first.size());
    for (std::uint32_t i = 0; i < byValue.size(); ++i)
        byValue[i] = i;
    std::sort(byValue.begin(), byValue.end(), [&](std::uint32_t a, std::uint32_t b) {
        return compare(value(first[a], o.column), value(first[b], o.column), o.nocase) < 0;
    });
    std::vector<std::uint32_t> rankOf(first.size());
    for (std::uint32_t r = 0; r < byValue.size(); ++r)
        rankOf[byValue[r]] = r;
    for (std::uint32_t &r : of)
        r = rankOf[r];
}

// Numbers each row's value of the column by the first row holding it, when
// every value is Null or a text of up to 8 bytes; false otherwise.
bool SnapshotRows::shortTexts(const OrderColumn &o, std::vector<std::uint32_t> &of,
                              std::uint32_t &distinct) const
{
    struct Slot
    {
        std::uint64_t bytes = 0;
        std::uint32_t length = 0; // + 1; 0: empty slot
        std::uint32_t id = 0;
    };
    std::vector<Slot> table(64);
    distinct = 0;
    for (std::uint32_t row = 0; row < size(); ++row) {
        const Value &v = value(row, o.column);
        if (v.kind != Value::Text && v.kind != Value::Null)
            return false;
        if (v.kind == Value::Text && v.size > 8)
            return false;
        // Null as length 0 (a slot's length is one more than the text's).
        std::uint64_t bytes = 0;
        std::uint32_t length = 0;
        if (v.kind == Value::Text) {
            const char *t = text(v);
            for (std::uint32_t i = 0; i < v.size; ++i) {
                unsigned char c = static_cast<unsigned char>(t[i]);
                if (o.nocase && c >= 'A' && c <= 'Z')
                    c = c - 'A' + 'a';
                bytes = bytes << 8 | c;
            }
            length = v.size + 1;
        }
        const std::uint32_t stored = length + 1;
        std::size_t at = std::size_t((bytes ^ length) * 0x9e3779b97f4a7c15ull >> 40) & (table.size() - 1);
        while (table[at].length && (table[at].length != stored || table[at].bytes != bytes))
            at = (at + 1) & (table.size() - 1);
        if (!table[at].length) {
            table[at] = {bytes, stored, distinct++};
            if (2 * distinct > table.size()) {
                std::vector<Slot> bigger(2 * table.size());
                for (const Slot &s : table)
                    if (s.length) {
                        std::size_t b =
                            std::size_t((s.bytes ^ (s.length - 1)) * 0x9e3779b97f4a7c15ull >> 40) &
                            (bigger.size() - 1);
                        while (bigger[b].length)
                            b = (b + 1) & (bigger.size() - 1);
                        bigger[b] = s;
                    }
                table.swap(bigger);
                at = std::size_t((bytes ^ length) * 0x9e3779b97f4a7c15ull >> 40) & (table.size() - 1);
                while (table[at].length != stored || table[at].bytes != bytes)
                    at = (at + 1) & (table.size() - 1);
            }
        }
        of[row] = table[at].id;
    }
    return true;
}

int SnapshotRows::compare(const Value &a, const Value &b, bool nocase) const
{
    const int ra = rank(a), rb = rank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 1) {
        if (a.kind == Value::Integer && b.kind == Value::Integer)
            return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
        return number(a) < number(b) ? -1 : number(a) > number(b) ? 1 : 0;
    }
    if (ra == 2)
        return compareText(text(a), a.size, text(b), b.size, nocase);
    return 0;
}

void SnapshotRows::sortBy(const std::vector<OrderColumn> &orderBy)
{
    // Sorted by the last column first, each pass keeping the order of the
    // one before among equals: every pass counts its ranks out, no comparisons.
    std::vector<std::uint32_t> next(size());
    for (auto o = orderBy.rbegin(); o != orderBy.rend(); ++o) {
        const std::vector<std::uint32_t> key = ranks(*o);
        std::vector<std::uint32_t> start(
            1 + (key.empty() ? 0 : *std::max_element(key.begin(), key.end()) + 1), 0);
        for (const std::uint32_t k : key)
            ++start[k + 1];
        for (std::size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        for (const std::uint32_t row : m_order)
            next[start[key[row]]++] = row;
        m_order.swap(next);
    }
}

void SnapshotRows::clear()
{
    m_values.clear();
    m_rowids.clear();
    m_order.clear();
    m_textSize = 0;
}

// The batch as an eponymous virtual table: r (the rowid), then c0, c1, ...
struct SnapshotInsert::Source
{
    const SnapshotRows *rows = nullptr;
};

namespace {

struct RowsTable
{
    sqlite3_vtab base;
    SnapshotInsert::Source *source;
};

struct RowsCursor
{
    sqlite3_vtab_cursor base;
    std::size_t at;
};

int rowsConnect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **out, char **)
{
    std::string ddl = "create table x(r";
    for (int c = 0; c < SnapshotInsert::MaxColumns; ++c)
        ddl += ", c" + std::to_string(c);
    ddl += ")";
    if (const int rc = sqlite3_declare_vtab(db, ddl.c_str()); rc != SQLITE_OK)
        return rc;
    auto *t = new RowsTable{};
    t->source = static_cast<SnapshotInsert::Source *>(aux);
    *out = &t->base;
    return SQLITE_OK;
}

int rowsDisconnect(sqlite3_vtab *vtab)
{
    delete reinterpret_cast<RowsTable *>(vtab);
    return SQLITE_OK;
}

int rowsBestIndex(sqlite3_vtab *vtab, sqlite3_index_info *info)
{
    const SnapshotRows *rows = reinterpret_cast<RowsTable *>(vtab)->source->rows;
    const double n = rows ? double(rows->size()) : 1.0;
    info->estimatedCost = n;
    info->estimatedRows = sqlite3_int64(n);
    return SQLITE_OK;
}

int rowsOpen(sqlite3_vtab *, sqlite3_vtab_cursor **out)
{
    auto *c = new RowsCursor{};
    *out = &c->base;
    return SQLITE_OK;
}

int rowsClose(sqlite3_vtab_cursor *cursor)
{
    delete reinterpret_cast<RowsCursor *>(cursor);
    return SQLITE_OK;
}

int rowsFilter(sqlite3_vtab_cursor *cursor, int, const char *, int, sqlite3_value **)
{
    reinterpret_cast<RowsCursor *>(cursor)->at = 0;
    return SQLITE_OK;
}

int rowsNext(sqlite3_vtab_cursor *cursor)
{
    ++reinterpret_cast<RowsCursor *>(cursor)->at;
    return SQLITE_OK;
}

const SnapshotRows *rowsOf(sqlite3_vtab_cursor *cursor)
{
    return reinterpret_cast<RowsTable *>(cursor->pVtab)->source->rows;
}

int rowsEof(sqlite3_vtab_cursor *cursor)
{
    const SnapshotRows *rows = rowsOf(cursor);
    return !rows || reinterpret_cast<RowsCursor *>(cursor)->at >= rows->size();
}

int rowsColumn(sqlite3_vtab_cursor *cursor, sqlite3_context *ctx, int column)
{
    const SnapshotRows &rows = *rowsOf(cursor);
    const std::uint32_t row = rows.order()[reinterpret_cast<RowsCursor *>(cursor)->at];
    if (column == 0) {
        sqlite3_result_int64(ctx, rows.rowid(row));
        return SQLITE_OK;
    }
    if (column > rows.columns()) {
        sqlite3_result_null(ctx);
        return SQLITE_OK;
    }
    const SnapshotRows::Value &v = rows.value(row, column - 1);
    switch (v.kind) {
    case SnapshotRows::Value::Null:
        sqlite3_result_null(ctx);
        break;
    case SnapshotRows::Value::Integer:
        sqlite3_result_int64(ctx, v.integer);
        break;
    case SnapshotRows::Value::Real:
        sqlite3_result_double(ctx, v.real);
        break;
    case SnapshotRows::Value::Text:
        // The batch outlives the statement that reads it.
        sqlite3_result_text(ctx, rows.text(v), int(v.size), SQLITE_STATIC);
        break;
    }
    return SQLITE_OK;
}

int rowsRowid(sqlite3_vtab_cursor *cursor, sqlite3_int64 *rowid)
{
    *rowid = sqlite3_int64(reinterpret_cast<RowsCursor *>(cursor)->at);
    return SQLITE_OK;
}

const sqlite3_module RowsModule = {
    0,              // iVersion
    nullptr,        // xCreate: eponymous only
    rowsConnect,    // xConnect
    rowsBestIndex,  // xBestIndex
    rowsDisconnect, // xDisconnect
    nullptr,        // xDestroy
    rowsOpen,       // xOpen
    rowsClose,      // xClose
    rowsFilter,     // xFilter
    rowsNext,       // xNext
    rowsEof,        // xEof
    rowsColumn,     // xColumn
    rowsRowid,      // xRowid
    nullptr,        // xUpdate
    nullptr,        // xBegin
    nullptr,        // xSync
    nullptr,        // xCommit
    nullptr,        // xRollback
    nullptr,        // xFindFunction
    nullptr,        // xRename
    nullptr,        // xSavepoint
    nullptr,        // xRelease
    nullptr,        // xRollbackTo
    nullptr,        // xShadowName
};

QString quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

} // namespace

SnapshotInsert::SnapshotInsert(sqlite3 *db, const QString &table, const QStringList &columns, int keyColumn)
    : m_db(db), m_source(new Source)
{
    if (columns.size() > MaxColumns)
        throw DatabaseError(QStringLiteral("table %1 has too many columns for the snapshot").arg(table));
    m_module = "pontar_rows_" + table.toStdString();
    if (sqlite3_create_module_v2(db, m_module.c_str(), &RowsModule, m_source, nullptr) != SQLITE_OK) {
        delete m_source;
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    // Without a key, SQLite numbers the rows on from the largest rowid, as
    // the batch does: a rowid given would cost a seek per row.
    QStringList names, values;
    for (int c = 0; c < columns.size(); ++c) {
        names << quoted(columns[c]);
        values << (c == keyColumn ? QStringLiteral("r") : QStringLiteral("c%1").arg(c));
    }
    const QString sql = QStringLiteral("insert into %1 (%2) select %3 from %4")
                            .arg(quoted(table), names.join(QStringLiteral(", ")),
                                 values.join(QStringLiteral(", ")), QString::fromStdString(m_module));
    try {
        m_stmt = std::make_unique<SqliteStatement>(db, sql);
    } catch (...) {
        sqlite3_create_module_v2(db, m_module.c_str(), nullptr, nullptr, nullptr);
        delete m_source;
        throw;
    }
}

SnapshotInsert::~SnapshotInsert()
{
    m_stmt.reset();
    // The module goes with its source: nothing of the load stays in the snapshot.
    sqlite3_create_module_v2(m_db, m_module.c_str(), nullptr, nullptr, nullptr);
    delete m_source;
}

int SnapshotInsert::insert(const SnapshotRows &rows)
{
    m_source->rows = &rows;
    int rc = sqlite3_step(m_stmt->handle());
    m_stmt->reset();
    m_source->rows = nullptr;
    if (rc == SQLITE_DONE && rows.size() > 0 &&
        sqlite3_last_insert_rowid(m_db) != rows.rowid(rows.order().back()))
        rc = SQLITE_INTERNAL; // the rows are not where the batch says
    return rc;
}
