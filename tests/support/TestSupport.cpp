#include "TestSupport.h"

#include "access/DatabaseError.h"
#include "data/host/ConnectionString.h"
#include "data/host/HostSchema.h"
#include "data/platform/AppDir.h"
#include "data/platform/Clock.h"
#include "data/platform/Shell.h"
#include "data/settings/Registry.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "indicators/Selection.h"
#include "ui/MessageBox.h"

#include <QSettings>
#include <sqlite3.h>

// Recorded messages and opened files of an earlier test are cleared here as well, so a test starts
// with empty records. The paths lie in m_dir, which as a member already exists when this body
// runs.
TestSeams::TestSeams(const QDateTime &now)
{
    MessageBox::setTestMode(true);
    MessageBox::clearShown();
    Shell::setTestMode(true);
    Shell::clearOpened();
    Clock::setFixed(now);
    AppDir::setOverride(m_dir.path());
    // Never the machine's own /etc/pontar: a folder that does not exist.
    AppDir::setSystemConfigOverride(m_dir.path() + QStringLiteral("/etc-pontar"));
    // The per-user registry key lives in the temporary folder too.
    Registry::setStandIn(m_dir.path() + QStringLiteral("/registry.ini"));
    resetGlobals();
    Selection::current().reset();
}

// Null values switch the overrides and the fixed clock off. MessageBox and Shell stay in test
// mode. The temporary folder is removed after this body, when m_dir is destroyed.
TestSeams::~TestSeams()
{
    AppDir::setOverride(QString());
    AppDir::setSystemConfigOverride(QString());
    Registry::setStandIn(QString());
    Clock::setFixed(QDateTime());
    MessageBox::clearShown();
    Shell::clearOpened();
}

FixtureDb::FixtureDb(const QString &path) : m_path(path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        throw DatabaseError(QStringLiteral("cannot create fixture"));
    m_db = db;
    HostSchema::create(db);
    HostSchema::createIndexes(db);
}

FixtureDb::~FixtureDb()
{
    close();
}

// May be called more than once: the handle is set to null, so the destructor does nothing after an
// explicit close.
void FixtureDb::close()
{
    if (m_db)
        sqlite3_close(static_cast<sqlite3 *>(m_db));
    m_db = nullptr;
}

void FixtureDb::exec(const QString &sql)
{
    HostSchema::exec(static_cast<sqlite3 *>(m_db), sql);
}

// Ids count up from 1 within one FixtureDb. The TAJ is remembered under the id because visit
// writes it into its own row too.
int FixtureDb::patient(const QString &taj, const QString &name, const QString &birth, bool deleted,
                       const QString &tajtip)
{
    const int id = m_nextPatient++;
    exec(QStringLiteral("insert into betegtorzs (azonosito, taj, tajtip, nev, szuldatum, torolve) "
                        "values (%1, %2, %3, %4, %5, %6)")
             .arg(id)
             .arg(QuoteText(taj), QuoteText(tajtip), QuoteText(name), QuoteText(birth))
             .arg(deleted ? -1 : 0));
    m_taj[id] = taj;
    return id;
}

int FixtureDb::visit(int patientId, const QString &date, const QString &surgery, const QString &terites)
{
    const int id = m_nextVisit++;
    // The texts are filled in by one arg call, in a single pass, so a percent sign and digit
    // inside one of them is not taken for a placeholder.
    exec(
        QStringLiteral("insert into eset (esetid, betegid, taj, felvdatum, rendelokod, terites) "
                       "values (%1, %2, %3, %4, %5, %6)")
            .arg(id)
            .arg(patientId)
            .arg(QuoteText(m_taj.value(patientId)), QuoteText(date), QuoteText(surgery), QuoteText(terites)));
    return id;
}

// A null tooth is stored as SQL null; an empty but non-null string goes in as quoted text.
void FixtureDb::care(int visitId, const QString &code, const QString &tooth)
{
    exec(QStringLiteral("insert into vegzettbeav (esetid, beavkod, fogszam) values (%1, %2, %3)")
             .arg(visitId)
             .arg(QuoteText(code), tooth.isNull() ? QStringLiteral("null") : QuoteText(tooth)));
}

void FixtureDb::user(const QString &name, const QString &pass, bool deleted)
{
    exec(QStringLiteral("insert into user (user, pass, torolve) values (%1, %2, %3)")
             .arg(QuoteText(name), QuoteText(pass))
             .arg(deleted ? -1 : 0));
}

void FixtureDb::surgery(const QString &code, bool deleted)
{
    exec(QStringLiteral("insert into rendelo (kod, torolve) values (%1, %2)")
             .arg(QuoteText(code))
             .arg(deleted ? -1 : 0));
}

void FixtureDb::setPassword(const QString &password)
{
    HostSchema::setPassword(static_cast<sqlite3 *>(m_db), password);
}

// The connection is closed before its connect string changes, so the function can be called again
// to move from one file to another. dmAdat is created on first use and kept.
void ConnectTestDatabase(const QString &path, const QString &password)
{
    if (!dmAdat)
        dmAdat = new TdmAdat();
    dmAdat->UniConnection->close();
    dmAdat->UniConnection->connectString = hostConnectString(password, path);
    dmAdat->UniConnection->open();
}

void DisconnectTestDatabase()
{
    if (dmAdat)
        dmAdat->UniConnection->close();
}
