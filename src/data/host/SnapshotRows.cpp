#include "data/host/SnapshotRows.h"

#include "access/DatabaseError.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <sqlite3.h>
#include <unordered_map>

SnapshotRows::SnapshotRows(int columns) : m_columns(columns) {}

void SnapshotRows::addRow()
{
    m_values.resize(m_values.size() + std::size_t(m_columns));
    m_order.push_back(std::uint32_t(m_rowids.size()));
    m_rowids.push_back(0);
}

SnapshotRows::Value &SnapshotRows::set(int column, Value::Kind kind)
{
    Value &v = value(m_rowids.size() - 1, column);
    v.kind = kind;
    return v;
}

char *SnapshotRows::textBuffer(std::size_t capacity)
{
    m_pending = m_text.size();
    if (m_text.capacity() < m_pending + capacity)
        m_text.reserve(std::max(2 * m_text.capacity(), m_pending + capacity));
    m_text.resize(m_pending + capacity);
    return m_text.data() + m_pending;
}

void SnapshotRows::commitText(int column, std::size_t written)
{
    Value &v = set(column, Value::Text);
    v.offset = m_pending;
    v.size = std::uint32_t(written);
    m_text.resize(m_pending + written);
}

namespace {

// SQLite's order of values: Null, then numbers, then text.
int rank(const SnapshotRows::Value &v)
{
    switch (v.kind) {
    case SnapshotRows::Value::Null:
        return 0;
    case SnapshotRows::Value::Integer:
    case SnapshotRows::Value::Real:
        return 1;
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

// Each value of a column as its rank among the column's distinct values,
// so that rows are sorted by small whole numbers, not by comparing texts.
std::vector<std::uint32_t> SnapshotRows::ranks(const OrderColumn &o) const
{
    std::vector<std::uint32_t> of(size());
    const bool whole = std::all_of(m_order.begin(), m_order.end(), [&](std::uint32_t row) {
        const Value::Kind k = value(row, o.column).kind;
        return k == Value::Integer || k == Value::Null;
    });
    if (whole) {
        // Null first (rank 0), then the numbers in order.
        std::vector<std::pair<std::int64_t, std::uint32_t>> numbers;
        numbers.reserve(size());
        for (std::uint32_t row = 0; row < size(); ++row)
            if (value(row, o.column).kind == Value::Integer)
                numbers.emplace_back(value(row, o.column).integer, row);
        std::sort(numbers.begin(), numbers.end());
        std::uint32_t r = 0;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            if (i == 0 || numbers[i].first != numbers[i - 1].first)
                ++r;
            of[numbers[i].second] = r;
        }
        return of;
    }
    // Null, a whole number or a text of up to 8 bytes orders as two numbers:
    // its kind, then the number or the bytes read as one (a shorter text first
    // among equal bytes).
    struct Packed
    {
        std::uint64_t high; // kind, then length of a text
        std::uint64_t low;
        std::uint32_t row;
        bool operator<(const Packed &o) const { return high != o.high ? high < o.high : low < o.low; }
    };
    std::vector<Packed> packed(size());
    bool packable = true;
    for (std::uint32_t row = 0; row < size() && packable; ++row) {
        const Value &v = value(row, o.column);
        Packed &p = packed[row];
        p.row = row;
        p.low = 0;
        switch (v.kind) {
        case Value::Null:
            p.high = 0;
            break;
        case Value::Integer:
            p.high = std::uint64_t(1) << 32;
            p.low = std::uint64_t(v.integer) ^ (std::uint64_t(1) << 63);
            break;
        case Value::Real:
            packable = false;
            break;
        case Value::Text: {
            if (v.size > 8) {
                packable = false;
                break;
            }
            const char *t = text(v);
            for (std::uint32_t i = 0; i < 8; ++i) {
                unsigned char c = i < v.size ? static_cast<unsigned char>(t[i]) : 0;
                if (o.nocase && c >= 'A' && c <= 'Z')
                    c = c - 'A' + 'a';
                p.low = p.low << 8 | c;
            }
            p.high = std::uint64_t(2) << 32 | v.size;
            break;
        }
        }
    }
    if (packable) {
        // The distinct values, sorted; each row then takes its value's place.
        struct Hash
        {
            std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t> &k) const
            {
                return std::hash<std::uint64_t>()(k.second * 0x9e3779b97f4a7c15ull ^ k.first);
            }
        };
        std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, std::uint32_t, Hash> seen;
        std::vector<Packed> distinct;
        for (Packed &p : packed) {
            const auto [it, added] = seen.try_emplace({p.high, p.low}, std::uint32_t(distinct.size()));
            if (added)
                distinct.push_back(p);
            p.row = it->second; // now: its distinct value
        }
        std::sort(distinct.begin(), distinct.end());
        std::vector<std::uint32_t> rankOf(distinct.size());
        for (std::uint32_t r = 0; r < distinct.size(); ++r)
            rankOf[seen[{distinct[r].high, distinct[r].low}]] = r;
        for (std::uint32_t row = 0; row < size(); ++row)
            of[row] = rankOf[packed[row].row];
        return of;
    }
    std::unordered_map<std::string, std::uint32_t> seen;
    std::vector<std::uint32_t> first; // per distinct value: a row holding it
    std::string key;
    for (std::uint32_t row = 0; row < size(); ++row) {
        const Value &v = value(row, o.column);
        key.assign(1, char(rank(v)));
        if (v.kind == Value::Text) {
            key.append(text(v), v.size);
            if (o.nocase)
                for (std::size_t i = 1; i < key.size(); ++i)
                    if (key[i] >= 'A' && key[i] <= 'Z')
                        key[i] = char(key[i] - 'A' + 'a');
        } else if (v.kind != Value::Null) {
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
    return of;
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
    std::vector<std::vector<std::uint32_t>> keys;
    std::vector<int> widths;
    int bits = 0;
    for (const OrderColumn &o : orderBy) {
        keys.push_back(ranks(o));
        const auto top = std::max_element(keys.back().begin(), keys.back().end());
        widths.push_back(top == keys.back().end() ? 0 : std::bit_width(*top));
        bits += widths.back();
    }
    if (bits <= 32) {
        // The ranks side by side in one number, with the row beside it.
        std::vector<std::uint64_t> packed(size());
        for (std::uint32_t row = 0; row < size(); ++row) {
            std::uint64_t k = 0;
            for (size_t c = 0; c < keys.size(); ++c)
                k = (k << widths[c]) | keys[c][row];
            packed[row] = k << 32 | row;
        }
        std::sort(packed.begin(), packed.end());
        for (std::uint32_t i = 0; i < size(); ++i)
            m_order[i] = std::uint32_t(packed[i]);
        return;
    }
    std::sort(m_order.begin(), m_order.end(), [&keys](std::uint32_t x, std::uint32_t y) {
        for (const auto &k : keys)
            if (k[x] != k[y])
                return k[x] < k[y];
        return false;
    });
}

void SnapshotRows::clear()
{
    m_values.clear();
    m_rowids.clear();
    m_order.clear();
    m_text.clear();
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
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr) != SQLITE_OK) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(m_stmt);
        sqlite3_create_module_v2(db, m_module.c_str(), nullptr, nullptr, nullptr);
        delete m_source;
        throw DatabaseError(why);
    }
}

SnapshotInsert::~SnapshotInsert()
{
    sqlite3_finalize(m_stmt);
    // The module goes with its source: nothing of the load stays in the snapshot.
    sqlite3_create_module_v2(m_db, m_module.c_str(), nullptr, nullptr, nullptr);
    delete m_source;
}

int SnapshotInsert::insert(const SnapshotRows &rows)
{
    m_source->rows = &rows;
    int rc = sqlite3_step(m_stmt);
    sqlite3_reset(m_stmt);
    m_source->rows = nullptr;
    if (rc == SQLITE_DONE && rows.size() > 0 &&
        sqlite3_last_insert_rowid(m_db) != rows.rowid(rows.order().back()))
        rc = SQLITE_INTERNAL; // the rows are not where the batch says
    return rc;
}
