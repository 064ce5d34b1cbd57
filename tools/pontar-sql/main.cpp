// pontar-sql: runs one Access SQL text on a host database file through the
// program's own connection and translation, and prints the result.

#include "ConnectionString.h"
#include "DatabaseError.h"
#include "SqliteHost.h"
#include "uPontar_Adat.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

const char *const Usage = "Usage: pontar-sql --db FILE [--password PW] [--translate] \"SQL\"\n";

// Tab-separated output: a field must not break its line or its row.
QString field(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("\\N");
    QString t = TUniQuery::ValueText(v);
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    t.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    t.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString db, password, sql;
    bool translate = false, haveSql = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--db") && i + 1 < args.size()) {
            db = args[++i];
        } else if (a == QLatin1String("--password") && i + 1 < args.size()) {
            password = args[++i];
        } else if (a == QLatin1String("--translate")) {
            translate = true;
        } else if (!haveSql && !a.startsWith(QLatin1String("--"))) {
            sql = a;
            haveSql = true;
        } else {
            err << Usage;
            return 1;
        }
    }
    if (db.isEmpty() || !haveSql) {
        err << Usage;
        return 1;
    }

    try {
        TUniConnection connection;
        connection.ConnectString =
            HostConnectString(password, db);
        connection.Open();
        if (translate) {
            // The Access database gets the text as it is.
            auto *host = dynamic_cast<SqliteHost *>(connection.backend());
            out << (host ? host->translate(sql) : sql) << '\n';
            return 0;
        }
        TUniQuery query(&connection, QStringLiteral("UniQuery"));
        query.SQL = sql;
        query.Open();
        const QueryResult &r = query.result();
        out << r.columns.join(QLatin1Char('\t')) << '\n';
        for (int row = 0; row < r.rows; ++row) {
            QStringList fields;
            for (int c = 0; c < r.columns.size(); ++c)
                fields << field(r.at(row, c));
            out << fields.join(QLatin1Char('\t')) << '\n';
        }
        return 0;
    } catch (const DatabaseError &e) {
        out.flush();
        err << e.message() << '\n';
        return 1;
    }
}
