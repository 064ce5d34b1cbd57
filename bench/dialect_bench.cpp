// Prints how long the Access dialect takes to translate each query text the
// program sends: the first time (parse, resolve, emit) and from the cache.

#include "access/AccessDialect.h"
#include "app/MainQueries.h"
#include "data/host/HostSchema.h"
#include "data/uPontar_Global.h"
#include "indicators/QueryBlocks.h"
#include "lists/DetailLists.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

// The texts as the program's own builders write them.
std::vector<std::pair<QString, QString>> programTexts()
{
    const QString month = QStringLiteral("'2023.04.'");
    IndicatorContext ctx;
    ctx.groupCodes = {QStringLiteral("01"), QStringLiteral("02")};
    ctx.dateFormatMode = 1;
    IndicatorContext tenChars = ctx;
    tenChars.dateFormatMode = 0;
    const Period period = periodRange(2023, 4, 24);
    std::vector<std::pair<QString, QString>> texts = {
        {QStringLiteral("users"), UserListSql},
        {QStringLiteral("login"),
         formatSql(LoginSql, {QuoteText(QStringLiteral("Kovács")), QuoteText(QStringLiteral("titok"))})},
        {QStringLiteral("surgeries"), SurgeryCodesSql},
        {QStringLiteral("I01-I02 summary"), indikator12Query(ctx, period).text()},
        {QStringLiteral("I01-I02 status list"), indikator12StatusListQuery(ctx, period).text()},
        {QStringLiteral("I01-I02 tooth list"), indikator12ToothListQuery(ctx, period, QString()).text()},
        {QStringLiteral("mis-coded count"), miscodedScreeningCountQuery(ctx, month).text()},
    };
    const std::pair<CareKind, const char *> cares[] = {{CareKind::Fogko, "Fogko"},
                                                       {CareKind::Barazda, "Barazda"},
                                                       {CareKind::Szures, "Szures"},
                                                       {CareKind::Szures2, "Szures2"}};
    for (const auto &[care, name] : cares) {
        const QString n = QLatin1String(name);
        texts.push_back({n + QStringLiteral(" N"), CareCountQuery(care, ctx, month, QString()).text()});
        texts.push_back({n + QStringLiteral(" D"), CareCountQuery(care, ctx, month, DoneFilter()).text()});
        texts.push_back(
            {n + QStringLiteral(" list (10 char)"), CareListQuery(care, tenChars, month, QString()).text()});
    }
    // A generated text: translation time grows with its length, not faster.
    for (int terms : {1000, 8000}) {
        QString having = QStringLiteral("count(*) > 0");
        for (int i = 1; i < terms; ++i)
            having += QStringLiteral(" and count(*) > ") + QString::number(i);
        texts.push_back({QStringLiteral("HAVING of %1 terms").arg(terms),
                         QStringLiteral("select taj from eset group by taj having ") + having});
    }
    return texts;
}

// Sorts its own copy, so the caller's samples keep their order. v must not be empty; the 25 cold
// samples give index 12, the 13th smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("host.db")).toUtf8();
    sqlite3 *db = nullptr;
    sqlite3_open(path.constData(), &db);
    HostSchema::create(db);
    HostSchema::createIndexes(db);

    std::printf("%-24s %7s %12s %12s\n", "query", "chars", "cold (us)", "cached (us)");
    for (const auto &[name, sql] : programTexts()) {
        std::vector<double> cold;
        for (int i = 0; i < 25; ++i) {
            accsql::AccessDialect dialect(db, HostSchema::dialectOverrides());
            dialect.translate(QStringLiteral("select kod from rendelo")); // reads the schema
            QElapsedTimer t;
            t.start();
            dialect.translate(sql);
            cold.push_back(double(t.nsecsElapsed()) / 1000.0);
        }
        accsql::AccessDialect dialect(db, HostSchema::dialectOverrides());
        dialect.translate(sql);
        // The cache hashes the whole text: fewer rounds for the long ones.
        const int rounds = std::max(100, int(20000 * 1000 / std::max<qsizetype>(1000, sql.size())));
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < rounds; ++i)
            dialect.translate(sql);
        const double cached = double(t.nsecsElapsed()) / 1000.0 / rounds;
        std::printf("%-24s %7lld %12.1f %12.3f\n", qPrintable(name), static_cast<long long>(sql.size()),
                    median(cold), cached);
    }
    sqlite3_close(db);
    return 0;
}
