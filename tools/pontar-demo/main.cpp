// pontar-demo: writes a demo practice database and the dentora.ini that
// points the program at it.

#include "access/DatabaseError.h"
#include "data/demo/DemoPractice.h"
#include "data/platform/AppDir.h"
#include "data/platform/Clock.h"

#include "data/platform/NumericLocale.h"
#include "data/settings/IniFile.h"
#include "data/settings/SettingsStore.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

// For refused arguments. Failures after that point, such as a folder or file that cannot be
// written, return 1.
constexpr int BadArguments = 2;

int fail(const QString &message, int code)
{
    std::fprintf(stderr, "pontar-demo: %s\n", qPrintable(message));
    return code;
}

// An absent option counts as success and leaves the default in value. With "3x" the result is
// false and value has already become 0, so the caller must stop and not go on with it.
bool readInt(const QCommandLineParser &parser, const QString &name, int &value)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    value = parser.value(name).toInt(&ok);
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Must follow the application object, whose constructor takes over the system locale on Unix.
    NumericLocale::useC();

    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("seed"), QString(), QStringLiteral("N")},
                       {QStringLiteral("patients"), QString(), QStringLiteral("N")},
                       {QStringLiteral("years"), QString(), QStringLiteral("N")},
                       {QStringLiteral("date-form"), QString(), QStringLiteral("10|11")},
                       {{QStringLiteral("h"), QStringLiteral("help")}, QString()}});
    const QString usage =
        QStringLiteral("pontar-demo [--seed N] [--patients N] [--years N] [--date-form 10|11] [FOLDER]");
    if (!parser.parse(app.arguments()))
        return fail(parser.errorText() + QStringLiteral(" Usage: ") + usage, BadArguments);
    // Looked at only after a successful parse, so an unknown option next to --help still ends with
    // status 2.
    if (parser.isSet(QStringLiteral("help"))) {
        std::printf("Usage: %s\n", qPrintable(usage));
        return 0;
    }
    if (parser.positionalArguments().size() > 1)
        return fail(QStringLiteral("only one folder may be given. Usage: ") + usage, BadArguments);

    DemoPractice::Options options;
    options.today = Clock::today();
    if (parser.isSet(QStringLiteral("seed"))) {
        bool ok = false;
        // The seed is an unsigned 64-bit number and so does not go through readInt(), which
        // handles int only.
        options.seed = parser.value(QStringLiteral("seed")).toULongLong(&ok);
        if (!ok)
            return fail(QStringLiteral("--seed needs a whole number, not \"%1\"")
                            .arg(parser.value(QStringLiteral("seed"))),
                        BadArguments);
    }
    // Each option name is paired with a pointer to the field it fills, so one loop body serves all
    // three. Fields whose option is absent keep the defaults of DemoPractice::Options.
    for (const auto &[name, target] : {std::pair{QStringLiteral("patients"), &options.patients},
                                       std::pair{QStringLiteral("years"), &options.years},
                                       std::pair{QStringLiteral("date-form"), &options.dateForm}}) {
        if (!readInt(parser, name, *target))
            return fail(QStringLiteral("--%1 needs a whole number, not \"%2\"").arg(name, parser.value(name)),
                        BadArguments);
    }
    // Values are checked together once all are set, and before any folder or file is created, so a
    // refused run leaves the disk as it was.
    const QString problem = DemoPractice::checkOptions(options);
    if (!problem.isEmpty())
        return fail(problem, BadArguments);

    // A relative folder is resolved against the working directory, which keeps the database path
    // stored in dentora.ini independent of where the program is started later.
    const QString folder = parser.positionalArguments().isEmpty()
                               ? AppDir::path()
                               : QFileInfo(parser.positionalArguments().constFirst()).absoluteFilePath();
    // mkpath() creates missing parents too and also succeeds if the folder is already there.
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create the folder %1").arg(folder), 1);
    const QString database = QDir(folder).absoluteFilePath(QStringLiteral("dentora-demo.db"));
    const QString ini = QDir(folder).absoluteFilePath(QStringLiteral("dentora.ini"));

    DemoPractice::Summary summary;
    try {
        // Runs before any ini file is touched: if generation fails, dentora.ini is not changed to
        // point at an incomplete database.
        summary = DemoPractice::generate(database, options);
    } catch (const DatabaseError &e) {
        return fail(e.message(), 1);
    }

    // Written the way the program reads it: raw values, other keys kept.
    const bool written = IniFile::update(ini, [&](IniFile &f) {
        f.setValue(QStringLiteral("Database"), QStringLiteral("path"), QDir::toNativeSeparators(database));
        return true;
    });
    if (!written)
        return fail(QStringLiteral("cannot write %1").arg(ini), 1);

    // The demo runs without the maker's server: the update check is off.
    const QString admin = QDir(folder).absoluteFilePath(QStringLiteral("pontar-admin.ini"));
    // An existing pontar-admin.ini is left entirely alone, because the && skips the update when
    // the file is there.
    if (!QFileInfo::exists(admin) && !IniFile::update(admin, [](IniFile &f) {
            f.setValue(QStringLiteral("Update"), QStringLiteral("server"), QString());
            return true;
        }))
        return fail(QStringLiteral("cannot write %1").arg(admin), 1);

    // Groups for the demo users, so that a first login shows figures at once;
    // settings a user already has are left alone.
    const QString settingsFile = QDir(folder).absoluteFilePath(QStringLiteral("pontar.ini"));
    const QString dateForm =
        options.dateForm == 10 ? QStringLiteral("10 karakter") : QStringLiteral("11 karakter");
    // A group is one text with three comma-separated parts: name, type and surgery codes. The
    // codes are separated by bars because the comma is taken. The first user gets one mixed group
    // over 01, 02, 03, 05 and 11; the second gets the same codes split into an adult group (01,
    // 02, 03) and a child group (05, 11).
    const struct
    {
        const char *user;
        QStringList groups;
    } demoGroups[] = {
        {"dr.kovacs", {QStringLiteral("Teljes rendelő,Vegyes,01|02|03|05|11")}},
        {"asszisztens",
         {QStringLiteral("Felnőtt rendelések,Felnőtt,01|02|03"),
          QStringLiteral("Gyermekrendelés,Gyermek,05|11")}},
    };
    for (const auto &g : demoGroups) {
        const QString user = QString::fromUtf8(g.user);
        // The file is read again on each pass, since the pass before may have saved a section to
        // it. Running the tool again on the same folder therefore skips users who already have
        // one.
        if (IniFile::read(settingsFile).hasSection(user))
            continue;
        // Fields not assigned here are saved with whatever defaults UserSettings gives them.
        UserSettings us;
        us.groups = g.groups;
        us.timer = QStringLiteral("5 perc");
        us.details = QStringLiteral("Lista 1.");
        us.dateformat = dateForm;
        us.quadrant = QStringLiteral("Q1, Q2");
        if (!saveUserSettings(settingsFile, user, us))
            return fail(QStringLiteral("cannot write %1").arg(settingsFile), 1);
    }

    const QString db = QDir::toNativeSeparators(database);
    // The arguments fill the markers in ascending order. %1 stands twice and both places get the
    // database path; %11 is read as marker eleven, not as %1 followed by a 1, and takes the last
    // argument, the ini path.
    const QString report =
        QStringLiteral("%1: %2 surgeries, %3 users, %4 patients, %5 visits, %6 interventions "
                       "(seed %7, %8 up to %9, dates of %10 characters)\n%11: [Database] path=%1\n")
            .arg(db)
            .arg(summary.surgeries)
            .arg(summary.users)
            .arg(summary.patients)
            .arg(summary.visits)
            .arg(summary.interventions)
            .arg(options.seed)
            .arg(options.years == 1 ? QStringLiteral("1 year")
                                    : QStringLiteral("%1 years").arg(options.years))
            .arg(options.today.toString(QStringLiteral("yyyy.MM.dd.")))
            .arg(options.dateForm)
            .arg(QDir::toNativeSeparators(ini));
    // Converted to the local 8-bit encoding, as qPrintable() does for the error messages.
    std::fputs(report.toLocal8Bit().constData(), stdout);
    return 0;
}
