// pontar-report: the month's indicator figures of a group of surgeries, as one
// JSON object, computed by the very functions the program's windows use.

#include "access/DatabaseError.h"
#include "data/HostFileGuard.h"
#include "data/HostStamp.h"
#include "data/SqlText.h"
#include "data/host/ConnectionString.h"
#include "data/host/MdbHost.h"
#include "data/platform/NumericLocale.h"
#include "data/platform/StandardOutput.h"
#include "data/settings/AdminSettings.h"
#include "data/uPontar_Adat.h"
#include "groups/GroupDefinition.h"
#include "indicators/Indicators.h"
#include "lists/DetailLists.h"
#include "lists/ListTable.h"
#include "lists/MonthReport.h"
#include "lists/TrendExport.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

// Status 1 is used for every failure after the arguments were accepted, so besides queries it also
// covers an output that could not be written.
constexpr int QueryFailed = 1;
constexpr int BadArguments = 2;

const QString Usage =
    QStringLiteral("usage: pontar-report --db FILE [--password PW] --type Felnőtt|Gyermek|Vegyes "
                   "--codes 01,02 --year 2023 --month 4 [--date-format 10|11] [--list KIND] "
                   "[--trend N] [--format json|pdf, with --trend json|csv, with --list tsv|csv|xlsx|pdf] "
                   "[--output FILE] [--follow SECONDS]");

// simplified() turns line breaks and runs of spaces into single spaces, so even a database message
// of several lines comes out as one line on stderr.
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
    QString format;      // json or pdf; json or csv for a trend; tsv, csv, xlsx or pdf for a list
    QString output;      // "" = standard output
    QString codes;
    QString groupName;      // shown on the month report
    QString typeName;       // "Felnőtt", "Gyermek" or "Vegyes"
    int followSeconds = -1; // --follow: the figures again after each change, for so long
};

// Reads the arguments into request; returns the one-line problem, or "".
QString parseArguments(const QCommandLineParser &parser, Request &request)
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
    request.typeName = type;
    if (type == QStringLiteral("Felnőtt") || type == QStringLiteral("Vegyes"))
        request.ctx.groupType = 1;
    else if (type == QStringLiteral("Gyermek"))
        request.ctx.groupType = 2;
    else
        return QStringLiteral("unknown group type \"%1\" (Felnőtt, Gyermek or Vegyes)").arg(type);

    // As pontar-advice reads them: an empty code would match no surgery and
    // report a practice's figures as all zero.
    QStringList codes = parser.value(QStringLiteral("codes")).split(QLatin1Char(','));
    for (QString &code : codes) {
        code = code.trimmed();
        if (code.isEmpty())
            return QStringLiteral("--codes needs surgery codes separated by commas");
    }
    request.codes = codes.join(QLatin1Char(','));
    request.groupName = parser.isSet(QStringLiteral("group")) ? parser.value(QStringLiteral("group")) : type;
    request.ctx.groupCodes = groupCodesOf(codes.join(QLatin1Char('|')));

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
        if (!listKindFromName(parser.value(QStringLiteral("list")), &request.listKind))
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
    const QStringList formats = request.list ? QStringList{QStringLiteral("tsv"), QStringLiteral("csv"),
                                                           QStringLiteral("xlsx"), QStringLiteral("pdf")}
                                : request.trendMonths > 0
                                    ? QStringList{QStringLiteral("json"), QStringLiteral("csv")}
                                    : QStringList{QStringLiteral("json"), QStringLiteral("pdf")};
    request.format = format.isEmpty() ? formats.constFirst() : format;
    if (!formats.contains(request.format))
        return QStringLiteral("--format is %1 here, not \"%2\"").arg(formats.join(QLatin1Char('|')), format);
    request.output = parser.value(QStringLiteral("output"));
    if (parser.isSet(QStringLiteral("follow"))) {
        request.followSeconds = parser.value(QStringLiteral("follow")).toInt(&ok);
        if (!ok || request.followSeconds < 0 || request.list || request.trendMonths > 0 ||
            request.format != QLatin1String("json") || !request.output.isEmpty())
            return QStringLiteral(
                       "--follow needs a number of seconds, the month's JSON and no --output, not \"%1\"")
                .arg(parser.value(QStringLiteral("follow")));
    }
    // Refused before the database is even opened: it stays as it was.
    const QString guarded = HostFileGuard::refusal(request.output, request.database);
    if (!guarded.isEmpty())
        return guarded;
    if ((request.format == QLatin1String("xlsx") || request.format == QLatin1String("pdf")) &&
        request.output.isEmpty())
        return QStringLiteral("--format %1 needs --output FILE").arg(request.format);
    return {};
}

QJsonObject toJson(const TargetNeed &need)
{
    return {{QStringLiteral("reached"), need.reached},
            {QStringLiteral("withoutNew"), need.withoutNew},
            {QStringLiteral("withNew"), need.withNew}};
}

// Serves both care indicators, I03 and I04. The two targets are nested objects made by the
// overload above, so a change there shows up in four places of a month's JSON.
QJsonObject toJson(const CareFigures &f)
{
    return {{QStringLiteral("indicator"), careOf(f.kind).suffix},
            {QStringLiteral("targetGroup"), f.N},
            {QStringLiteral("done"), f.D},
            {QStringLiteral("percent"), f.percent},
            {QStringLiteral("target80"), toJson(f.target80)},
            {QStringLiteral("target90"), toJson(f.target90)}};
}

// The month's standing of the group, in the order the refresh computes it.
QJsonObject monthJson(const MonthFigures &f)
{
    const Indikator12Figures &i12 = f.i12;
    // The mis-coded check belongs to the adult screening only.
    const QJsonValue miscoded = f.miscoded >= 0 ? QJsonValue(f.miscoded) : QJsonValue();
    return QJsonObject{
        {QStringLiteral("year"), f.year},
        {QStringLiteral("month"), f.month},
        {QStringLiteral("groupType"), f.groupType},
        {QStringLiteral("I01_I02"),
         QJsonObject{{QStringLiteral("filledTeeth"), i12.N},
                     {QStringLiteral("rootCanal"), i12.R},
                     {QStringLiteral("extraction"), i12.E},
                     {QStringLiteral("rootCanalPercent"), i12.rootCanalPercent},
                     {QStringLiteral("extractionPercent"), i12.extractionPercent}}},
        {QStringLiteral("I03"), toJson(f.i03)},
        {QStringLiteral("I04"), toJson(f.i04)},
        {QStringLiteral("miscodedScreenings"), miscoded},
    };
}

QByteArray summaryReport(const Request &r, QJsonDocument::JsonFormat format = QJsonDocument::Indented)
{
    return QJsonDocument(monthJson(computeMonthFigures(dmAdat->UniQuery, r.ctx, r.year, r.month)))
        .toJson(format);
}

MdbHost *accessFile()
{
    return dynamic_cast<MdbHost *>(dmAdat->UniConnection->backend());
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The month's figures as one line now and after each change of the file that
// was read, on the one connection, as the window follows the file. A read
// that meets Dentora writing prints nothing and is tried again; only a file
// that stays unreadable past the first read's wait ends it.
QString follow(const Request &r)
{
    const qint64 end = steadyMs() + qint64(r.followSeconds) * 1000;
    const qint64 limit = MdbHost::waiting.firstReadMs;
    auto line = [&r]() {
        const MdbHost::Hold hold(accessFile()); // every figure of a line from one read
        return summaryReport(r, QJsonDocument::Compact) + '\n';
    };
    if (!StandardOutput::write(line()) || !StandardOutput::finish())
        return QStringLiteral("standard output could not be written");
    HostStamp stamp = hostStampOf(r.database);
    qint64 unreadableSince = -1;
    QString why;
    while (steadyMs() < end) {
        QThread::msleep(100);
        bool changed = false;
        try {
            if (MdbHost *mdb = accessFile()) {
                changed = mdb->refreshIfChanged();
                if (mdb->isBehind()) {
                    why = QStringLiteral("The database '%1' could not be read: %2.")
                              .arg(QDir::toNativeSeparators(r.database), mdb->behindReason());
                    throw DatabaseError(why);
                }
            } else {
                const HostStamp now = hostStampOf(r.database);
                changed = now != stamp;
                stamp = now;
            }
            unreadableSince = -1;
        } catch (const DatabaseError &e) {
            why = e.message();
            if (unreadableSince < 0)
                unreadableSince = steadyMs();
            if (steadyMs() - unreadableSince > limit)
                return why;
            continue;
        }
        if (changed && (!StandardOutput::write(line()) || !StandardOutput::finish()))
            return QStringLiteral("standard output could not be written");
    }
    return {};
}

// The last months up to the chosen one, oldest first.
QByteArray trendReport(const Request &r)
{
    QVector<MonthFigures> months;
    // Every month is computed in full, one after another on the same query slot, so --trend 12
    // costs about twelve times a single month.
    for (const TrendMonth &m : trendMonths(r.year, r.month, r.trendMonths))
        months.append(computeMonthFigures(dmAdat->UniQuery, r.ctx, m.year, m.month));
    // mid(3) cuts the three bytes of the UTF-8 byte order mark, so it depends on trendCsv()
    // putting one in front. Without it, the first three bytes of the heading would be lost.
    if (r.format == QLatin1String("csv"))
        return trendCsv(trendTableOf(months)).mid(3); // no BOM on a terminal
    QJsonArray objects;
    for (const MonthFigures &f : months)
        objects.append(monthJson(f));
    return QJsonDocument(objects).toJson(QJsonDocument::Indented);
}

// One list of the details window: the result columns it shows, cells as the
// list shows them; tsv gets the tool's own form, escaped as pontar-sql escapes.
TableExport::Table listTableOf(const Request &r, QByteArray *tsv)
{
    const ListKind kind = r.listKind;
    // The length of the period depends on the kind of list, so the chosen month does not by itself
    // give the date range.
    const Period period = periodRange(r.year, r.month, listSpan(kind));
    // Empty means no phone column. The query text and the column set below both depend on it and
    // have to agree, or the list would show a field that was not selected.
    QString phone;
    if (isMissingList(kind)) {
        const PhoneColumn p = recallPhoneColumn(dmAdat->UniQuery);
        // Only a warning: it goes to stderr, keeps the tab-separated output clean for a reading
        // program and leaves the exit status alone. Other states pass without a message.
        if (p.state == PhoneSetting::NotAPlainName || p.state == PhoneSetting::NoSuchColumn)
            std::fprintf(
                stderr,
                "pontar-report: [Recall] phone in pontar-admin.ini is %s; the list has no phone column\n",
                p.state == PhoneSetting::NotAPlainName ? "not a plain column name"
                                                       : "no column of betegtorzs");
        phone = p.column;
    }
    TUniQuery *slot = listSlot(kind, dmAdat);
    // The slot belongs to the shared data module and may hold an earlier result, so it is closed
    // before its text is replaced and then opened again.
    slot->close();
    slot->sql = listQuery(kind, r.ctx, period, AdultScreeningCodes(), phone);
    slot->open();
    const TReszletekTable &columns = listColumns(kind, !phone.isEmpty());
    QStringList fields;
    QVector<int> index;
    for (const TReszletek &c : columns) {
        fields << c.F;
        // Positions are looked up once by field name, so the shown columns may stand in another
        // order than in the query. A negative index means that the field is not in the result.
        index << slot->fieldIndex(c.F);
    }
    QString out = fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    const QueryResult &rows = slot->result();
    for (int row = 0; row < rows.rows; ++row) {
        QStringList cells;
        // A field that was not found gives an empty cell and is not skipped, so every row has as
        // many cells as the heading and the columns stay aligned.
        for (int i : index)
            cells << (i >= 0 ? tabField(TUniQuery::valueText(rows.at(row, i))) : QString());
        out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    *tsv = out.toUtf8();
    // Taken from the slot while it still holds the list; the care figures computed further down
    // run queries of their own.
    TableExport::Table t = listTable(columns, slot->result());
    QString idoszak = listPeriodText(kind, period);
    // The period text can contain apostrophes, which are dropped for the subtitle.
    idoszak.remove(QLatin1Char('\''));
    t.title = listKindName(kind);
    t.subtitle << QStringLiteral("Rendelők: ") + r.codes
               << QStringLiteral("Időszak: %1. %2 (%3)").arg(r.year).arg(monthName(r.month), idoszak);
    if (isMissingList(kind)) {
        // Lists of missing patients get one more subtitle line with what is needed for the 80 and
        // 90 percent targets. The figures are computed for the chosen month with the same group
        // context as the list itself.
        const CareFigures f =
            computeCareMember(dmAdat->UniQuery, missingListCare(kind), r.ctx, r.year, r.month);
        t.subtitle << missingListTitle(f.target80, f.target90);
    }
    return t;
}

// Writes the answer where it was asked for; returns "" or the problem.
QString deliver(const QByteArray &bytes, const QString &output)
{
    if (output.isEmpty()) {
        if (!StandardOutput::write(bytes) || !StandardOutput::finish())
            return QStringLiteral("standard output could not be written");
        return {};
    }
    return TableExport::writeFileSafely(output, [&bytes](const QString &temp) {
        QFile f(temp);
        // write() may accept fewer bytes than given, so the count is compared, and flush() brings
        // out errors that QFile's buffer would hold back. The error is asked for once more after
        // close(), which can itself fail.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush())
            return f.errorString();
        f.close();
        if (f.error() != QFileDevice::NoError)
            return f.errorString();
        return QString();
    });
}

QString Run(const Request &r)
{
    if (r.followSeconds >= 0)
        return follow(r);
    // Every figure from one read of an Access file that Dentora may be writing.
    const MdbHost::Hold hold(accessFile());
    if (!r.list && r.trendMonths > 0)
        return deliver(trendReport(r), r.output);
    if (!r.list) {
        if (r.format == QLatin1String("pdf")) {
            const ReportGroup group{r.groupName, r.typeName,
                                    QString(r.codes).replace(QLatin1Char(','), QStringLiteral(", "))};
            const MonthReport report = computeMonthReport(dmAdat->UniQuery, r.ctx, group, r.year, r.month);
            return writeMonthReportPdf(report, r.output);
        }
        return deliver(summaryReport(r), r.output);
    }
    QByteArray tsv;
    const TableExport::Table t = listTableOf(r, &tsv);
    if (r.format == QLatin1String("tsv"))
        return deliver(tsv, r.output);
    if (r.format == QLatin1String("csv"))
        return deliver(TableExport::toCsv(t), r.output);
    return ListExport::write(t, r.format == QLatin1String("xlsx") ? ExportFormat::Xlsx : ExportFormat::Pdf,
                             r.output);
}

} // namespace

int main(int argc, char *argv[])
{
    // Fonts for a PDF need a GUI application; without a display it draws off screen.
    bool pdf = false;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]) == "pdf" || QByteArray(argv[i]) == "--format=pdf")
            pdf = true;
    if (pdf && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application(pdf ? new QGuiApplication(argc, argv)
                                                      : new QCoreApplication(argc, argv));
    QCoreApplication &app = *application;
    NumericLocale::useC();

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
                       {QStringLiteral("format"), QString(), QStringLiteral("FORMAT")},
                       {QStringLiteral("output"), QString(), QStringLiteral("FILE")},
                       {QStringLiteral("group"), QString(), QStringLiteral("NAME")},
                       {QStringLiteral("follow"), QString(), QStringLiteral("SECONDS")},
                       {{QStringLiteral("h"), QStringLiteral("help")}, QString()}});
    if (!parser.parse(app.arguments()))
        return fail(parser.errorText() + QStringLiteral("; ") + Usage, BadArguments);
    if (parser.isSet(QStringLiteral("help"))) {
        const bool written = StandardOutput::write(Usage.toLocal8Bit() + '\n') && StandardOutput::finish();
        return written ? 0 : fail(QStringLiteral("standard output could not be written"), QueryFailed);
    }
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument \"%1\"; %2")
                        .arg(parser.positionalArguments().constFirst(), Usage),
                    BadArguments);

    Request request;
    const QString problem = parseArguments(parser, request);
    if (!problem.isEmpty())
        return fail(problem, BadArguments);

    dmAdat = new TdmAdat(&app);
    try {
        dmAdat->UniConnection->connectString = hostConnectString(request.password, request.database);
        // One month read once: no visit outside its windows is needed. A
        // trend and --follow read the file whole, as the windows do.
        if (request.trendMonths == 0 && request.followSeconds < 0) {
            dmAdat->UniConnection->visitsFrom = earliestVisitDay(request.year, request.month);
            dmAdat->UniConnection->visitsTo = latestVisitDay(request.year, request.month);
        }
        dmAdat->UniConnection->open();
        const QString failure = Run(request);
        if (!failure.isEmpty())
            return fail(failure, QueryFailed);
    } catch (const DatabaseError &e) {
        return fail(e.message(), QueryFailed);
    }
    return 0;
}
