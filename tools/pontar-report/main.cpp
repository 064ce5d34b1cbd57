// pontar-report: the month's indicator figures of a group of surgeries, as one
// JSON object, computed by the very functions the program's windows use.

#include "AdminSettings.h"
#include "ConnectionString.h"
#include "DatabaseError.h"
#include "details/DetailLists.h"
#include "details/ListExport.h"
#include "details/MonthReport.h"
#include "groups/GroupDefinition.h"
#include "indicators/Indicators.h"
#include "uPontar_Adat.h"
#include "uPontar_Global.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <memory>
#include <cstdio>

namespace {

constexpr int QueryFailed = 1;
constexpr int BadArguments = 2;

const QString Usage = QStringLiteral("usage: pontar-report --db FILE [--password PW] --type Felnőtt|Gyermek|Vegyes "
                                     "--codes 01,02 --year 2023 --month 4 [--date-format 10|11] [--list KIND] "
                                     "[--format json|pdf, or with --list tsv|csv|xlsx|pdf] [--output FILE]");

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
    QString format; // json or pdf; tsv, csv, xlsx or pdf for a list
    QString output; // "" = standard output
    QString codes;
    QString groupName; // shown on the month report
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

    request.codes = parser.value(QStringLiteral("codes"));
    request.groupName = parser.isSet(QStringLiteral("group")) ? parser.value(QStringLiteral("group")) : type;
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
    const QString format = parser.value(QStringLiteral("format"));
    const QStringList formats = request.list ? QStringList{QStringLiteral("tsv"), QStringLiteral("csv"),
                                                           QStringLiteral("xlsx"), QStringLiteral("pdf")}
                                             : QStringList{QStringLiteral("json"), QStringLiteral("pdf")};
    request.format = format.isEmpty() ? formats.constFirst() : format;
    if (!formats.contains(request.format))
        return QStringLiteral("--format is %1 here, not \"%2\"").arg(formats.join(QLatin1Char('|')), format);
    request.output = parser.value(QStringLiteral("output"));
    if ((request.format == QLatin1String("xlsx") || request.format == QLatin1String("pdf")) && request.output.isEmpty())
        return QStringLiteral("--format %1 needs --output FILE").arg(request.format);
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
QString SummaryReport(const Request &r)
{
    const IndicatorContext &ctx = r.ctx;
    const Indikator12Figures i12 = ComputeIndikator12(ctx, r.year, r.month);
    const CareFigures i03 = ComputeCareMember(I03Member(ctx.groupType), ctx, r.year, r.month);
    const CareFigures i04 = ComputeCareMember(I04Member(ctx.groupType), ctx, r.year, r.month);
    // The mis-coded check belongs to the adult screening only.
    const QString miscoded = ctx.groupType == 1 ? QString::number(CountMiscodedScreenings(ctx, r.year, r.month))
                                                : QStringLiteral("null");

    return QStringLiteral("{\"year\": %1, \"month\": %2, \"groupType\": %3,\n"
                          " \"I01_I02\": {\"filledTeeth\": %4, \"rootCanal\": %5, \"extraction\": %6, "
                          "\"rootCanalPercent\": %7, \"extractionPercent\": %8},\n"
                          " \"I03\": %9,\n"
                          " \"I04\": %10,\n"
                          " \"miscodedScreenings\": %11}\n")
        .arg(r.year)
        .arg(r.month)
        .arg(ctx.groupType)
        .arg(i12.N)
        .arg(i12.R)
        .arg(i12.E)
        .arg(Json(i12.rootCanalPercent), Json(i12.extractionPercent), Json(i03), Json(i04), miscoded);
}

// One list of the details window: the result columns it shows, cells as the
// list shows them.
TableExport::Table ListTableOf(const Request &r, QString *header)
{
    const ListKind kind = r.listKind;
    const Period period = PeriodRange(r.year, r.month, ListSpan(kind));
    QString phone;
    if (IsMissingList(kind)) {
        const PhoneColumn p = RecallPhoneColumn(dmAdat->UniQuery);
        if (p.state == PhoneSetting::NotAPlainName || p.state == PhoneSetting::NoSuchColumn)
            std::fprintf(stderr, "pontar-report: [Recall] phone in pontar-admin.ini is %s; the list has no phone column\n",
                         p.state == PhoneSetting::NotAPlainName ? "not a plain column name" : "no column of betegtorzs");
        phone = p.column;
    }
    TUniQuery *slot = ListSlot(kind, dmAdat);
    slot->Close();
    slot->SQL = ListQuery(kind, r.ctx, period, AdultScreeningCodes(), phone);
    slot->Open();
    const TReszletekTable &columns = ListColumns(kind, !phone.isEmpty());
    QStringList fields;
    for (const TReszletek &c : columns)
        fields << c.F;
    *header = fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
    TableExport::Table t = ListTable(columns, slot->result());
    QString idoszak = ListPeriodText(kind, period);
    idoszak.remove(QLatin1Char('\''));
    t.title = ListKindName(kind);
    t.subtitle << QStringLiteral("Rendelők: ") + r.codes << QStringLiteral("Időszak: %1. %2 (%3)")
                                                            .arg(r.year)
                                                            .arg(MonthName(r.month), idoszak);
    if (IsMissingList(kind)) {
        const CareFigures f = ComputeCareMember(MissingListCare(kind), r.ctx, r.year, r.month);
        t.subtitle << MissingListTitle(f.target80, f.target90);
    }
    return t;
}

// Writes the answer where it was asked for; returns "" or the problem.
QString Deliver(const QByteArray &bytes, const QString &output)
{
    if (output.isEmpty()) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        return {};
    }
    return TableExport::WriteFileSafely(output, [&bytes](const QString &temp) {
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return f.errorString();
        return QString();
    });
}

QString Run(const Request &r)
{
    if (!r.list) {
        if (r.format == QLatin1String("pdf")) {
            const MonthReport report =
                ComputeMonthReport(r.ctx, QStringLiteral("%1 (rendelők: %2)").arg(r.groupName, r.codes), r.year, r.month);
            return WriteMonthReportPdf(report, r.output);
        }
        return Deliver(SummaryReport(r).toUtf8(), r.output);
    }
    QString header;
    const TableExport::Table t = ListTableOf(r, &header);
    if (r.format == QLatin1String("tsv")) // the result columns' names head the tool's own format
        return Deliver((header + TableExport::ToTsv(t, false)).toUtf8(), r.output);
    if (r.format == QLatin1String("csv"))
        return Deliver(TableExport::ToCsv(t), r.output);
    return ListExport::Write(t, r.format == QLatin1String("xlsx") ? ExportFormat::Xlsx : ExportFormat::Pdf, r.output);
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

    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("db"), QString(), QStringLiteral("FILE")},
                       {QStringLiteral("password"), QString(), QStringLiteral("PW")},
                       {QStringLiteral("type"), QString(), QStringLiteral("TYPE")},
                       {QStringLiteral("codes"), QString(), QStringLiteral("CODES")},
                       {QStringLiteral("year"), QString(), QStringLiteral("YEAR")},
                       {QStringLiteral("month"), QString(), QStringLiteral("MONTH")},
                       {QStringLiteral("date-format"), QString(), QStringLiteral("10|11")},
                       {QStringLiteral("list"), QString(), QStringLiteral("KIND")},
                       {QStringLiteral("format"), QString(), QStringLiteral("FORMAT")},
                       {QStringLiteral("output"), QString(), QStringLiteral("FILE")},
                       {QStringLiteral("group"), QString(), QStringLiteral("NAME")},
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
            HostConnectString(request.password, request.database);
        dmAdat->UniConnection->Open();
        const QString problem = Run(request);
        if (!problem.isEmpty())
            return fail(problem, QueryFailed);
    } catch (const DatabaseError &e) {
        return fail(e.message(), QueryFailed);
    }
    return 0;
}
