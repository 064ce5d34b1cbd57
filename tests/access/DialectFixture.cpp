#include "DialectFixture.h"

#include "access/DatabaseError.h"
#include "data/SqlText.h"
#include "data/host/HostSchema.h"
#include "data/host/SqliteHost.h"
#include "data/uPontar_Adat.h"

#include <sqlite3.h>

namespace {

QString plainSchema()
{
    QStringList teeth;
    for (int i = 1; i <= 32; ++i)
        teeth << QStringLiteral("fog%1").arg(i);
    return QStringLiteral(
               "create table betegtorzs (azonosito, taj, tajtip, nev, szuldatum, torolve boolean, %1);"
               "create table eset (esetid int, betegid int, taj varchar(20), felvdatum varchar(11), "
               "rendelokod varchar(5), terites varchar(5));"
               "create table vegzettbeav (azonosito int, esetid int, beavkod varchar(10), fogszam);"
               "create table user (user varchar(50), pass varchar(50), torolve bit);"
               "create table rendelo (kod, torolve yesno);")
        .arg(teeth.join(QStringLiteral(", ")));
}

} // namespace

DialectFixture::DialectFixture(const QString &path, Form form) : m_path(path), m_form(form)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw DatabaseError(QStringLiteral("cannot create fixture"));
    m_db = db;
    // A fixture need not survive a power cut: skip the syncs that make row-by-row writing slow.
    HostSchema::exec(db, QStringLiteral("pragma synchronous = off; pragma journal_mode = memory"));
    if (form == Typed) {
        HostSchema::create(db);
        HostSchema::createIndexes(db);
    } else {
        HostSchema::exec(db, plainSchema());
    }
}

DialectFixture::~DialectFixture()
{
    m_host.reset();
    if (m_db)
        sqlite3_close(static_cast<sqlite3 *>(m_db));
}

void DialectFixture::exec(const QString &sql)
{
    HostSchema::exec(static_cast<sqlite3 *>(m_db), sql);
}

void DialectFixture::setPassword(const QString &password)
{
    HostSchema::setPassword(static_cast<sqlite3 *>(m_db), password);
}

// Another tool writes 1 for Yes; Dentora writes -1.
static QString yes(bool on, DialectFixture::Form form)
{
    return on ? (form == DialectFixture::Typed ? QStringLiteral("-1") : QStringLiteral("1"))
              : QStringLiteral("0");
}

int DialectFixture::patient(const QString &taj, const QString &name, const QString &birth, bool deleted,
                            const QString &tajtip)
{
    const int id = ++m_patients;
    exec(QStringLiteral("insert into betegtorzs (azonosito, taj, tajtip, nev, szuldatum, torolve) "
                        "values (%1, %2, %3, %4, %5, %6)")
             .arg(id)
             .arg(QuoteText(taj), QuoteText(tajtip), QuoteText(name),
                  birth.isNull() ? QStringLiteral("null") : QuoteText(birth), yes(deleted, m_form)));
    m_taj << taj;
    return id;
}

int DialectFixture::visit(int patient, const QString &date, const QString &surgery, const QString &terites)
{
    const int id = ++m_visits;
    exec(QStringLiteral("insert into eset (esetid, betegid, taj, felvdatum, rendelokod, terites) "
                        "values (%1, %2, %3, %4, %5, %6)")
             .arg(id)
             .arg(patient)
             .arg(QuoteText(m_taj.value(patient - 1)), QuoteText(date), QuoteText(surgery),
                  QuoteText(terites)));
    return id;
}

void DialectFixture::care(int visit, const QString &code, const QString &tooth)
{
    exec(QStringLiteral(
             "insert into vegzettbeav (azonosito, esetid, beavkod, fogszam) values (%1, %2, %3, %4)")
             .arg(++m_cares)
             .arg(visit)
             .arg(QuoteText(code), tooth.isNull() ? QStringLiteral("null") : QuoteText(tooth)));
}

void DialectFixture::user(const QString &name, const QString &pass, bool deleted)
{
    exec(QStringLiteral("insert into user (user, pass, torolve) values (%1, %2, %3)")
             .arg(QuoteText(name), QuoteText(pass), yes(deleted, m_form)));
}

void DialectFixture::surgery(const QString &code, bool deleted)
{
    exec(QStringLiteral("insert into rendelo (kod, torolve) values (%1, %2)")
             .arg(QuoteText(code), yes(deleted, m_form)));
}

SqliteHost &DialectFixture::host()
{
    if (!m_host) {
        sqlite3_close(static_cast<sqlite3 *>(m_db));
        m_db = nullptr;
        m_host = std::make_unique<SqliteHost>(m_path, QString());
    }
    return *m_host;
}

QStringList resultRows(const QueryResult &r)
{
    QStringList rows;
    for (int row = 0; row < r.rows; ++row) {
        QStringList fields;
        for (int c = 0; c < r.columns.size(); ++c) {
            const QVariant &v = r.at(row, c);
            fields << (v.isNull() ? QStringLiteral("\\N") : TUniQuery::valueText(v));
        }
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}
