// pontar-sql: runs one Access SQL text on a host database file through the
// program's own connection and translation, and prints the result.

#include "access/DatabaseError.h"
#include "data/SqlText.h"
#include "data/host/ConnectionString.h"
#include "data/host/MdbHost.h"
#include "data/host/SqliteHost.h"
#include "data/platform/NumericLocale.h"
#include "data/platform/StandardOutput.h"
#include "data/settings/AdminSettings.h"
#include "data/uPontar_Adat.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// Without --password the database password of pontar-admin.ini, as the other
// tools take it; "--" ends the options, for an SQL text that starts with "--".
const char *const Usage = "Usage: pontar-sql --db FILE [--password PW] [--translate] [--] \"SQL\"\n";

// Tab-separated output: a field must not break its line or its row.
QString field(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("\\N");
    return tabField(TUniQuery::valueText(v));
}

// 0 when everything printed reached standard output, else 1 with a message.
int finish(QTextStream &out, QTextStream &err)
{
    out.flush();
    if (out.status() == QTextStream::Ok && StandardOutput::finish())
        return 0;
    err << "pontar-sql: standard output could not be written\n";
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NumericLocale::useC();
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString db, password, sql;
    bool translate = false, haveSql = false, havePassword = false, optionsEnded = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (optionsEnded || (!haveSql && !a.startsWith(QLatin1String("--")))) {
            if (haveSql) {
                err << Usage;
                return 1;
            }
            sql = a;
            haveSql = true;
        } else if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--db") && i + 1 < args.size()) {
            db = args[++i];
        } else if (a == QLatin1String("--password") && i + 1 < args.size()) {
            password = args[++i];
            havePassword = true;
        } else if (a == QLatin1String("--translate")) {
            translate = true;
        } else {
            err << Usage;
            return 1;
        }
    }
    if (db.isEmpty() || !haveSql) {
        err << Usage;
        return 1;
    }

    if (!havePassword)
        password = AdminSettings::databasePassword();

    try {
        TUniConnection connection;
        connection.connectString = hostConnectString(password, db);
        connection.open();
        if (translate) {
            // The Access database gets the text as it is.
            if (auto *host = dynamic_cast<SqliteHost *>(connection.backend()))
                out << host->translate(sql) << '\n';
            else if (auto *mdb = dynamic_cast<MdbHost *>(connection.backend()))
                out << mdb->translate(sql) << '\n';
            else
                out << sql << '\n';
            return finish(out, err);
        }
        TUniQuery query(&connection, QStringLiteral("UniQuery"));
        query.sql = sql;
        query.open();
        const QueryResult &r = query.result();
        out << r.columns.join(QLatin1Char('\t')) << '\n';
        for (int row = 0; row < r.rows; ++row) {
            QStringList fields;
            for (int c = 0; c < r.columns.size(); ++c)
                fields << field(r.at(row, c));
            out << fields.join(QLatin1Char('\t')) << '\n';
        }
        return finish(out, err);
    } catch (const DatabaseError &e) {
        out.flush();
        err << e.message() << '\n';
        return 1;
    }
}
