#include "data/host/OdbcHost.h"

#include "access/DatabaseError.h"
#include "data/host/ConnectionString.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

QString OdbcHost::connectionString(const QString &path, const QString &password)
{
    return QStringLiteral("DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=%1;PWD=%2;"
                          "ReadOnly=1;Exclusive=0")
        .arg(odbcValue(path), odbcValue(password));
}

OdbcHost::OdbcHost(const QString &path, const QString &password)
    : m_name(QStringLiteral("pontar-odbc-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC")))
        throw AccessDriverMissing(QStringLiteral("The ODBC driver is not available."));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), m_name);
    db.setDatabaseName(connectionString(path, password));
    db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY"));
    if (!db.open()) {
        const QSqlError error = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        // The driver manager's states: no such driver (IM002), one that cannot
        // be loaded (IM003), a 32-bit driver for a 64-bit program (IM014); Wine
        // hands the call to unixODBC, which says it in words.
        const QString states = error.nativeErrorCode() + QLatin1Char(' ') + error.text();
        for (const char *state : {"IM002", "IM003", "IM014", "Can't open lib"})
            if (states.contains(QLatin1String(state)))
                throw AccessDriverMissing(error.text());
        throw DatabaseError(error.text());
    }
}

OdbcHost::~OdbcHost()
{
    {
        // The inner scope ends this handle before removeDatabase() runs; false keeps the lookup
        // from opening the connection again.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QueryResult OdbcHost::select(const QString &accessSql)
{
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.setForwardOnly(true);
    if (!q.exec(accessSql))
        throw DatabaseError(q.lastError().text());
    QueryResult r;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        r.columns << rec.fieldName(i);
    while (q.next()) {
        // Cells lie row after row: with 3 columns, row 2, column 1 is cell 2 * 3 + 1 = 7.
        for (int i = 0; i < rec.count(); ++i)
            r.cells << q.value(i);
        ++r.rows;
    }
    return r;
}
