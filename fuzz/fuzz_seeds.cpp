// Writes the program's own query texts, one file each, into the folder given:
// the dialect fuzz target starts from what the program really sends.

#include "indicators/QueryBlocks.h"
#include "lists/DetailLists.h"

#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds DIR\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;
    int n = 0;
    auto write = [&](const QString &sql) {
        QFile f(dir.filePath(QStringLiteral("program-%1.sql").arg(++n, 3, 10, QLatin1Char('0'))));
        if (f.open(QIODevice::WriteOnly))
            f.write(sql.toUtf8());
    };
    const Period period = periodRange(2023, 4, 24);
    for (int groupType : {1, 2}) {
        for (int mode : {0, 1}) {
            IndicatorContext ctx;
            ctx.groupCodes = {QStringLiteral("01"), QStringLiteral("02")};
            ctx.groupType = groupType;
            ctx.dateFormatMode = mode;
            for (int k = int(ListKind::Indikator12_Osszesites); k <= int(ListKind::Szures2Szures); ++k)
                write(listQuery(ListKind(k), ctx, periodRange(2023, 4, listSpan(ListKind(k)))));
            write(indikator12Query(ctx, period).text());
            write(miscodedScreeningCountQuery(ctx, period.LastMonth).text());
            for (CareKind kind : {CareKind::Fogko, CareKind::Barazda, CareKind::Szures, CareKind::Szures2}) {
                write(CareCountQuery(kind, ctx, period.LastMonth, QString()).text());
                write(CareCountQuery(kind, ctx, period.LastMonth, DoneFilter()).text());
            }
        }
    }
    std::printf("%d texts\n", n);
    return 0;
}
