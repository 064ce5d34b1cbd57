#include "data/host/SqliteHost.h"

#include "access/AccessDialect.h"
#include "access/DatabaseError.h"
#include "access/SqliteStatement.h"
#include "data/host/DbPassword.h"
#include "data/host/HostSchema.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QUrl>
#include <cmath>
#include <sqlite3.h>

namespace {

// SQLite counts every allocation under a global lock unless told not to
// before it starts; the program reads no such count, and the queries' sorts
// allocate for every row.
[[maybe_unused]] const int memoryCountsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

// Runs a statement on the raw connection (no translation): for the checks made
// while opening the file.
QueryResult runRaw(sqlite3 *db, const QString &sql)
{
    SqliteStatement stmt(db, sql);
    sqlite3_stmt *s = stmt.handle();
    QueryResult r;
    const int n = sqlite3_column_count(s);
    for (int i = 0; i < n; ++i)
        r.columns << QString::fromUtf8(sqlite3_column_name(s, i));
    while (stmt.next()) {
        for (int i = 0; i < n; ++i) {
            switch (sqlite3_column_type(s, i)) {
            case SQLITE_INTEGER:
                r.cells << QVariant(qlonglong(sqlite3_column_int64(s, i)));
                break;
            case SQLITE_FLOAT:
                r.cells << QVariant(sqlite3_column_double(s, i));
                break;
            case SQLITE_NULL:
                r.cells << QVariant();
                break;
            case SQLITE_BLOB:
                r.cells << QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(s, i)),
                                               sqlite3_column_bytes(s, i)));
                break;
            default:
                r.cells << QVariant(QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i)));
            }
        }
        ++r.rows;
    }
    return r;
}

// Hex digits only, in pairs: QByteArray::fromHex() skips anything else, and a
// damaged entry must not read as a shorter (or empty) one.
bool strictHex(const QVariant &value, QByteArray &out)
{
    if (value.typeId() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    if (text.isEmpty() || text.size() % 2 != 0)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    out = QByteArray::fromHex(text.toLatin1());
    return true;
}

// A file with a password entry opens only with that password. An entry that is
// incomplete, repeated or not a hash of the expected form locks the file for
// everyone rather than letting anyone in.
void checkPassword(sqlite3 *db, const QString &password)
{
    const QueryResult info =
        runRaw(db, QStringLiteral("select lower(name), value from pontar_dbinfo "
                                  "where lower(name) in ('password_salt', 'password_hash')"));
    if (info.rows == 0)
        return;
    QByteArray salt, hash;
    int salts = 0, hashes = 0;
    bool wellFormed = true;
    for (int i = 0; i < info.rows; ++i) {
        const bool isSalt = info.at(i, 0).toString() == QLatin1String("password_salt");
        ++(isSalt ? salts : hashes);
        wellFormed = strictHex(info.at(i, 1), isSalt ? salt : hash) && wellFormed;
    }
    if (!wellFormed || salts != 1 || hashes != 1 || hash.size() != 32)
        throw DatabaseError(QStringLiteral("The password entry of the database is damaged."));
    // The key derivation takes a good part of a second by design. Another
    // connection to the same entry with a password that passed it already (the
    // trend's workers, the file opened again) is let in on a plain digest of
    // entry and password, kept in memory only.
    const QByteArray digest = QCryptographicHash::hash(
        salt.toHex() + ':' + hash.toHex() + ':' + password.toUtf8(), QCryptographicHash::Sha256);
    static QMutex checkedLock;
    static QSet<QByteArray> checked;
    {
        const QMutexLocker locker(&checkedLock);
        if (checked.contains(digest))
            return;
    }
    const QByteArray given = DbPassword::hash(password, salt);
    char diff = 0;
    for (int i = 0; i < hash.size(); ++i)
        diff |= char(given[i] ^ hash[i]);
    if (diff != 0)
        throw DatabaseError(QStringLiteral("Not a valid password."));
    const QMutexLocker locker(&checkedLock);
    checked.insert(digest);
}

// Decides how the file can be read without anything being created beside it.
// A reader of a WAL-mode file creates the log (-wal) and its index (-shm) when
// they are missing, even on a read-only connection. When they are both there,
// another program has the file open and its index is shared as it is; when
// the log is missing or empty, the main file holds everything and is read as
// unchanging, without locks or companions. A log with content and no index is
// left from a writer that stopped: only a writer can take it in. A file in
// rollback mode is read as it is: a reader creates nothing there, and a hot
// journal is reported by the first read.
bool readableWithoutCompanions(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false; // SQLite reports it
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return false;
    const bool walMode = header[18] == 2 || header[19] == 2;
    if (!walMode)
        return false;
    const QFileInfo log(path + QStringLiteral("-wal"));
    const QFileInfo index(path + QStringLiteral("-shm"));
    if (log.exists() && index.exists())
        return false;
    if (!log.exists() || log.size() == 0)
        return true;
    throw HostFileStateError(NeedsWriteAccessText);
}

} // namespace

SqliteHost::SqliteHost(const QString &path, const QString &password)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        throw DatabaseError(QStringLiteral("Database file not found: %1").arg(path));

    const QString absolute = QFileInfo(path).absoluteFilePath();
    const bool immutable = readableWithoutCompanions(absolute);
    // Read only at the connection level: nothing sent through it can write.
    QByteArray uri = QUrl::fromLocalFile(absolute).toEncoded();
    if (immutable)
        uri += "?immutable=1";
    const int rc = sqlite3_open_v2(uri.constData(), &m_db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    try {
        if (rc != SQLITE_OK) {
            if (!m_db)
                throw DatabaseError(QStringLiteral("cannot open database"));
            throwSqliteError(m_db);
        }
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_busy_timeout(m_db, 2000);
        runRaw(m_db, QStringLiteral("PRAGMA query_only = 1"));
        // A refresh reads the last two years of a large practice several times
        // over; keep those pages in memory between its queries.
        runRaw(m_db, QStringLiteral("PRAGMA cache_size = -32768"));

        const QueryResult tables =
            runRaw(m_db, QStringLiteral("select lower(name) from sqlite_master where type = 'table'"));
        QStringList names;
        for (int i = 0; i < tables.rows; ++i)
            names << tables.at(i, 0).toString();
        for (const char *required : {"betegtorzs", "eset", "vegzettbeav", "user", "rendelo"}) {
            if (!names.contains(QLatin1String(required)))
                throw DatabaseError(
                    QStringLiteral("Not a Dentora database: table %1 is missing").arg(required));
        }

        if (names.contains(QLatin1String("pontar_dbinfo")))
            checkPassword(m_db, password);
        m_dialect = std::make_unique<accsql::AccessDialect>(m_db, HostSchema::dialectOverrides());
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

SqliteHost::~SqliteHost()
{
    m_dialect.reset();
    if (m_db)
        sqlite3_close(m_db);
}

QString SqliteHost::translate(const QString &accessSql)
{
    return m_dialect->translate(accessSql).sql;
}

QueryResult SqliteHost::select(const QString &accessSql)
{
    return selectOn(m_db, *m_dialect, accessSql);
}

QueryResult SqliteHost::selectOn(sqlite3 *db, accsql::AccessDialect &dialect, const QString &accessSql)
{
    const accsql::Translation &t = dialect.translate(accessSql);
    QueryResult r = runRaw(db, t.sql);
    if (!t.columns.isEmpty() && t.columns.size() == r.columns.size())
        r.columns = t.columns;
    // Date values travel through SQLite as Access date serials (days since
    // 1899-12-30); hand them on as dates.
    for (int c = 0; c < t.kinds.size() && c < r.columns.size(); ++c) {
        if (t.kinds[c] != accsql::ValueKind::Date)
            continue;
        for (int row = 0; row < r.rows; ++row) {
            QVariant &v = r.cells[row * r.columns.size() + c];
            if (!v.isNull() && (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong))
                v = QVariant(QDate(1899, 12, 30).addDays(qint64(std::floor(v.toDouble()))));
        }
    }
    return r;
}
