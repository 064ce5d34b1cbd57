#include "data/host/HostSchema.h"

#include "access/DatabaseError.h"
#include "data/host/DbPassword.h"

#include <QStringList>
#include <sqlite3.h>

namespace HostSchema {

void exec(sqlite3 *db, const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : "error");
        sqlite3_free(err);
        throw DatabaseError(msg);
    }
}

void create(sqlite3 *db)
{
    QStringList teeth;
    for (int i = 1; i <= 32; ++i)
        teeth << QStringLiteral("fog%1 text").arg(i);
    exec(db, QStringLiteral("create table betegtorzs (azonosito integer primary key, taj text, tajtip text, "
                            "nev text, szuldatum text, torolve integer not null default 0, %1);")
                 .arg(teeth.join(QStringLiteral(", "))));
    exec(db, QStringLiteral(
                 "create table eset (esetid integer primary key, betegid integer, taj text, "
                 "felvdatum text, rendelokod text, terites text);"
                 "create table vegzettbeav (azonosito integer primary key, esetid integer, "
                 "beavkod text, fogszam text);"
                 "create table user (user text primary key, pass text, torolve integer not null default 0);"
                 "create table rendelo (kod text primary key, torolve integer not null default 0);"
                 "create table pontar_dbinfo (name text primary key, value text);"));
}

void createIndexes(sqlite3 *db)
{
    exec(db, QStringLiteral(
                 // The month's visits with what the indicator blocks read of them, and
                 // the patient columns they read, apart from the wide patient rows.
                 "create index if not exists ix_eset_felvdatum on eset "
                 "(felvdatum, rendelokod, betegid, terites, taj);"
                 // A patient's visits of a period, read without the table.
                 "create index if not exists ix_eset_betegid on eset (betegid, felvdatum, rendelokod, taj);"
                 "create index if not exists ix_vegzettbeav_esetid on vegzettbeav (esetid, beavkod, fogszam);"
                 // A rare code list's interventions: the translation looks codes
                 // up without regard to ASCII case, one entry per code, and the
                 // visit comes next, so that a span of months (its range of
                 // visit ids) reads only its own entries. Common code lists are
                 // kept off this index, read per visit from the one above.
                 "create index if not exists ix_vegzettbeav_beavkod on vegzettbeav "
                 "(beavkod collate nocase, esetid, fogszam);"
                 "create index if not exists ix_betegtorzs_taj on betegtorzs (taj);"
                 "create index if not exists ix_betegtorzs_azonosito on betegtorzs "
                 "(azonosito, tajtip, torolve, szuldatum, taj, nev);"
                 "analyze;"));
}

void setPassword(sqlite3 *db, const QString &password)
{
    exec(db, QStringLiteral("delete from pontar_dbinfo where name in ('password_salt', 'password_hash')"));
    if (password.isEmpty())
        return;
    const QByteArray salt = DbPassword::newSalt();
    const QByteArray hash = DbPassword::hash(password, salt);
    exec(db, QStringLiteral("insert into pontar_dbinfo (name, value) values ('password_salt', '%1'), "
                            "('password_hash', '%2')")
                 .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(hash.toHex())));
}

accsql::SchemaOverrides dialectOverrides()
{
    accsql::SchemaOverrides o;
    // torolve is Yes/No, stored as -1/0; the two date columns hold text
    // whatever their declared type says.
    o.columnKinds.insert(QStringLiteral("torolve"), accsql::ValueKind::Boolean);
    o.columnKinds.insert(QStringLiteral("felvdatum"), accsql::ValueKind::Text);
    o.columnKinds.insert(QStringLiteral("szuldatum"), accsql::ValueKind::Text);
    // The program's own bookkeeping table is not part of Dentora's database.
    o.hiddenTables << QStringLiteral("pontar_dbinfo");
    // Dentora numbers visits as they are entered, so a span of months of
    // visits is a range of visit ids, and a visit's interventions can be read
    // for just that range from the code index (code, then visit).
    o.planner.idOrderedColumns << QStringLiteral("eset.felvdatum");
    // A code list that keeps a few hundredths of the interventions or more
    // (fillings, tartar removal, screenings) is read faster through each
    // visit's own interventions than looked up in the code index visit by visit.
    o.planner.commonListShare = 0.03;
    // Where the file cannot count: a month is a narrow part of a history of
    // years, and a code list keeps few interventions.
    o.planner.monthShare = 0.05;
    o.planner.codeListShare = 0.01;
    return o;
}

} // namespace HostSchema
