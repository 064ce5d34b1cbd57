// Prints how long the Access dialect takes to translate each query text the
// program sends: the first time (parse, resolve, emit) and from the cache.

#include "ProgramQueries.h"

#include "HostSchema.h"
#include "access/AccessDialect.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace ProgramQueries;

namespace {

std::vector<std::pair<QString, QString>> programTexts()
{
    const QString month = QStringLiteral("'2023.04.'");
    const QString first = QStringLiteral("'2021.05.'");
    Context ctx;
    Context tenChars;
    tenChars.dateFormatMode = 0;
    const QString taj = QStringLiteral("123456789");
    std::vector<std::pair<QString, QString>> texts = {
        {QStringLiteral("users"), UserList()},
        {QStringLiteral("login"), LoginCheck(QStringLiteral("Kovács"), QStringLiteral("titok"))},
        {QStringLiteral("surgeries"), SurgeryCodes()},
        {QStringLiteral("patient name"), PatientName(taj)},
        {QStringLiteral("birth date"), PatientBirthDate(taj)},
        {QStringLiteral("last filling"),
         LastTreatment(ctx, taj, QStringLiteral("11"), QStringLiteral("('TA100', 'TA101', 'TA102', 'TA103')"))},
        {QStringLiteral("tooth status"), ToothStatusCount(taj, 8)},
        {QStringLiteral("last tartar"),
         LastPrevention(ctx, taj, QStringLiteral("datum_fogko"), QStringLiteral("('TA111', 'TA112')"))},
        {QStringLiteral("pregnancy"),
         PregnancyCare(ctx, taj, QStringLiteral(">="), QStringLiteral("2022.08.15."))},
        {QStringLiteral("I01-I02 summary"), Indikator12Summary(ctx, first, month)},
        {QStringLiteral("I01-I02 status list"), Indikator12StatusList(ctx, first, month)},
        {QStringLiteral("I01-I02 tooth list"), Indikator12ToothList(ctx, first, month, QString())},
        {QStringLiteral("mis-coded count"), MiscodedScreeningCount(ctx, month)},
    };
    const std::pair<Care, const char *> cares[] = {
        {Care::Fogko, "Fogko"}, {Care::Barazda, "Barazda"}, {Care::Szures, "Szures"}, {Care::Szures2, "Szures2"}};
    for (const auto &[care, name] : cares) {
        const QString n = QLatin1String(name);
        texts.push_back({n + QStringLiteral(" N"), CareCountQuery(care, ctx, month, QString())});
        texts.push_back({n + QStringLiteral(" D"), CareCountQuery(care, ctx, month, DoneFilter())});
        texts.push_back({n + QStringLiteral(" list (10 char)"), CareListQuery(care, tenChars, month, QString())});
    }
    return texts;
}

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
            accsql::AccessDialect dialect(db);
            dialect.translate(QStringLiteral("select kod from rendelo")); // reads the schema
            QElapsedTimer t;
            t.start();
            dialect.translate(sql);
            cold.push_back(double(t.nsecsElapsed()) / 1000.0);
        }
        accsql::AccessDialect dialect(db);
        dialect.translate(sql);
        const int rounds = 20000;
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
