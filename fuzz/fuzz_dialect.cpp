// Any text given to the Access dialect: translated, and when it translates,
// run for a bounded number of steps. A DatabaseError is an answer; a crash,
// a sanitizer report or a hang is a finding.

#include "access/AccessDialect.h"
#include "access/DatabaseError.h"
#include "data/host/HostSchema.h"

#include <QString>
#include <cstdint>
#include <sqlite3.h>

namespace {

sqlite3 *database()
{
    static sqlite3 *db = [] {
        sqlite3 *d = nullptr;
        sqlite3_open(":memory:", &d);
        HostSchema::create(d);
        HostSchema::exec(d, QStringLiteral("insert into betegtorzs (azonosito, taj, nev, szuldatum) "
                                           "values (1, '123456789', 'Kovács Éva', '1980.01.01.')"));
        // The program's indexes and statistics, so that the translation
        // counts shares and writes its hints and bounds as on a real file.
        HostSchema::createIndexes(d);
        // A long-running text is cut off, not waited for.
        sqlite3_progress_handler(
            d, 100000, [](void *) { return 1; }, nullptr);
        return d;
    }();
    return db;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    sqlite3 *db = database();
    static accsql::AccessDialect *dialect = new accsql::AccessDialect(db, HostSchema::dialectOverrides());
    const QString sql = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray translated;
    try {
        translated = dialect->translate(sql).sql.toUtf8();
    } catch (const DatabaseError &) {
        return 0;
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, translated.constData(), int(translated.size()), &stmt, nullptr) == SQLITE_OK) {
        for (int row = 0; row < 100 && sqlite3_step(stmt) == SQLITE_ROW; ++row) {
        }
    }
    sqlite3_finalize(stmt);
    return 0;
}
