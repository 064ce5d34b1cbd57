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

const QVector<Table> &tables()
{
    using Key = Column::Key;
    static const QVector<Table> all = [] {
        const QString integer = QStringLiteral("integer"), text = QStringLiteral("text");
        // Yes/No, stored as -1/0.
        const Column torolve{QStringLiteral("torolve"), QStringLiteral("integer not null default 0"),
                             Key::None, true, accsql::ValueKind::Boolean};
        Table betegtorzs{QStringLiteral("betegtorzs"),
                         {{QStringLiteral("azonosito"), integer, Key::Both},
                          {QStringLiteral("taj"), text},
                          {QStringLiteral("tajtip"), text},
                          {QStringLiteral("nev"), text},
                          // The two date columns hold text whatever their declared type says.
                          {QStringLiteral("szuldatum"), text, Key::None, true, accsql::ValueKind::Text},
                          torolve},
                         {{QStringLiteral("ix_betegtorzs_taj"), QStringLiteral("(taj)")},
                          {QStringLiteral("ix_betegtorzs_azonosito"),
                           QStringLiteral("(azonosito, tajtip, torolve, szuldatum, taj, nev)")}}};
        for (int i = 1; i <= 32; ++i)
            betegtorzs.columns.push_back({QStringLiteral("fog%1").arg(i), text});
        return QVector<Table>{
            betegtorzs,
            {QStringLiteral("eset"),
             {{QStringLiteral("esetid"), integer, Key::Both},
              {QStringLiteral("betegid"), integer},
              {QStringLiteral("taj"), text},
              {QStringLiteral("felvdatum"), text, Key::None, true, accsql::ValueKind::Text},
              {QStringLiteral("rendelokod"), text},
              {QStringLiteral("terites"), text}},
             // The month's visits with what the indicator blocks read of them, and
             // the patient columns they read, apart from the wide patient rows.
             {{QStringLiteral("ix_eset_felvdatum"),
               QStringLiteral("(felvdatum, rendelokod, betegid, terites, taj)")},
              // A patient's visits of a period, read without the table.
              {QStringLiteral("ix_eset_betegid"), QStringLiteral("(betegid, felvdatum, rendelokod, taj)")}}},
            {QStringLiteral("vegzettbeav"),
             {{QStringLiteral("azonosito"), integer, Key::Both, false},
              {QStringLiteral("esetid"), integer},
              {QStringLiteral("beavkod"), text},
              {QStringLiteral("fogszam"), text}},
             {{QStringLiteral("ix_vegzettbeav_esetid"), QStringLiteral("(esetid, beavkod, fogszam)")},
              // A rare code list's interventions: the translation looks codes
              // up without regard to ASCII case, one entry per code, and the
              // visit comes next, so that a span of months (its range of
              // visit ids) reads only its own entries. Common code lists are
              // kept off this index, read per visit from the one above.
              {QStringLiteral("ix_vegzettbeav_beavkod"),
               QStringLiteral("(beavkod collate nocase, esetid, fogszam)"), true}}},
            // Codes and names are not unique in Access (a deleted surgery and its
            // successor may share a code).
            {QStringLiteral("user"),
             {{QStringLiteral("user"), text, Key::EmbeddedOnly}, {QStringLiteral("pass"), text}, torolve},
             {}},
            {QStringLiteral("rendelo"), {{QStringLiteral("kod"), text, Key::EmbeddedOnly}, torolve}, {}},
            {QStringLiteral("pontar_dbinfo"),
             {{QStringLiteral("name"), text, Key::EmbeddedOnly}, {QStringLiteral("value"), text}},
             {},
             false},
        };
    }();
    return all;
}

QString columnDefinitions(const Table &table, bool snapshot)
{
    QStringList defs;
    for (const Column &c : table.columns) {
        if (snapshot && !c.inAccess)
            continue;
        const bool key = c.key == Column::Key::Both || (c.key == Column::Key::EmbeddedOnly && !snapshot);
        defs << c.name + QLatin1Char(' ') + c.type + (key ? QStringLiteral(" primary key") : QString());
    }
    return defs.join(QStringLiteral(", "));
}

QString indexSql(const Table &table, const Index &index)
{
    return QStringLiteral("create index if not exists %1 on %2 %3")
        .arg(index.name, table.name, index.columns);
}

void create(sqlite3 *db)
{
    QString sql;
    for (const Table &t : tables())
        sql += QStringLiteral("create table %1 (%2);").arg(t.name, columnDefinitions(t));
    exec(db, sql);
}

void createIndexes(sqlite3 *db)
{
    QString sql;
    for (const Table &t : tables())
        for (const Index &i : t.indexes)
            sql += indexSql(t, i) + QLatin1Char(';');
    exec(db, sql + QStringLiteral("analyze;"));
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
    for (const Table &t : tables()) {
        for (const Column &c : t.columns)
            if (c.kind)
                o.columnKinds.insert(c.name, *c.kind);
        if (!t.dentoras)
            o.hiddenTables << t.name;
    }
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
