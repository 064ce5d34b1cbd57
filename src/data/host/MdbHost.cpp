#include "data/host/MdbHost.h"

#include "access/AccessDialect.h"
#include "access/AccessFunctions.h"
#include "access/DatabaseError.h"
#include "access/SqliteStatement.h"
#include "data/host/AccessHeader.h"
#include "data/host/HostSchema.h"
#include "data/host/JetPages.h"
#include "data/host/SnapshotRows.h"
#include "data/host/SqliteHost.h"
#include "data/platform/Clock.h"
#include "data/platform/ReadOnlyFile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A host table of the Access file, as the snapshot holds it.
struct HostTable
{
    QString name;
    QStringList columns;                              // as the snapshot holds them, in this order
    QString ddl;                                      // column definitions
    int key = -1;                                     // the column that is the rowid, if any
    std::vector<SnapshotRows::OrderColumn> loadOrder; // none: as the file gives them
};

// "(beavkod collate nocase, esetid, fogszam)" as columns of the table.
std::vector<SnapshotRows::OrderColumn> orderOf(const QString &indexColumns, const QStringList &columns)
{
    std::vector<SnapshotRows::OrderColumn> out;
    QString list = indexColumns.trimmed();
    list.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    for (const QString &part : list.split(QLatin1Char(','))) {
        const QStringList words = part.simplified().split(QLatin1Char(' '));
        const int column = int(columns.indexOf(words.value(0)));
        if (column < 0)
            break;
        out.push_back({column, part.contains(QLatin1String("nocase"), Qt::CaseInsensitive)});
    }
    return out;
}

const QVector<HostTable> &hostTables()
{
    static const QVector<HostTable> tables = [] {
        QVector<HostTable> out;
        for (const HostSchema::Table &t : HostSchema::tables()) {
            if (!t.dentoras)
                continue;
            HostTable h{t.name, {}, HostSchema::columnDefinitions(t, true), -1, {}};
            for (const HostSchema::Column &c : t.columns) {
                if (!c.inAccess)
                    continue;
                if (c.key == HostSchema::Column::Key::Both && c.type == QLatin1String("integer"))
                    h.key = int(h.columns.size());
                h.columns << c.name;
            }
            for (const HostSchema::Index &i : t.indexes)
                if (i.loadOrder)
                    h.loadOrder = orderOf(i.columns, h.columns);
            out.push_back(h);
        }
        return out;
    }();
    return tables;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A read that may succeed when tried again: the file changed under it, or a
// page did not decode (Dentora was writing it).
struct Inconsistent
{
    QString why;
};

#ifdef Q_OS_WIN
// From the file's own handle: MinGW's std::filesystem takes the time from
// _wstat64, whole seconds, so two saves in one second of the same size looked
// like none; the handle gives Windows' 100 ns and the time the file system
// holds for a file another program is writing.
jet::FileStamp stampOf(const QString &path)
{
    jet::FileStamp s;
    ReadOnlyFile file;
    if (!file.open(path))
        return s;
    const qint64 size = file.size();
    const qint64 modified = file.modified();
    if (size < 0 || modified == -1)
        return s;
    s.size = size;
    s.modified = modified;
    return s;
}

// The clock of the stamps' times: nanoseconds since 1970.
qint64 fileClockNowNs()
{
    return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count());
}
#else
jet::FileStamp stampOf(const QString &path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // From a wide string libstdc++ converts by the C++ locale ("C"): an
    // accented folder name would throw.
    const fs::path p(QFile::encodeName(path).toStdString());
    jet::FileStamp s;
    const auto size = fs::file_size(p, ec);
    if (ec)
        return s;
    const auto time = fs::last_write_time(p, ec);
    if (ec)
        return s;
    s.size = qint64(size);
    s.modified =
        qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count());
    return s;
}

qint64 fileClockNowNs()
{
    return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::filesystem::file_time_type::clock::now().time_since_epoch())
                      .count());
}
#endif

void exec(sqlite3 *db, const QString &sql)
{
    HostSchema::exec(db, sql);
}

// Writes one character as UTF-8 at out and returns the end: a lone
// surrogate as its own three bytes (as SQLite converts UTF-16), so the text
// is what binding the units would give.
char *putUtf8(char *out, char32_t c)
{
    if (c < 0x80) {
        *out++ = char(c);
    } else if (c < 0x800) {
        *out++ = char(0xc0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        *out++ = char(0xe0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3f));
        *out++ = char(0x80 | (c & 0x3f));
    } else {
        *out++ = char(0xf0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3f));
        *out++ = char(0x80 | ((c >> 6) & 0x3f));
        *out++ = char(0x80 | (c & 0x3f));
    }
    return out;
}

// Text (see jet::forEachTextUnit) as UTF-8; a surrogate pair becomes one
// character. No input byte gives more than two bytes of UTF-8, so out (room
// for 2 * n bytes) is written in place; returns the bytes written.
size_t decodeJet4Text(const unsigned char *p, int n, char *out)
{
    char *const begin = out;
    char *w = begin;
    char16_t pending = 0; // a high surrogate waiting for its pair
    auto unit = [&w, &pending](char16_t u) {
        if (u < 0x80 && !pending) {
            *w++ = char(u);
            return;
        }
        if (pending) {
            if (u >= 0xdc00 && u <= 0xdfff) {
                w = putUtf8(w, 0x10000 + ((char32_t(pending) - 0xd800) << 10) + (u - 0xdc00));
                pending = 0;
                return;
            }
            w = putUtf8(w, pending);
            pending = 0;
        }
        if (u >= 0xd800 && u <= 0xdbff)
            pending = u;
        else
            w = putUtf8(w, u);
    };
    if (!jet::forEachTextUnit(p, size_t(n), unit))
        throw Inconsistent{jet::isCompressedText(p, size_t(n))
                               ? QStringLiteral("a text value ends inside a character")
                               : QStringLiteral("a text value has an odd length")};
    if (pending)
        w = putUtf8(w, pending);
    return size_t(w - begin);
}

using FileHandle = ReadOnlyFile;

// Where a row of the snapshot came from: its slot (a pointer's, for a moved
// row) and the page its bytes are on.
struct RowRef
{
    int originSlot;
    quint32 dataPage;
    sqlite3_int64 rowid;
};

struct PageRows
{
    quint64 hash = 0;
    std::vector<RowRef> rows;
};

// One host table as last read: its definition, which file column feeds which
// snapshot column, and the rows each of its data pages gave.
struct TableState
{
    jet::TableDef def;
    std::vector<int> param; // per file column: insert parameter (0 = not read)
    std::unordered_map<quint32, PageRows> pages;
    quint64 rows = 0;
};

// Only the columns the snapshot takes are cracked.
void markWanted(jet::TableDef &def, const std::vector<int> &param)
{
    def.wanted.clear();
    for (size_t i = 0; i < param.size(); ++i)
        if (param[i])
            def.wanted.push_back(i);
}

// Maps the file's columns to the snapshot's. A missing column or one of a
// type the program cannot read is the file's fault, not a passing state.
void mapColumns(TableState &t, const HostTable &wanted, const QString &path)
{
    t.param.assign(t.def.columns.size(), 0);
    for (int c = 0; c < wanted.columns.size(); ++c) {
        bool found = false;
        for (size_t i = 0; i < t.def.columns.size(); ++i) {
            const jet::Column &col = t.def.columns[i];
            if (wanted.columns[c].compare(col.name, Qt::CaseInsensitive) != 0)
                continue;
            found = true;
            t.param[i] = c + 1;
            // The snapshot's key is its rowid: a whole number.
            const bool wholeNumber = col.type == jet::Byte || col.type == jet::Int || col.type == jet::Long;
            switch (c == wanted.key && !wholeNumber ? 0 : col.type) {
            case jet::Bool:
            case jet::Byte:
            case jet::Int:
            case jet::Long:
            case jet::Float:
            case jet::Double:
            case jet::Text:
                break;
            default:
                throw DatabaseError(
                    QStringLiteral("Column %1.%2 of '%3' has a type the program cannot read (%4).")
                        .arg(wanted.name, wanted.columns[c], native(path))
                        .arg(col.type));
            }
            break;
        }
        if (!found)
            throw DatabaseError(QStringLiteral("Not a Dentora database: column %1.%2 is missing in '%3'.")
                                    .arg(wanted.name, wanted.columns[c], native(path)));
    }
    markWanted(t.def, t.param);
}

// Jet's whole numbers (Byte, Int, Long): their bytes and their value.
int wholeNumberSize(int type)
{
    return type == jet::Byte ? 1 : type == jet::Int ? 2 : 4;
}
qint64 wholeNumberAt(int type, const unsigned char *v)
{
    return type == jet::Byte  ? qint64(v[0])
           : type == jet::Int ? qint64(qint16(jet::u16(v)))
                              : qint32(jet::u32(v));
}

// Sets one value of a cracked row as column c of the batch's last row.
void setField(SnapshotRows &rows, int c, int type, const jet::Field &field, const QString &tableName)
{
    const unsigned char *v = field.data;
    if (type == jet::Bool) {
        // A Yes/No value lives in the null mask: set means Yes (-1).
        rows.setInteger(c, field.isNull ? 0 : -1);
        return;
    }
    if (field.isNull)
        return;
    auto need = [&field, &tableName](int n) {
        if (field.size < n)
            throw Inconsistent{QStringLiteral("a short value in table %1").arg(tableName)};
    };
    switch (type) {
    case jet::Byte:
    case jet::Int:
    case jet::Long:
        need(wholeNumberSize(type));
        rows.setInteger(c, wholeNumberAt(type, v));
        break;
    case jet::Float: {
        need(4);
        float f32 = 0;
        std::memcpy(&f32, v, sizeof f32);
        rows.setReal(c, f32);
        break;
    }
    case jet::Double: {
        need(8);
        double f64 = 0;
        std::memcpy(&f64, v, sizeof f64);
        rows.setReal(c, f64);
        break;
    }
    case jet::Text:
        rows.commitText(c, decodeJet4Text(v, field.size, rows.textBuffer(2 * size_t(field.size))));
        break;
    }
}

// A typical practice's interventions (a quarter of a million in ten years)
// sort in one batch: the entries of a later batch fall between those already
// in the code index, each a descent from its root.
constexpr size_t SortedRows = 393216, SortedValues = size_t(1) << 20, BatchValues = 65536;

// A read of the visits of some days: a visit goes in unless its date is a
// plain one outside them (a text that is no date, or none, goes in), an
// intervention only with its visit.
struct VisitSpan
{
    QByteArray from, to;                    // "yyyy.mm.dd", the first and last day ("": none)
    std::vector<sqlite3_int64> visits;      // the keys of the visits copied, sorted once all are
    std::vector<sqlite3_int64> leftOutKeys; // a key given twice is refused as in a whole read
    bool visitsKnown = false;               // the visits were read: their interventions can be told
    // The visits copied as bits from the least id, where their ids lie close.
    std::vector<bool> copied;
    sqlite3_int64 least = 0;

    void visitsRead()
    {
        std::sort(visits.begin(), visits.end());
        visitsKnown = true;
        if (visits.empty() || visits.back() - visits.front() >= (sqlite3_int64(1) << 26))
            return;
        least = visits.front();
        copied.assign(size_t(visits.back() - least + 1), false);
        for (const sqlite3_int64 v : visits)
            copied[size_t(v - least)] = true;
    }
    bool isCopied(sqlite3_int64 visit) const
    {
        if (copied.empty())
            return std::binary_search(visits.begin(), visits.end(), visit);
        return visit >= least && visit - least < sqlite3_int64(copied.size()) &&
               copied[size_t(visit - least)];
    }
};

// Whether a visit's date text lies before from or after to: "yyyy.mm.dd" or
// "yyyy.mm.dd.", a day the dialect reads as a date; no other form is judged.
bool plainDateOutside(const char *text, size_t size, const QByteArray &from, const QByteArray &to)
{
    if (size != 10 && !(size == 11 && text[10] == '.'))
        return false;
    for (size_t i = 0; i < 10; ++i)
        if (i == 4 || i == 7 ? text[i] != '.' : (text[i] < '0' || text[i] > '9'))
            return false;
    if (!(!from.isEmpty() && std::memcmp(text, from.constData(), 10) < 0) &&
        !(!to.isEmpty() && std::memcmp(text, to.constData(), 10) > 0))
        return false;
    auto number = [text](int at, int digits) {
        int n = 0;
        for (int i = at; i < at + digits; ++i)
            n = 10 * n + (text[i] - '0');
        return n;
    };
    const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
    return year >= 100 && month >= 1 && month <= 12 && day >= 1 &&
           day <= accsql::dates::daysInMonth(year, month);
}

// Copies the rows of some data pages of one table into the snapshot and
// records where each came from. Rows go in by batches, when one is full and
// at finish(); a row's rowid is known from then.
class TableCopy
{
public:
    // lastRowid: the table's largest rowid now (none when it is empty).
    // span: only the span's visits and their interventions go in (null: every row).
    TableCopy(sqlite3 *db, jet::PageSource &pages, TableState &state, const HostTable &wanted,
              std::optional<sqlite3_int64> lastRowid, bool inLoadOrder, VisitSpan *span = nullptr)
        : m_pages(pages), m_state(state), m_wanted(wanted), m_rows(int(wanted.columns.size())),
          m_insert(db, wanted.name, wanted.columns, wanted.key), m_last(lastRowid),
          m_sorted(inLoadOrder && !wanted.loadOrder.empty()), m_hashPages(!span)
    {
        // The visits' key is their id, which the interventions name.
        if (span && wanted.name == QLatin1String("eset") &&
            wanted.key == int(wanted.columns.indexOf(QLatin1String("esetid"))))
            m_dateField = fileColumn(wanted.columns.indexOf(QLatin1String("felvdatum")), {jet::Text});
        else if (span && span->visitsKnown && wanted.name == QLatin1String("vegzettbeav"))
            m_visitField =
                fileColumn(wanted.columns.indexOf(QLatin1String("esetid")), {jet::Byte, jet::Int, jet::Long});
        if (m_dateField >= 0 || m_visitField >= 0)
            m_span = span;
        m_keyField = fileColumn(wanted.key, {jet::Byte, jet::Int, jet::Long});
        const size_t columns = std::max<size_t>(1, size_t(wanted.columns.size()));
        m_rows.reserve(m_sorted ? std::min<size_t>(state.def.rowCount + 64,
                                                   std::min<size_t>(SortedRows, SortedValues / columns))
                                : BatchValues / columns + 64);
    }

    // Reads one page (bytes already read) into out, whose rows get their
    // rowids when their batch goes in: out must stay where it is until then.
    void copyPage(quint32 pageNo, const unsigned char *bytes, PageRows &out)
    {
        out.rows.clear();
        // Only a patch compares them, and a span's snapshot is never patched.
        out.hash = m_hashPages ? jet::pageHash(bytes) : 0;
        jet::walkPage(m_pages, m_state.def, pageNo, bytes, m_fields,
                      [this, &out](const jet::RowPlace &place, const std::vector<jet::Field> &fields) {
                          if (add(fields))
                              out.rows.push_back({place.originSlot, place.dataPage, 0});
                      });
        m_waiting.push_back(&out);
        // Rows loaded in an index's order go in by long runs, so that most
        // entries follow the one before; others by batches of about 1 MB of
        // values, whose memory the next batch takes over.
        const bool full = (MdbHost::batchRows && m_rows.size() >= MdbHost::batchRows) ||
                          (m_sorted ? m_rows.size() >= SortedRows || m_rows.valueCount() >= SortedValues
                                    : m_rows.valueCount() >= BatchValues);
        if (full)
            flush();
    }

    void finish()
    {
        flush();
        if (m_span && m_dateField >= 0) {
            m_span->visitsRead();
            const std::vector<sqlite3_int64> &kept = m_span->visits;
            std::vector<sqlite3_int64> &left = m_span->leftOutKeys;
            std::sort(left.begin(), left.end());
            const bool twice = std::adjacent_find(left.begin(), left.end()) != left.end() ||
                               std::any_of(left.begin(), left.end(), [&kept](sqlite3_int64 k) {
                                   return std::binary_search(kept.begin(), kept.end(), k);
                               });
            left.clear();
            if (twice)
                throw Inconsistent{
                    QStringLiteral("table %1 gave two rows with the same key").arg(m_state.def.name)};
        }
    }

private:
    // The file's column that feeds snapshot column c, if it has one of the types.
    int fileColumn(qsizetype c, std::initializer_list<int> types) const
    {
        for (size_t i = 0; i < m_state.param.size(); ++i)
            if (c >= 0 && m_state.param[i] == c + 1)
                return std::find(types.begin(), types.end(), m_state.def.columns[i].type) != types.end()
                           ? int(i)
                           : -1;
        return -1;
    }

    // Whether a span's read leaves the row out, told from its raw bytes before
    // the rest of it is decoded. A value that does not decode is kept, for
    // the whole row's decoding to refuse.
    bool leftOut(const std::vector<jet::Field> &fields) const
    {
        if (m_dateField >= 0) {
            const jet::Field &f = fields[size_t(m_dateField)];
            // A plain date is 11 characters: 24 bytes in either form of text.
            if (f.isNull || f.size > 24)
                return false;
            char text[48];
            return plainDateOutside(text, decodeJet4Text(f.data, f.size, text), m_span->from, m_span->to);
        }
        const jet::Field &f = fields[size_t(m_visitField)];
        const int type = m_state.def.columns[size_t(m_visitField)].type;
        if (f.isNull || f.size < wholeNumberSize(type))
            return false;
        return !m_span->isCopied(wholeNumberAt(type, f.data));
    }

    // False when the row stays out of the snapshot (a span's read).
    bool add(const std::vector<jet::Field> &fields)
    {
        const bool keep = !m_span || !leftOut(fields);
        const int key = m_wanted.key;
        if (!keep && key < 0)
            return false;
        m_rows.addRow();
        if (keep) {
            for (const size_t f : m_state.def.wanted)
                setField(m_rows, m_state.param[f] - 1, m_state.def.columns[f].type, fields[f], m_wanted.name);
        } else if (m_keyField >= 0) {
            const size_t f = size_t(m_keyField);
            setField(m_rows, key, m_state.def.columns[f].type, fields[f], m_wanted.name);
        }
        if (key >= 0) {
            // As SQLite numbers a row whose key is Null: one past the largest,
            // the rows left out counted, so that a key is what a whole read gives.
            const size_t row = m_rows.size() - 1;
            SnapshotRows::Value &v = m_rows.value(row, key);
            if (v.kind != SnapshotRows::Value::Integer) {
                v.kind = SnapshotRows::Value::Integer;
                v.integer = m_last ? *m_last + 1 : 1;
            }
            m_rows.setRowid(row, v.integer);
            m_last = m_last ? std::max<sqlite3_int64>(*m_last, v.integer) : v.integer;
            if (m_span && m_dateField >= 0)
                (keep ? m_span->visits : m_span->leftOutKeys).push_back(v.integer);
        }
        if (!keep)
            m_rows.dropLastRow();
        return keep;
    }

    void flush()
    {
        if (m_rows.size() > 0) {
            if (m_sorted)
                m_rows.sortBy(m_wanted.loadOrder);
            if (m_wanted.key < 0) {
                for (const std::uint32_t row : m_rows.order()) {
                    m_last = m_last ? *m_last + 1 : 1;
                    m_rows.setRowid(row, *m_last);
                }
            }
            const int rc = m_insert.insert(m_rows);
            if ((rc & 0xff) == SQLITE_CONSTRAINT)
                throw Inconsistent{
                    QStringLiteral("table %1 gave two rows with the same key").arg(m_state.def.name)};
            if (rc != SQLITE_DONE)
                throw Inconsistent{
                    QStringLiteral("table %1 gave a row that could not be copied").arg(m_state.def.name)};
        }
        size_t row = 0;
        for (PageRows *page : m_waiting)
            for (RowRef &r : page->rows)
                r.rowid = m_rows.rowid(row++);
        m_waiting.clear();
        m_rows.clear();
    }

    jet::PageSource &m_pages;
    TableState &m_state;
    const HostTable &m_wanted;
    SnapshotRows m_rows;
    SnapshotInsert m_insert;
    std::optional<sqlite3_int64> m_last;
    bool m_sorted;
    bool m_hashPages;
    VisitSpan *m_span = nullptr;
    int m_dateField = -1;  // the visits' date, when only the span's go in
    int m_visitField = -1; // the interventions' visit, likewise
    int m_keyField = -1;   // the key's file column
    std::vector<jet::Field> m_fields;
    std::vector<PageRows *> m_waiting; // pages whose rows are in m_rows, in order
};

QString namingTable(const QString &why, const HostTable &wanted)
{
    const QString name = wanted.name;
    return why.contains(name) ? why : QStringLiteral("table %1: %2").arg(name, why);
}

// The definition pages of the host tables, from the catalog.
std::vector<quint32> hostTablePages(jet::PageSource &pages, const QString &path)
{
    std::vector<std::pair<QString, std::uint32_t>> catalog;
    try {
        catalog = jet::readCatalog(pages);
    } catch (const jet::Damaged &e) {
        throw Inconsistent{QStringLiteral("the list of tables: %1").arg(e.why)};
    }
    std::vector<quint32> out;
    for (const HostTable &wanted : hostTables()) {
        const QString name = wanted.name;
        quint32 found = 0;
        int seen = 0;
        for (const auto &[n, page] : catalog)
            if (n == name) {
                found = page;
                ++seen;
            }
        if (seen == 0)
            throw DatabaseError(QStringLiteral("Not a Dentora database: table %1 is missing in '%2'.")
                                    .arg(name, native(path)));
        if (seen > 1)
            throw Inconsistent{QStringLiteral("the list of tables names table %1 twice").arg(name)};
        out.push_back(found);
    }
    return out;
}

// An open file: descriptor and page count fixed for one read.
struct OpenFile
{
    FileHandle handle;
    std::unique_ptr<jet::FilePages> file;
    std::unique_ptr<jet::CachedPages> pages;
};

void openFile(const QString &path, OpenFile &f)
{
    const qint64 size = f.handle.open(path) ? f.handle.size() : -1;
    if (size < 0)
        throw Inconsistent{QStringLiteral("the file could not be opened")};
    f.file = std::make_unique<jet::FilePages>(f.handle, size);
    f.pages = std::make_unique<jet::CachedPages>(*f.file);
}

sqlite3 *newSnapshotDb()
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("cannot create the snapshot database"));
    }
    return db;
}

// The pages asked for ahead of a table's walk at a time.
constexpr size_t ReadAheadPages = 256;

// A sort's temporary file could not be made (an index half built without a
// journal): the read is made again, sorting in memory.
struct NoTemporaryFile
{
};

// One attempt at reading the whole file into a new in-memory database.
// visitsFrom, visitsTo: "yyyy.mm.dd", only the visits of those days and
// their interventions ("" and "": every row).
sqlite3 *readFile(jet::PageSource &source, const QString &path, std::vector<TableState> &states,
                  bool sortInMemory, const QByteArray &visitsFrom, const QByteArray &visitsTo)
{
    sqlite3 *db = newSnapshotDb();
    try {
        // Built once per read and thrown away whole: no journal, and statistics
        // from a sample of each index (the plans need only their shape). The
        // indexes are built after the load, their keys sorted through temporary
        // files: SQLite holds an in-memory sort whole, as a list of records
        // allocated one by one that it walks slowly, but sorts runs the size of
        // its cache for a file and merges them, and the runs stay in the system's
        // file cache rather than in this process.
        exec(db, sortInMemory ? QStringLiteral("PRAGMA temp_store = memory")
                              : QStringLiteral("PRAGMA temp_store = file"));
        // A sort runs in memory up to the cache's size: 8 MB holds every key of
        // a typical practice's largest index, so its index is sorted in one run,
        // not written out in runs and merged again. Pages of 16 KB split less
        // often as the rows go in.
        exec(db,
             QStringLiteral("PRAGMA page_size = 16384; PRAGMA journal_mode = off; PRAGMA synchronous = off; "
                            "PRAGMA analysis_limit = 1000; PRAGMA cache_size = -8192; begin"));
        for (const HostTable &wanted : hostTables())
            exec(db, QStringLiteral("create table \"%1\" (%2)").arg(wanted.name, wanted.ddl));
        // The index the rows are loaded in the order of is built as they go
        // in, each entry put after the last.
        for (const HostSchema::Table &t : HostSchema::tables())
            for (const HostSchema::Index &i : t.indexes)
                if (i.loadOrder && t.dentoras)
                    exec(db, HostSchema::indexSql(t, i));

        jet::CachedPages pages(source);
        const std::vector<quint32> defs = hostTablePages(pages, path);
        states.assign(size_t(hostTables().size()), TableState{});
        std::vector<unsigned char> bytes(jet::PageSize);
        VisitSpan span;
        span.from = visitsFrom;
        span.to = visitsTo;
        for (int t = 0; t < hostTables().size(); ++t) {
            const HostTable &wanted = hostTables()[t];
            TableState &state = states[size_t(t)];
            try {
                state.def = jet::readTableDef(pages, defs[size_t(t)]);
                state.def.name = wanted.name;
                mapColumns(state, wanted, path);
                TableCopy copy(db, pages, state, wanted, std::nullopt, true,
                               visitsFrom.isEmpty() && visitsTo.isEmpty() ? nullptr : &span);
                const std::vector<quint32> data = jet::dataPages(pages, state.def);
                for (size_t i = 0; i < data.size(); ++i) {
                    const quint32 n = data[i];
                    if (i % ReadAheadPages == 0)
                        pages.readAhead(
                            {data.begin() + qsizetype(i),
                             data.begin() + qsizetype(std::min(data.size(), i + ReadAheadPages))});
                    if (!pages.read(n, bytes.data()))
                        throw jet::Damaged{QStringLiteral("page %1 could not be read").arg(n)};
                    PageRows &rows = state.pages[n];
                    copy.copyPage(n, bytes.data(), rows);
                    state.rows += rows.rows.size();
                }
                copy.finish();
            } catch (const jet::Damaged &e) {
                throw Inconsistent{namingTable(e.why, wanted)};
            }
            // The definition's row count is not checked against the rows:
            // Access leaves it stale at times, and the pages are the truth.
        }

        exec(db, QStringLiteral("commit"));
        try {
            HostSchema::createIndexes(db);
        } catch (const DatabaseError &) {
            if (!sortInMemory)
                throw NoTemporaryFile{};
            throw;
        }
        // A patch must be able to roll back: without a journal SQLite cannot.
        exec(db, QStringLiteral("PRAGMA journal_mode = memory"));
        return db;
    } catch (const jet::Damaged &e) {
        sqlite3_close(db);
        throw Inconsistent{e.why};
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
}

// The file changed more than a patch can follow: read it whole.
struct NotPatchable
{
};

// What a patch of one table will change in its state once the snapshot commits.
struct TablePatch
{
    jet::TableDef def;
    std::vector<std::pair<quint32, PageRows>> pages; // read again
    std::vector<quint32> gone;                       // no longer the table's
    quint64 rows = 0;
};

std::optional<sqlite3_int64> lastRowid(sqlite3 *db, const HostTable &wanted)
{
    SqliteStatement max(db, QStringLiteral("select max(rowid) from \"%1\"").arg(wanted.name));
    if (!max.next())
        throw NotPatchable{};
    if (max.isNull(0))
        return std::nullopt;
    return max.integer(0);
}

// A page the table gained holds a row that moved there from a page the
// patch did not look at: the table's other pages are read again.
struct WholeTable
{
};

// Brings the rows of one table up to date from the pages whose bytes changed
// since the last read, and the pages whose rows point into them.
// recorded: where pages come from, each page's hash already taken.
// watch: the pages looked at besides those the table gained and its last two
// (where new rows go); the others are taken as the last read found them.
// Null: every page.
TablePatch patchTable(sqlite3 *db, jet::PageSource &pages, jet::RecordingPages &recorded,
                      const TableState &state, const HostTable &wanted,
                      const std::unordered_set<quint32> *watch)
{
    TablePatch out;
    out.def = jet::readTableDef(pages, state.def.page);
    out.def.name = wanted.name;
    if (out.def.layoutHash != state.def.layoutHash || out.def.columns.size() != state.def.columns.size())
        throw NotPatchable{};
    const std::vector<quint32> now = jet::dataPages(pages, out.def);

    std::vector<unsigned char> bytes(jet::PageSize);
    std::unordered_map<quint32, bool> redo; // page -> still one of the table's
    std::unordered_map<quint32, bool> changed;
    auto looked = [&](size_t i) {
        return !watch || i + 2 >= now.size() || !state.pages.count(now[i]) || watch->count(now[i]);
    };
    std::vector<quint32> ahead;
    for (size_t i = 0; i < now.size(); ++i) {
        const quint32 n = now[i];
        const auto old = state.pages.find(n);
        const bool gained = old == state.pages.end();
        if (!looked(i))
            continue;
        if (ahead.empty() || ahead.back() < n) {
            ahead.clear();
            for (size_t j = i; j < now.size() && ahead.size() < ReadAheadPages; ++j)
                if (looked(j))
                    ahead.push_back(now[j]);
            pages.readAhead(ahead);
        }
        if (!pages.read(n, bytes.data()))
            throw jet::Damaged{QStringLiteral("page %1 could not be read").arg(n)};
        if (watch && gained && jet::hasDeletedSlots(bytes.data()))
            throw WholeTable{};
        if (gained || old->second.hash != recorded.hashOf(n)) {
            changed[n] = true;
            redo[n] = true;
        }
    }
    std::unordered_map<quint32, bool> inNow;
    for (const quint32 n : now)
        inNow[n] = true;
    for (const auto &[n, rows] : state.pages)
        if (!inNow.count(n)) {
            changed[n] = true;
            redo[n] = false;
            out.gone.push_back(n);
        }
    if (changed.empty())
        return out.rows = state.rows, out;
    // A row whose bytes lie on a changed page is read again from its slot.
    for (const auto &[n, rows] : state.pages)
        for (const RowRef &r : rows.rows)
            if (r.dataPage != n && changed.count(r.dataPage) && !redo.count(n))
                redo[n] = inNow.count(n) > 0;

    SqliteStatement del(db, QStringLiteral("delete from \"%1\" where rowid = ?").arg(wanted.name));
    quint64 rows = state.rows;
    for (const auto &[n, keep] : redo) {
        const auto old = state.pages.find(n);
        if (old == state.pages.end())
            continue;
        for (const RowRef &r : old->second.rows) {
            del.reset();
            del.bindInteger(1, r.rowid);
            if (del.next() || sqlite3_changes(db) != 1)
                throw NotPatchable{};
        }
        rows -= old->second.rows.size();
    }
    TableState view; // the copy reads the definition and column map from here
    view.def = out.def;
    view.param = state.param;
    markWanted(view.def, view.param);
    TableCopy copy(db, pages, view, wanted, lastRowid(db, wanted), false);
    out.pages.reserve(redo.size()); // the copy fills the pages' rowids in place
    for (const auto &[n, keep] : redo) {
        if (!keep)
            continue;
        if (!pages.read(n, bytes.data()))
            throw jet::Damaged{QStringLiteral("page %1 could not be read").arg(n)};
        out.pages.emplace_back(n, PageRows{});
        copy.copyPage(n, bytes.data(), out.pages.back().second);
        rows += out.pages.back().second.rows.size();
    }
    copy.finish();
    out.rows = rows;
    return out;
}

// The visits first, then their treatments, then the rest: a table's span is
// told from the tables patched before it.
const std::vector<int> &patchOrder()
{
    static const std::vector<int> order = [] {
        std::vector<int> out;
        for (const char *name : {"eset", "vegzettbeav"})
            for (int t = 0; t < hostTables().size(); ++t)
                if (hostTables()[t].name == QLatin1String(name))
                    out.push_back(t);
        for (int t = 0; t < hostTables().size(); ++t)
            if (std::find(out.begin(), out.end(), t) == out.end())
                out.push_back(t);
        return out;
    }();
    return order;
}

// The rows the figures and lists read at every change: the visits of the
// last 25 months (from the month of the latest visit, or this month if that
// lies ahead), their treatments and the patients they name; the users and
// surgeries whole. Empty start: the visits' dates cannot be told, every row
// counts.
QString spanStart(sqlite3 *db)
{
    SqliteStatement latest(db, QStringLiteral("select max(felvdatum) from eset"));
    if (!latest.next() || sqlite3_column_type(latest.handle(), 0) != SQLITE_TEXT)
        return {};
    const std::string_view text = latest.text(0);
    const QString last = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // "2026.11.20." and the like: year, one separator, month.
    if (last.size() < 7 || !last.left(4).toInt() || last.at(4).isDigit() || last.mid(5, 2).toInt() < 1)
        return {};
    QDate month(last.left(4).toInt(), last.mid(5, 2).toInt(), 1);
    const QDate today = Clock::today();
    if (!month.isValid())
        return {};
    if (month > today)
        month = QDate(today.year(), today.month(), 1);
    month = month.addMonths(-24);
    return QStringLiteral("%1%2%3")
        .arg(month.year(), 4, 10, QLatin1Char('0'))
        .arg(last.at(4))
        .arg(month.month(), 2, 10, QLatin1Char('0'));
}

// The snapshot's rowids of the span's rows in one table, as a bitmap by
// rowid; none when the whole table counts.
std::optional<std::vector<bool>> spanRowids(sqlite3 *db, const QString &table, const QString &start)
{
    QString sql;
    if (table == QLatin1String("eset"))
        sql = QStringLiteral("select rowid from eset where felvdatum >= ?1");
    else if (table == QLatin1String("vegzettbeav"))
        sql = QStringLiteral("select v.rowid from eset e cross join vegzettbeav v on v.esetid = e.esetid "
                             "where e.felvdatum >= ?1");
    else if (table == QLatin1String("betegtorzs"))
        sql = QStringLiteral("select betegid from eset where felvdatum >= ?1"); // azonosito is the rowid
    if (sql.isEmpty() || start.isEmpty())
        return std::nullopt;
    SqliteStatement st(db, sql);
    st.bindText(1, start.toUtf8());
    constexpr sqlite3_int64 MostRowids = sqlite3_int64(1) << 26; // past that, every row counts
    std::vector<bool> out;
    while (st.next()) {
        const sqlite3_int64 id = st.integer(0);
        if (id < 0 || id >= MostRowids)
            return std::nullopt;
        if (size_t(id) >= out.size())
            out.resize(std::max(size_t(id) + 1, out.size() * 2));
        out[size_t(id)] = true;
    }
    return out;
}

// The pages that hold a table's span rows: their slots' and their bytes'.
std::unordered_set<quint32> spanPages(sqlite3 *db, const TableState &state, const HostTable &wanted,
                                      const QString &start)
{
    const auto rowids = spanRowids(db, wanted.name, start);
    std::unordered_set<quint32> out;
    for (const auto &[n, rows] : state.pages)
        for (const RowRef &r : rows.rows)
            if (!rowids || (r.rowid >= 0 && size_t(r.rowid) < rowids->size() && (*rowids)[size_t(r.rowid)])) {
                out.insert(n);
                out.insert(r.dataPage);
            }
    return out;
}

// The file on disk behind the reader: opened afresh for every read.
class OpenedPages : public jet::PageSource
{
public:
    explicit OpenedPages(std::unique_ptr<OpenFile> file) : m_file(std::move(file)) {}
    std::uint32_t pageCount() const override { return m_file->file->pageCount(); }
    bool read(std::uint32_t page, unsigned char *buf) override { return m_file->file->read(page, buf); }
    bool readRun(std::uint32_t first, std::uint32_t count, unsigned char *buf) override
    {
        return m_file->file->readRun(first, count, buf);
    }

private:
    std::unique_ptr<OpenFile> m_file;
};

class DiskFile : public jet::HostFile
{
public:
    explicit DiskFile(const QString &path) : m_path(path) {}
    jet::FileStamp stamp() override { return stampOf(m_path); }
    std::unique_ptr<jet::PageSource> open() override
    {
        auto file = std::make_unique<OpenFile>();
        try {
            openFile(m_path, *file);
        } catch (const Inconsistent &) {
            return nullptr;
        }
        file->pages.reset(); // the reader caches above the pages it records
        return std::make_unique<OpenedPages>(std::move(file));
    }

private:
    QString m_path;
};

// The pages most writes touch: the catalog, the tables' definitions and the
// rows of their page maps.
std::vector<std::uint32_t> probePages(const std::vector<TableState> &tables)
{
    std::vector<std::uint32_t> out{2};
    for (const TableState &t : tables) {
        out.push_back(t.def.page);
        out.push_back(t.def.usageMap.page);
    }
    return out;
}

jet::FileStamp withoutProbe(jet::FileStamp s)
{
    s.probe = 0;
    return s;
}

constexpr qint64 ProbeEveryMs = 250;

// A day as the visits' dates begin, "" for none.
QByteArray dayText(const QDate &day)
{
    return day.isValid() ? day.toString(QStringLiteral("yyyy.MM.dd")).toLatin1() : QByteArray();
}

// A read that met a change, or a file that stayed busy: tried again.
const QString ChangedWhileRead = QStringLiteral("the file changed while it was read");

} // namespace

struct MdbHost::Snapshot
{
    sqlite3 *db = nullptr;
    std::unique_ptr<accsql::AccessDialect> dialect;
    std::vector<TableState> tables;
    ~Snapshot()
    {
        dialect.reset();
        sqlite3_close(db);
    }
};

MdbHost::MdbHost(const QString &path, const QString &password, std::unique_ptr<jet::HostFile> file,
                 const QDate &visitsFrom, const QDate &visitsTo)
    : m_path(path), m_password(password), m_file(file ? std::move(file) : std::make_unique<DiskFile>(path)),
      m_visitsFrom(dayText(visitsFrom)), m_visitsTo(dayText(visitsTo))
{
    bringUpToDate(waiting.firstReadMs);
}

MdbHost::~MdbHost() = default;

std::unique_ptr<jet::HostFile> MdbHost::fileOnDisk(const QString &path)
{
    return std::make_unique<DiskFile>(path);
}

sqlite3 *MdbHost::handle() const
{
    return m_snapshot ? m_snapshot->db : nullptr;
}

namespace {

qint64 nowMs()
{
    if (MdbHost::waiting.now)
        return MdbHost::waiting.now();
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}

void sleepMs(int ms)
{
    if (MdbHost::waiting.sleep)
        MdbHost::waiting.sleep(ms);
    else
        QThread::msleep(ulong(ms));
}

} // namespace

jet::FileStamp MdbHost::stampNow()
{
    jet::FileStamp s = m_file->stamp();
    if (s.size >= 0 && !m_probe.empty())
        s.probe = m_file->probe(m_probe);
    return s;
}

// Waits until the file has stayed the same for a moment, or the deadline
// passes (then nothing). Dentora writes a change as a burst of page writes;
// a read begun inside one would see half of it.
namespace {
template <typename Stamp>
std::optional<jet::FileStamp> waitForStill(Stamp stampNow, qint64 deadline, bool trustOldTime)
{
    const MdbHost::Waiting &w = MdbHost::waiting;
    jet::FileStamp seen = stampNow();
    qint64 since = nowMs();
    // A time well past was still long before we looked; not so for a change
    // seen in the pages while the time stayed (Windows updates it late).
    if (trustOldTime && seen.size >= 0 && !w.now && fileClockNowNs() - seen.modified > qint64(2000) * 1000000)
        return seen;
    for (;;) {
        if (seen.size >= 0 && nowMs() - since >= w.stillMs)
            return seen;
        if (nowMs() >= deadline)
            return std::nullopt;
        sleepMs(w.pollMs);
        const jet::FileStamp now = stampNow();
        if (!(now == seen)) {
            seen = now;
            since = nowMs();
        }
    }
}
} // namespace

void MdbHost::accept(std::unique_ptr<Snapshot> next, const jet::FileStamp &stamp, bool whole)
{
    if (next) {
        exec(next->db, QStringLiteral("PRAGMA query_only = 1"));
        next->dialect = std::make_unique<accsql::AccessDialect>(next->db, HostSchema::dialectOverrides());
        m_snapshot = std::move(next);
    }
    m_probe = probePages(m_snapshot->tables);
    m_stamp = stamp;
    m_behind = false;
    m_behindWhy.clear();
    ++m_reads;
    if (whole)
        ++m_wholeReads;
}

// Reads the file until one read is whole: each begins on a still file and is
// kept only when no page it used changed and the stamp stayed. A whole read
// that met a change is kept aside and patched from the pages that changed
// since, so that a file written every few hundred milliseconds can still be
// caught between two writes. A file that stayed still and still did not read
// is damaged: that fails at once.
void MdbHost::bringUpToDate(int waitMs)
{
    const qint64 deadline = nowMs() + waitMs;
    QString why = ChangedWhileRead;
    std::unique_ptr<Snapshot> base; // a whole read that met a change
    int stillFailures = 0;
    for (int attempt = 0;; ++attempt) {
        const std::optional<jet::FileStamp> still =
            waitForStill([this] { return stampNow(); }, deadline, !m_snapshot && attempt == 0);
        if (!still)
            break;
        const AccessHeader::Info info = AccessHeader::check(m_path, m_password);
        if (info.format == AccessHeader::Format::Jet3)
            throw DatabaseError(
                QStringLiteral(
                    "The database '%1' is an Access 97 file; the program reads Access 2000 and later files.")
                    .arg(native(m_path)));
        try {
            jet::FileStamp stamp = *still;
            Outcome o = Outcome::NotPatchable;
            Snapshot *target = base ? base.get() : m_snapshot.get();
            if (target)
                // A whole read that met a change may hold torn pages anywhere:
                // its patch looks at every page, not only the span's.
                o = patch(*target, stamp, base != nullptr);
            if (o == Outcome::Accepted) {
                const bool whole = base != nullptr; // a new snapshot in force
                accept(std::move(base), stamp, whole);
                return;
            }
            if (o == Outcome::NotPatchable) {
                base.reset();
                o = readWhole(stamp, base);
                if (afterWholeRead)
                    afterWholeRead(attempt);
                if (o == Outcome::Accepted && stampNow() == *still) {
                    accept(std::move(base), stamp, true);
                    return;
                }
            }
            why = ChangedWhileRead;
        } catch (const Inconsistent &e) {
            why = e.why;
            base.reset();
            // Damage that a still file shows twice is no write in progress.
            if (stampNow() == *still && ++stillFailures >= 2)
                throw DatabaseError(
                    QStringLiteral("The database '%1' could not be read: %2.").arg(native(m_path), why));
        }
    }
    if (m_snapshot) {
        m_behind = true;
        m_behindWhy = why;
        return;
    }
    throw DatabaseError(QStringLiteral("The database '%1' could not be read: %2.").arg(native(m_path), why));
}

// One whole read into a new snapshot (base). Accepted when no page it used
// changed; otherwise base holds what was read, for a patch to bring up to date.
MdbHost::Outcome MdbHost::readWhole(jet::FileStamp &stamp, std::unique_ptr<Snapshot> &base)
{
    const std::unique_ptr<jet::PageSource> file = m_file->open();
    if (!file)
        throw Inconsistent{QStringLiteral("the file could not be opened")};
    jet::RecordingPages pages(*file);
    auto next = std::make_unique<Snapshot>();
    try {
        try {
            next->db = readFile(pages, m_path, next->tables, m_sortInMemory, m_visitsFrom, m_visitsTo);
        } catch (const NoTemporaryFile &) {
            m_sortInMemory = true;
            next->db = readFile(pages, m_path, next->tables, true, m_visitsFrom, m_visitsTo);
        }
    } catch (const Inconsistent &) {
        // Pages that did not decode because they changed under the read: a
        // write, however the stamp looks.
        if (!pages.unchanged())
            return Outcome::Changed;
        throw;
    }
    base = std::move(next);
    const jet::FileStamp still = withoutProbe(stamp);
    stamp.probe = jet::probeHash(pages, probePages(base->tables));
    return pages.unchanged() && m_file->stamp() == still ? Outcome::Accepted : Outcome::Changed;
}

// Patches the snapshot from the pages that changed since the last read. The
// snapshot takes the changes in one transaction, so a patch that fails halfway
// or meets a change leaves the last read as it was. everyPage: every data
// page is looked at, not only the span's (the target was never accepted).
MdbHost::Outcome MdbHost::patch(Snapshot &target, jet::FileStamp &stamp, bool everyPage)
{
    // A snapshot of the span alone cannot tell which of the rows it left out
    // a change brought into the span (a visit's date corrected, and its
    // interventions on pages that did not change).
    if (!m_visitsFrom.isEmpty() || !m_visitsTo.isEmpty())
        return Outcome::NotPatchable;
    sqlite3 *db = target.db;
    std::vector<TablePatch> patches;
    const std::unique_ptr<jet::PageSource> file = m_file->open();
    if (!file)
        throw Inconsistent{QStringLiteral("the file could not be opened")};
    jet::RecordingPages recorded(*file);
    try {
        jet::CachedPages pages(recorded);
        const std::vector<quint32> defs = hostTablePages(pages, m_path);
        for (size_t t = 0; t < defs.size(); ++t)
            if (defs[t] != target.tables[t].def.page)
                return Outcome::NotPatchable;
        exec(db, QStringLiteral("PRAGMA query_only = 0; begin"));
        patches.resize(size_t(hostTables().size()));
        const QString start = spanStart(db);
        for (const int t : patchOrder()) {
            const HostTable &wanted = hostTables()[t];
            const TableState &last = target.tables[size_t(t)];
            // A patch that missed a row shows as rows that changed by another
            // number than the definition's count did (which may be stale, but
            // stays so by the same rows).
            auto missed = [&last](const TablePatch &p) {
                return qint64(p.rows) - qint64(last.rows) !=
                       qint64(p.def.rowCount) - qint64(last.def.rowCount);
            };
            // The span's pages first (the patients after the visits that name
            // them); a row gone or come elsewhere, or one moved in from
            // elsewhere, has the table read again whole, and a row that
            // patch misses too has the file read whole.
            const std::unordered_set<quint32> watch =
                everyPage ? std::unordered_set<quint32>{} : spanPages(db, last, wanted, start);
            exec(db, QStringLiteral("savepoint one_table"));
            std::optional<TablePatch> p;
            try {
                p = patchTable(db, pages, recorded, last, wanted, everyPage ? nullptr : &watch);
            } catch (const WholeTable &) {
            }
            if (!p || missed(*p)) {
                exec(db, QStringLiteral("rollback to one_table"));
                p = patchTable(db, pages, recorded, last, wanted, nullptr);
                if (missed(*p))
                    throw NotPatchable{};
            }
            exec(db, QStringLiteral("release one_table"));
            patches[size_t(t)] = std::move(*p);
        }
        std::vector<TableState> after(target.tables.size()); // the definitions as the patch leaves them
        for (size_t t = 0; t < patches.size(); ++t)
            after[t].def = patches[t].def;
        const jet::FileStamp still = withoutProbe(stamp);
        stamp.probe = jet::probeHash(recorded, probePages(after));
        if (!recorded.unchanged() || !(m_file->stamp() == still)) {
            exec(db, QStringLiteral("rollback; PRAGMA query_only = 1"));
            return Outcome::Changed;
        }
        exec(db, QStringLiteral("commit; PRAGMA query_only = 1"));
    } catch (...) {
        // A patch that met a change is tried again; whatever else stopped
        // it, the whole read decides what to report.
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
        return recorded.unchanged() ? Outcome::NotPatchable : Outcome::Changed;
    }
    for (size_t t = 0; t < patches.size(); ++t) {
        TableState &state = target.tables[t];
        TablePatch &p = patches[t];
        state.def = std::move(p.def);
        for (const quint32 n : p.gone)
            state.pages.erase(n);
        for (auto &[n, rows] : p.pages)
            state.pages[n] = std::move(rows);
        state.rows = p.rows;
    }
    return Outcome::Accepted;
}

std::size_t MdbHost::spanPageCount() const
{
    if (!m_snapshot)
        return 0;
    const QString start = spanStart(m_snapshot->db);
    std::size_t pages = 0;
    for (int t = 0; t < hostTables().size(); ++t)
        pages += spanPages(m_snapshot->db, m_snapshot->tables[size_t(t)], hostTables()[t], start).size();
    return pages;
}

bool MdbHost::refreshIfChanged()
{
    if (m_held > 0)
        return false;
    if (m_snapshot) {
        // The pages' part of the stamp a few times a second: a query must
        // not pay for reading them.
        const jet::FileStamp s = m_file->stamp();
        if (s.size == m_stamp.size && s.modified == m_stamp.modified && nowMs() - m_probedAt < ProbeEveryMs)
            return false;
        m_probedAt = nowMs();
        if (stampNow() == m_stamp)
            return false;
    }
    const int before = m_reads;
    bringUpToDate(m_snapshot ? waiting.changeMs : waiting.firstReadMs);
    return m_reads != before;
}

MdbHost::Hold::Hold(MdbHost *host) : m_host(host)
{
    if (m_host) {
        m_host->refreshIfChanged();
        ++m_host->m_held;
    }
}

MdbHost::Hold::~Hold()
{
    if (m_host)
        --m_host->m_held;
}

QString MdbHost::translate(const QString &accessSql)
{
    refreshIfChanged();
    return m_snapshot->dialect->translate(accessSql).sql;
}

QueryResult MdbHost::select(const QString &accessSql)
{
    refreshIfChanged();
    return SqliteHost::selectOn(m_snapshot->db, *m_snapshot->dialect, accessSql);
}
