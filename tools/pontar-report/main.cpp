// pontar-report: the month's indicator figures of a group of surgeries, as one
// JSON object, computed by the very functions the program's windows use.

#include "AdminSettings.h"
#include "DatabaseError.h"
#include "details/DetailLists.h"
#include "groups/GroupDefinition.h"
#include "indicators/Indicators.h"
#include "indicators/trend/TrendExport.h"
#include "uPontar_Adat.h"
#include "uPontar_Global.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr int QueryFailed = 1;
constexpr int BadArguments = 2;

const QString Usage = QStringLiteral("usage: pontar-report --db FILE [--password PW] --type Felnőtt|Gyermek|Vegyes "
                                     "--codes 01,02 --year 2023 --month 4 [--date-format 10|11] [--list KIND] "
                                     "[--trend N [--format json|csv]]");

int fail(const QString &message, int code)
{
    std::fprintf(stderr, "pontar-report: %s\n", message.simplified().toLocal8Bit().constData());
    return code;
}

struct Request
{
    QString database;
    QString password;
    IndicatorContext ctx;
    int year = 0;
    int month = 0;
    bool list = false;
    ListKind listKind = ListKind::Indikator12_Osszesites;
    int trendMonths = 0; // 0: the one month
    bool csv = false;
};

// Reads the arguments into request; returns the one-line problem, or "".
QString ParseArguments(const QCommandLineParser &parser, Request &request)
{
    for (const char *name : {"db", "type", "codes", "year", "month"})
        if (!parser.isSet(QLatin1String(name)))
            return QStringLiteral("--%1 is missing; %2").arg(QLatin1String(name), Usage);

    request.database = parser.value(QStringLiteral("db"));
    if (!QFileInfo(request.database).isFile())
        return QStringLiteral("no such database file: %1").arg(request.database);
    request.password = parser.isSet(QStringLiteral("password")) ? parser.value(QStringLiteral("password"))
                                                                 : AdminSettings::databasePassword();

    // The group types as the groups store them: a mixed group counts as adult.
    const QString type = parser.value(QStringLiteral("type"));
    if (type == QStringLiteral("Felnőtt") || type == QStringLiteral("Vegyes"))
        request.ctx.groupType = 1;
    else if (type == QStringLiteral("Gyermek"))
        request.ctx.groupType = 2;
    else
        return QStringLiteral("unknown group type \"%1\" (Felnőtt, Gyermek or Vegyes)").arg(type);

    request.ctx.groupCodeList =
        GroupCodeListOf(parser.value(QStringLiteral("codes")).split(QLatin1Char(',')).join(QLatin1Char('|')));

    bool ok = false;
    request.year = parser.value(QStringLiteral("year")).toInt(&ok);
    if (!ok || request.year < 1 || request.year > 9999)
        return QStringLiteral("--year needs a year, not \"%1\"").arg(parser.value(QStringLiteral("year")));
    request.month = parser.value(QStringLiteral("month")).toInt(&ok);
    if (!ok || request.month < 1 || request.month > 12)
        return QStringLiteral("--month needs a month from 1 to 12, not \"%1\"")
            .arg(parser.value(QStringLiteral("month")));

    const QString dateFormat = parser.value(QStringLiteral("date-format"));
    if (dateFormat.isEmpty() || dateFormat == QLatin1String("10"))
        request.ctx.dateFormatMode = 0;
    else if (dateFormat == QLatin1String("11"))
        request.ctx.dateFormatMode = 1;
    else
        return QStringLiteral("--date-format is 10 or 11, not \"%1\"").arg(dateFormat);

    if (parser.isSet(QStringLiteral("list"))) {
        request.list = true;
        if (!ListKindFromName(parser.value(QStringLiteral("list")), &request.listKind))
            return QStringLiteral("unknown list \"%1\" (e.g. Indikator12_Osszesites, FogkoMind, SzuresHibas)")
                .arg(parser.value(QStringLiteral("list")));
    }
    if (parser.isSet(QStringLiteral("trend"))) {
        request.trendMonths = parser.value(QStringLiteral("trend")).toInt(&ok);
        if (!ok || request.trendMonths < 1 || request.trendMonths > 1200 || request.list)
            return QStringLiteral("--trend needs a number of months and no --list, not \"%1\"")
                .arg(parser.value(QStringLiteral("trend")));
    }
    const QString format = parser.value(QStringLiteral("format"));
    if (format == QLatin1String("csv") && request.trendMonths > 0)
        request.csv = true;
    else if (!format.isEmpty() && format != QLatin1String("json"))
        return QStringLiteral("--format is json, or csv with --trend, not \"%1\"").arg(format);
    return {};
}

QString Json(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 0x20)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

QString Json(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QString Json(const TargetNeed &need)
{
    return QStringLiteral("{\"reached\": %1, \"withoutNew\": %2, \"withNew\": %3}")
        .arg(Json(need.reached))
        .arg(need.withoutNew)
        .arg(need.withNew);
}

QString Json(const CareFigures &f)
{
    return QStringLiteral("{\"indicator\": %1, \"targetGroup\": %2, \"done\": %3, \"percent\": %4,\n"
                          "         \"target80\": %5,\n"
                          "         \"target90\": %6}")
        .arg(Json(Care(f.kind).suffix))
        .arg(f.N)
        .arg(f.D)
        .arg(Json(f.percent), Json(f.target80), Json(f.target90));
}

// The month's standing of the group, in the order the refresh computes it.
QString MonthReport(const MonthFigures &f)
{
    const Indikator12Figures &i12 = f.i12;
    // The mis-coded check belongs to the adult screening only.
    const QString miscoded = f.miscoded >= 0 ? QString::number(f.miscoded) : QStringLiteral("null");

    return QStringLiteral("{\"year\": %1, \"month\": %2, \"groupType\": %3,\n"
                          " \"I01_I02\": {\"filledTeeth\": %4, \"rootCanal\": %5, \"extraction\": %6, "
                          "\"rootCanalPercent\": %7, \"extractionPercent\": %8},\n"
                          " \"I03\": %9,\n"
                          " \"I04\": %10,\n"
                          " \"miscodedScreenings\": %11}\n")
        .arg(f.year)
        .arg(f.month)
        .arg(f.groupType)
        .arg(i12.N)
        .arg(i12.R)
        .arg(i12.E)
        .arg(Json(i12.rootCanalPercent), Json(i12.extractionPercent), Json(f.i03), Json(f.i04), miscoded);
}

QString SummaryReport(const Request &r)
{
    return MonthReport(ComputeMonthFigures(dmAdat->UniQuery, r.ctx, r.year, r.month));
}

// The last months up to the chosen one, oldest first.
QString TrendReport(const Request &r)
{
    QVector<MonthFigures> months;
    for (const TrendMonth &m : TrendMonths(r.year, r.month, r.trendMonths))
        months.append(ComputeMonthFigures(dmAdat->UniQuery, r.ctx, m.year, m.month));
    if (r.csv)
        return QString::fromUtf8(TrendCsv(TrendTableOf(months)).mid(3)); // no BOM on a terminal
    QStringList objects;
    for (const MonthFigures &f : months)
        objects << MonthReport(f).trimmed();
    return QStringLiteral("[\n") + objects.join(QStringLiteral(",\n")) + QStringLiteral("\n]\n");
}

// One list of the details window: the result columns it shows, tab-separated,
// cells as the list shows them.
QString ListReport(const Request &r)
{
    const ListKind kind = r.listKind;
    const Period period = PeriodRange(r.year, r.month, ListSpan(kind));
    TUniQuery *slot = ListSlot(kind, dmAdat);
    slot->Close();
    slot->SQL = ListQuery(kind, r.ctx, period);
    slot->Open();
    const TReszletekTable &columns = ListColumns(kind);
    QStringList header;
    QVector<int> index;
    for (const TReszletek &c : columns) {
        header << c.F;
        index << slot->FieldIndex(c.F);
    }
    QString out = header.join(QLatin1Char('\t')) + QLatin1Char('\n');
    const QueryResult &rows = slot->result();
    for (int row = 0; row < rows.rows; ++row) {
        QStringList cells;
        for (int i : index)
            cells << (i >= 0 ? TUniQuery::ValueText(rows.at(row, i)) : QString());
        out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("db"), QString(), QStringLiteral("FILE")},
                       {QStringLiteral("password"), QString(), QStringLiteral("PW")},
                       {QStringLiteral("type"), QString(), QStringLiteral("TYPE")},
                       {QStringLiteral("codes"), QString(), QStringLiteral("CODES")},
                       {QStringLiteral("year"), QString(), QStringLiteral("YEAR")},
                       {QStringLiteral("month"), QString(), QStringLiteral("MONTH")},
                       {QStringLiteral("date-format"), QString(), QStringLiteral("10|11")},
                       {QStringLiteral("list"), QString(), QStringLiteral("KIND")},
                       {QStringLiteral("trend"), QString(), QStringLiteral("N")},
                       {QStringLiteral("format"), QString(), QStringLiteral("json|csv")},
                       {{QStringLiteral("h"), QStringLiteral("help")}, QString()}});
    if (!parser.parse(app.arguments()))
        return fail(parser.errorText() + QStringLiteral("; ") + Usage, BadArguments);
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("%s\n", qPrintable(Usage));
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\"; %2").arg(parser.positionalArguments().constFirst(), Usage),
                    BadArguments);

    Request request;
    const QString problem = ParseArguments(parser, request);
    if (!problem.isEmpty())
        return fail(problem, BadArguments);

    dmAdat = new TdmAdat(&app);
    try {
        dmAdat->UniConnection->ConnectString =
            QStringLiteral("Provider Name=Access;Password=%1;Database=%2;Login Prompt=False")
                .arg(request.password, request.database);
        dmAdat->UniConnection->Open();
        const QString report = request.list              ? ListReport(request)
                               : request.trendMonths > 0 ? TrendReport(request)
                                                         : SummaryReport(request);
        std::fputs(report.toUtf8().constData(), stdout);
    } catch (const DatabaseError &e) {
        return fail(e.message(), QueryFailed);
    }
    return 0;
}
