#include "data/host/MdbHost.h"

#include "data/DatabaseError.h"
#include "data/access/AccessDialect.h"
#include "data/host/AccessHeader.h"
#include "data/host/HostSchema.h"
#include "data/host/SqliteHost.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mdbtools.h>
#include <sqlite3.h>
#include <vector>

namespace {

struct HostTable
{
    const char *name;
    QStringList columns; // as the snapshot holds them, in this order
    QString ddl;         // column definitions
};

const QVector<HostTable> &hostTables()
{
    static const QVector<HostTable> tables = [] {
        QStringList teeth, teethDdl;
        for (int i = 1; i <= 32; ++i) {
            teeth << QStringLiteral("fog%1").arg(i);
            teethDdl << QStringLiteral("fog%1 text").arg(i);
        }
        return QVector<HostTable>{
            {"betegtorzs",
             QStringList{QStringLiteral("azonosito"), QStringLiteral("taj"), QStringLiteral("tajtip"),
                         QStringLiteral("nev"), QStringLiteral("szuldatum"), QStringLiteral("torolve")} +
                 teeth,
             QStringLiteral("azonosito integer primary key, taj text, tajtip text, nev text, szuldatum text, "
                            "torolve integer not null default 0, ") +
                 teethDdl.join(QStringLiteral(", "))},
            {"eset",
             {QStringLiteral("esetid"), QStringLiteral("betegid"), QStringLiteral("taj"),
              QStringLiteral("felvdatum"), QStringLiteral("rendelokod"), QStringLiteral("terites")},
             QStringLiteral("esetid integer primary key, betegid integer, taj text, felvdatum text, "
                            "rendelokod text, terites text")},
            {"vegzettbeav",
             {QStringLiteral("esetid"), QStringLiteral("beavkod"), QStringLiteral("fogszam")},
             QStringLiteral("esetid integer, beavkod text, fogszam text")},
            // Codes and names are not unique in Access (a deleted surgery and its
            // successor may share a code), so no key here.
            {"user",
             {QStringLiteral("user"), QStringLiteral("pass"), QStringLiteral("torolve")},
             QStringLiteral("user text, pass text, torolve integer not null default 0")},
            {"rendelo",
             {QStringLiteral("kod"), QStringLiteral("torolve")},
             QStringLiteral("kod text, torolve integer not null default 0")},
        };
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

MdbHost::Stamp stampOf(const QString &path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path p(path.toStdWString());
    MdbHost::Stamp s;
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

void exec(sqlite3 *db, const QString &sql)
{
    HostSchema::exec(db, sql);
}

// Jet4/ACE text: UCS-2 little endian, or "compressed": after FF FE, single
// bytes (the low half of a character below U+0100) and runs of two-byte units,
// switched by a 00 byte. Units are kept as stored, surrogate pairs included.
void decodeJet4Text(const unsigned char *p, int n, std::u16string &out)
{
    out.clear();
    if (n >= 2 && p[0] == 0xff && p[1] == 0xfe) {
        bool single = true;
        for (int i = 2; i < n;) {
            if (p[i] == 0) {
                single = !single;
                ++i;
            } else if (single) {
                out.push_back(char16_t(p[i]));
                ++i;
            } else {
                if (i + 1 >= n)
                    throw Inconsistent{QStringLiteral("a text value ends inside a character")};
                out.push_back(char16_t(p[i] | (p[i + 1] << 8)));
                i += 2;
            }
        }
        return;
    }
    if (n % 2 != 0)
        throw Inconsistent{QStringLiteral("a text value has an odd length")};
    out.resize(size_t(n / 2));
    for (int i = 0; i < n / 2; ++i)
        out[size_t(i)] = char16_t(p[2 * i] | (p[2 * i + 1] << 8));
}

struct Statement
{
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

struct MdbFile
{
    MdbHandle *mdb = nullptr;
    ~MdbFile()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

struct MdbTable
{
    MdbTableDef *table = nullptr;
    ~MdbTable()
    {
        if (table)
            mdb_free_tabledef(table);
    }
};

qint32 int32At(const unsigned char *p)
{
    return qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
}

// Whether the catalog names the table: a table listed but unreadable is a
// damaged file, not a missing table.
bool listed(MdbHandle *mdb, const QByteArray &name)
{
    for (unsigned i = 0; mdb->catalog && i < mdb->catalog->len; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && g_ascii_strcasecmp(entry->object_name, name.constData()) == 0)
            return true;
    }
    return false;
}

// Copies one table of the open file into the snapshot.
// Column of the file -> parameter of the insert (0 = not read), and its Access type.
struct ColumnMap
{
    std::vector<int> param;
    std::vector<int> type;
};

ColumnMap columnMap(MdbTableDef *table, const HostTable &wanted, const QString &path)
{
    ColumnMap map{std::vector<int>(table->num_cols, 0), std::vector<int>(table->num_cols, 0)};
    std::vector<int> &param = map.param;
    std::vector<int> &type = map.type;
    for (int c = 0; c < wanted.columns.size(); ++c) {
        bool found = false;
        for (unsigned i = 0; i < table->num_cols; ++i) {
            auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
            if (wanted.columns[c].compare(QString::fromUtf8(col->name), Qt::CaseInsensitive) == 0) {
                param[i] = c + 1;
                type[i] = col->col_type;
                found = true;
                switch (col->col_type) {
                case MDB_BOOL:
                case MDB_BYTE:
                case MDB_INT:
                case MDB_LONGINT:
                case MDB_FLOAT:
                case MDB_DOUBLE:
                case MDB_TEXT:
                    break;
                default:
                    throw DatabaseError(
                        QStringLiteral("Column %1.%2 of '%3' has a type the program cannot read (%4).")
                            .arg(QLatin1String(wanted.name), wanted.columns[c], native(path))
                            .arg(col->col_type));
                }
                break;
            }
        }
        if (!found)
            throw DatabaseError(QStringLiteral("Not a Dentora database: column %1.%2 is missing in '%3'.")
                                    .arg(QLatin1String(wanted.name), wanted.columns[c], native(path)));
    }
    return map;
}

void prepareInsert(sqlite3 *db, const HostTable &wanted, Statement &ins)
{
    QStringList marks;
    for (int c = 0; c < wanted.columns.size(); ++c)
        marks << QStringLiteral("?");
    const QByteArray sql = QStringLiteral("insert into \"%1\" (\"%2\") values (%3)")
                               .arg(QLatin1String(wanted.name), wanted.columns.join(QStringLiteral("\", \"")),
                                    marks.join(QStringLiteral(", ")))
                               .toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &ins.stmt, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)));
}

// Binds one field of the row in mdb's page buffer to parameter p.
void bindField(MdbHandle *mdb, sqlite3_stmt *ins, int p, int ty, const MdbField &field, bool jet3,
               std::u16string &text, const char *tableName)
{
    const auto *v = static_cast<const unsigned char *>(field.value);
    if (ty == MDB_BOOL) {
        // A Yes/No value lives in the null mask: set means Yes (-1).
        sqlite3_bind_int(ins, p, field.is_null ? 0 : -1);
        return;
    }
    if (field.is_null) {
        sqlite3_bind_null(ins, p);
        return;
    }
    if (field.start < 0 || field.siz < 0 || field.start + field.siz > int(mdb->fmt->pg_size))
        throw Inconsistent{
            QStringLiteral("a value of table %1 lies outside its page").arg(QLatin1String(tableName))};
    v = mdb->pg_buf + field.start;
    switch (ty) {
    case MDB_BYTE:
        sqlite3_bind_int(ins, p, field.siz >= 1 ? v[0] : 0);
        break;
    case MDB_INT:
        if (field.siz < 2)
            throw Inconsistent{QStringLiteral("a short value in table %1").arg(QLatin1String(tableName))};
        sqlite3_bind_int(ins, p, qint16(quint16(v[0] | v[1] << 8)));
        break;
    case MDB_LONGINT:
        if (field.siz < 4)
            throw Inconsistent{QStringLiteral("a short value in table %1").arg(QLatin1String(tableName))};
        sqlite3_bind_int64(ins, p, int32At(v));
        break;
    case MDB_FLOAT: {
        float f32 = 0;
        std::memcpy(&f32, v, qMin<size_t>(sizeof f32, size_t(field.siz)));
        sqlite3_bind_double(ins, p, f32);
        break;
    }
    case MDB_DOUBLE: {
        double f64 = 0;
        std::memcpy(&f64, v, qMin<size_t>(sizeof f64, size_t(field.siz)));
        sqlite3_bind_double(ins, p, f64);
        break;
    }
    case MDB_TEXT:
        if (jet3) {
            // Jet3 keeps text in the file's code page; mdbtools knows it.
            char *s = mdb_col_to_string(mdb, mdb->pg_buf, field.start, MDB_TEXT, field.siz);
            sqlite3_bind_text(ins, p, s ? s : "", -1, SQLITE_TRANSIENT);
            g_free(s);
        } else {
            decodeJet4Text(v, field.siz, text);
            sqlite3_bind_text16(ins, p, text.data(), int(text.size() * 2), SQLITE_TRANSIENT);
        }
        break;
    }
}

void copyTable(MdbHandle *mdb, sqlite3 *db, const HostTable &wanted, const QString &path, bool jet3)
{
    QByteArray name(wanted.name);
    MdbTable t;
    t.table = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    if (!t.table && listed(mdb, name))
        throw Inconsistent{QStringLiteral("table %1 could not be read").arg(QLatin1String(wanted.name))};
    if (!t.table)
        throw DatabaseError(QStringLiteral("Not a Dentora database: table %1 is missing in '%2'.")
                                .arg(QLatin1String(wanted.name), native(path)));
    MdbTableDef *table = t.table;
    if (!mdb_read_columns(table))
        throw Inconsistent{
            QStringLiteral("the columns of table %1 could not be read").arg(QLatin1String(wanted.name))};

    const ColumnMap map = columnMap(table, wanted, path);
    Statement ins;
    prepareInsert(db, wanted, ins);

    std::vector<MdbField> fields(table->num_cols);
    std::u16string text;
    unsigned rows = 0;
    mdb_rewind_table(table);
    while (mdb_fetch_row(table)) {
        // mdb_fetch_row leaves the row's page in pg_buf; crack it again here to
        // keep Null apart from '' and to read the text bytes unconverted.
        int start = 0;
        size_t len = 0;
        if (mdb_find_row(mdb, int(table->cur_row) - 1, &start, &len) != 0 || len == 0)
            throw Inconsistent{
                QStringLiteral("a row of table %1 could not be found").arg(QLatin1String(wanted.name))};
        const int n = mdb_crack_row(table, start & 0x1fff, len, fields.data());
        if (n < int(table->num_cols))
            throw Inconsistent{
                QStringLiteral("a row of table %1 could not be decoded").arg(QLatin1String(wanted.name))};
        sqlite3_reset(ins.stmt);
        for (unsigned f = 0; f < table->num_cols; ++f) {
            const MdbField &field = fields[f];
            const unsigned colnum = unsigned(field.colnum);
            if (colnum < table->num_cols && map.param[colnum])
                bindField(mdb, ins.stmt, map.param[colnum], map.type[colnum], field, jet3, text, wanted.name);
        }
        if (sqlite3_step(ins.stmt) != SQLITE_DONE)
            throw DatabaseError(
                QStringLiteral("Table %1 of '%2' cannot be copied: %3")
                    .arg(QLatin1String(wanted.name), native(path), QString::fromUtf8(sqlite3_errmsg(db))));
        ++rows;
    }
    // A page that could not be read ends the scan early, silently.
    if (rows != table->num_rows)
        throw Inconsistent{QStringLiteral("table %1 gave %2 of its %3 rows")
                               .arg(QLatin1String(wanted.name))
                               .arg(rows)
                               .arg(table->num_rows)};
}

// One attempt at reading the whole file into a new in-memory database.
sqlite3 *readFile(const QString &path, bool jet3)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw DatabaseError(QStringLiteral("cannot create the snapshot database"));
    }
    try {
        // Built once per read and thrown away whole: no journal, sorts in memory,
        // and statistics from a sample of each index (the plans need only their shape).
        exec(db, QStringLiteral(
                     "PRAGMA journal_mode = off; PRAGMA synchronous = off; PRAGMA temp_store = memory; "
                     "PRAGMA analysis_limit = 1000; begin"));
        for (const HostTable &wanted : hostTables())
            exec(db, QStringLiteral("create table \"%1\" (%2)").arg(QLatin1String(wanted.name), wanted.ddl));

        MdbFile file;
        // Read only: mdbtools then opens the file with O_RDONLY and writes nothing.
        file.mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
        if (!file.mdb)
            throw DatabaseError(QStringLiteral("Unrecognized database format '%1'.").arg(native(path)));
        if (!mdb_read_catalog(file.mdb, MDB_TABLE))
            throw Inconsistent{QStringLiteral("the list of tables could not be read")};
        for (const HostTable &wanted : hostTables())
            copyTable(file.mdb, db, wanted, path, jet3);

        exec(db, QStringLiteral("commit"));
        HostSchema::createIndexes(db);
        exec(db, QStringLiteral("PRAGMA query_only = 1"));
        return db;
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
}

} // namespace

struct MdbHost::Snapshot
{
    sqlite3 *db = nullptr;
    std::unique_ptr<accsql::AccessDialect> dialect;
    ~Snapshot()
    {
        dialect.reset();
        sqlite3_close(db);
    }
};

MdbHost::MdbHost(const QString &path, const QString &password) : m_path(path), m_password(password)
{
    load();
}

MdbHost::~MdbHost() = default;

sqlite3 *MdbHost::handle() const
{
    return m_snapshot ? m_snapshot->db : nullptr;
}

void MdbHost::load()
{
    constexpr int Attempts = 4;
    QString why;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(100 * attempt);
        const Stamp before = stampOf(m_path);
        const AccessHeader::Info info = AccessHeader::check(m_path, m_password);
        try {
            auto next = std::make_unique<Snapshot>();
            next->db = readFile(m_path, info.format == AccessHeader::Format::Jet3);
            if (stampOf(m_path) != before) {
                why = QStringLiteral("the file changed while it was read");
                continue;
            }
            next->dialect = std::make_unique<accsql::AccessDialect>(next->db, HostSchema::dialectOverrides());
            m_snapshot = std::move(next);
            m_stamp = before;
            ++m_reads;
            return;
        } catch (const Inconsistent &e) {
            why = e.why;
        }
    }
    throw DatabaseError(QStringLiteral("The database '%1' could not be read: %2.").arg(native(m_path), why));
}

bool MdbHost::refreshIfChanged()
{
    if (m_snapshot && stampOf(m_path) == m_stamp)
        return false;
    load();
    return true;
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
