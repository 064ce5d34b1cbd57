// pontar-advice: the "Páciens" page's advice for one patient (and tooth) as a
// JSON object, computed by the page's own functions on a host database.

#include "access/DatabaseError.h"
#include "advice/Advice.h"
#include "data/Query.h"
#include "data/host/ConnectionString.h"
#include "data/platform/Clock.h"
#include "data/platform/NumericLocale.h"
#include "data/platform/StandardOutput.h"
#include "data/settings/AdminSettings.h"
#include "data/uPontar_Adat.h"
#include "groups/GroupDefinition.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>
#include <optional>

namespace {

// Exit status 1 covers failures after the arguments were accepted: opening the database, querying
// it, reading a stored date or writing the output. Status 2 means that an argument was refused,
// and then the database is never opened.
constexpr int Failed = 1;
constexpr int BadArguments = 2;

// Hands its code back so that main can end with "return fail(...)". The message is taken by value
// because the CRLF pairs in it are replaced in place.
int fail(QString message, int code)
{
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fprintf(stderr, "pontar-advice: %s\n", message.toUtf8().constData());
    return code;
}

QJsonObject jsonRow(const AdviceRow &row)
{
    return {{QStringLiteral("caption"), row.caption},
            {QStringLiteral("reference"), row.reference},
            {QStringLiteral("hint"), row.hint}};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Comes after the application object on purpose: on Unix, QCoreApplication adopts the system
    // locale, decimal comma included, and would overrule a numeric locale set before it.
    NumericLocale::useC();

    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("db"), QString(), QStringLiteral("FILE")},
                       {QStringLiteral("password"), QString(), QStringLiteral("PW")},
                       {QStringLiteral("codes"), QString(), QStringLiteral("01,02")},
                       {QStringLiteral("taj"), QString(), QStringLiteral("TAJ")},
                       {QStringLiteral("tooth"), QString(), QStringLiteral("11")},
                       {QStringLiteral("today"), QString(), QStringLiteral("yyyy.mm.dd")},
                       {QStringLiteral("quadrant"), QString(), QStringLiteral("\"Q1, Q2\"|\"Q2, Q1\"")}});
    const QString usage = QStringLiteral(
        "usage: pontar-advice --db FILE [--password PW] --codes 01,02 --taj 123456788 [--tooth 11] "
        "[--today 2023.05.15] [--quadrant \"Q1, Q2\"|\"Q2, Q1\"]");
    // parse() only reports a problem, where process() would end the program itself, so the message
    // and the exit status stay with fail().
    if (!parser.parse(app.arguments()))
        return fail(parser.errorText() + QStringLiteral("; ") + usage, BadArguments);
    if (!parser.positionalArguments().isEmpty())
        return fail(
            QStringLiteral("unexpected argument \"%1\"; ").arg(parser.positionalArguments().constFirst()) +
                usage,
            BadArguments);
    // Only presence is tested here. An option given with an empty value gets through and is
    // refused by its own check below.
    for (const char *required : {"db", "codes", "taj"}) {
        if (!parser.isSet(QLatin1String(required)))
            return fail(QStringLiteral("--%1 is required; ").arg(QLatin1String(required)) + usage,
                        BadArguments);
    }

    const QString db = parser.value(QStringLiteral("db"));
    // isFile() is false for a folder as well as for a missing path, so both end here and no
    // connection is tried.
    if (!QFileInfo(db).isFile())
        return fail(QStringLiteral("no database file \"%1\"").arg(db), BadArguments);

    // split() keeps empty parts: "01, 02" becomes 01 and 02 after trimming, while "01,,02" has an
    // empty middle part and is refused.
    QStringList codes = parser.value(QStringLiteral("codes")).split(QLatin1Char(','));
    for (QString &code : codes) {
        code = code.trimmed();
        if (code.isEmpty())
            return fail(QStringLiteral("--codes needs surgery codes separated by commas"), BadArguments);
    }

    // Stays text throughout, so leading zeros survive. Only the nine-digit form is tested, no
    // check digit.
    const QString taj = parser.value(QStringLiteral("taj"));
    static const QRegularExpression nineDigits(QStringLiteral("^[0-9]{9}$"));
    if (!nineDigits.match(taj).hasMatch())
        return fail(QStringLiteral("--taj needs exactly nine digits, not \"%1\"").arg(taj), BadArguments);

    // Unset means that no tooth was asked for, and rows 1 and 2 are then left out. A given value
    // has to be in toothNumbers().
    std::optional<QString> tooth;
    if (parser.isSet(QStringLiteral("tooth"))) {
        tooth = parser.value(QStringLiteral("tooth"));
        if (!toothNumbers().contains(*tooth))
            return fail(
                QStringLiteral("--tooth needs an FDI tooth number of the list, not \"%1\"").arg(*tooth),
                BadArguments);
    }

    if (parser.isSet(QStringLiteral("today"))) {
        try {
            // Has to run before Clock::today() is read below. A date that cannot be parsed is an
            // argument error here, status 2, whereas the same exception raised during the lookup
            // gives status 1.
            Clock::setFixed(QDateTime(parseDateText(parser.value(QStringLiteral("today"))), QTime(12, 0)));
        } catch (const DateConversionError &) {
            return fail(QStringLiteral("--today needs a date yyyy.mm.dd, not \"%1\"")
                            .arg(parser.value(QStringLiteral("today"))),
                        BadArguments);
        }
    }
    // Read once and handed to every advice function, so a run that passes midnight still judges
    // all rows by the same day.
    const QDate today = Clock::today();

    // 0 is the order "Q1, Q2" and also the default, 1 is "Q2, Q1". The text must match exactly:
    // "Q1,Q2" without the space is refused.
    int quadrantOrder = 0;
    if (parser.isSet(QStringLiteral("quadrant"))) {
        const QString q = parser.value(QStringLiteral("quadrant"));
        if (q == QLatin1String("Q1, Q2"))
            quadrantOrder = 0;
        else if (q == QLatin1String("Q2, Q1"))
            quadrantOrder = 1;
        else
            return fail(QStringLiteral("--quadrant is \"Q1, Q2\" or \"Q2, Q1\", not \"%1\"").arg(q),
                        BadArguments);
    }

    // A given --password wins even when it is empty; the admin settings are asked only if the
    // option is absent.
    const QString password = parser.isSet(QStringLiteral("password"))
                                 ? parser.value(QStringLiteral("password"))
                                 : AdminSettings::databasePassword();
    dmAdat = new TdmAdat;
    dmAdat->UniConnection->connectString = hostConnectString(password, db);
    try {
        dmAdat->UniConnection->open();
    } catch (const DatabaseError &e) {
        return fail(e.message(), Failed);
    }
    // The checked codes are joined again with the bar that group definitions use, so "01, 02" on
    // the command line is passed on as "01|02".
    const QString groupCodeList = groupCodeListOf(codes.join(QLatin1Char('|')));

    // The lookup as the page runs it for a selected group, then the tooth; a
    // failed query is told as the page would show it.
    TUniQuery *slot = dmAdat->UniQuery;
    QString name;
    QString birthDate;
    QJsonObject rows;
    int ageClass = 0;
    // The queries share one slot and run one after another. The results are kept in variables
    // declared outside the block, because the JSON is built only after all of them have succeeded.
    try {
        name = queryPatientName(slot, taj);
        birthDate = queryBirthDate(slot, taj);
        // Without a birth date there is no age class to judge by: ageClass stays 0, rows 3 and 4
        // are omitted, and the run can still succeed.
        if (!birthDate.isEmpty()) {
            ageClass = ageClassOf(birthDate, today);
            const PreventionRecords records =
                queryPreventionRecords(slot, ageClass, groupCodeList, taj, today);
            const AdviceRow row3 = treatmentAdvice(ageClass, records.treatment, today).row;
            const AdviceRow row4 = screeningAdvice(ageClass, records, today).row;
            rows.insert(QStringLiteral("3"), jsonRow(row3));
            rows.insert(QStringLiteral("4"), jsonRow(row4));
        }
        // Depends on the name and not on the birth date, so a patient with a name but no birth
        // date still gets rows 1 and 2.
        if (tooth && !name.isEmpty()) {
            const ToothRecords records = queryToothRecords(slot, groupCodeList, taj, *tooth, quadrantOrder);
            const ToothAdvice advice = rootCanalAndExtractionAdvice(*tooth, records, today);
            rows.insert(QStringLiteral("1"), jsonRow(advice.rootCanal));
            rows.insert(QStringLiteral("2"), jsonRow(advice.extraction));
        }
    } catch (const QueryError &e) {
        // Handlers are tried in order. With this one first, a QueryError that is also a
        // DatabaseError keeps the wording of queryErrorText().
        return fail(queryErrorText(e), Failed);
    } catch (const DatabaseError &e) {
        return fail(e.message(), Failed);
    } catch (const DateConversionError &e) {
        return fail(e.message(), Failed);
    }

    QJsonObject json{{QStringLiteral("name"), name}, {QStringLiteral("ageClass"), ageClass}};
    if (!birthDate.isEmpty())
        json.insert(QStringLiteral("row3Caption"), ageClassCaption(ageClass));
    json.insert(QStringLiteral("rows"), rows);
    // QJsonObject keeps its keys sorted, so the single output line starts with ageClass whatever
    // the order of insertion.
    const QByteArray out = QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n';
    // Status 0 is returned only if both calls report success; finish() is not reached when write()
    // fails.
    if (!StandardOutput::write(out) || !StandardOutput::finish())
        return fail(QStringLiteral("standard output could not be written"), Failed);
    return 0;
}
