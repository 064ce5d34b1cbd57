#include "app/UpdateCheck.h"

#include "app/Version.h"
#include "data/platform/Clock.h"
#include "data/platform/Http.h"
#include "data/platform/Shell.h"
#include "data/settings/AdminSettings.h"
#include "ui/MessageBox.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString OwnVersion = QStringLiteral(PONTAR_VERSION);
const QString VersionFilePath = QStringLiteral("/program_pontar/update/version.txt");

const QString CheckTitle = QStringLiteral("Új verzió ellenőrzése");
const QString RequestFailedText = QStringLiteral("Az adatok ellenőrzése nem sikerült!");
const QString CheckFailedText = QStringLiteral(
    "Az új verzió ellenőrzése nem sikerült, valószínűleg Internet kapcsolódási probléma miatt.");
const QString NewVersionTitle = QStringLiteral("Új verzió elérhető");

QString newVersionText(const QString &version, const QString &page)
{
    return QStringLiteral("FIGYELEM! Elérhető a program ") + version + QStringLiteral(" verziója!") +
           QStringLiteral("\r\n\r\n") + QStringLiteral("Kérjük, töltse le a ") + page +
           QStringLiteral(" oldalról, és telepítse!") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("Szeretné most letölteni az új verziót?") + QStringLiteral("\r\n\r\n") +
           QStringLiteral("Ha igennel válaszol, a Windows megnyitja a ") + page +
           QStringLiteral(" weboldalt, ahonnan letöltheti ") + QStringLiteral("az új verziót.");
}

} // namespace

QString HttpGetText(const QString &url)
{
    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
    const Http::Reply reply =
        Http::get(url + QStringLiteral("?r=") + stamp, AdminSettings::updateTimeoutMs());
    if (!reply.ok) {
        MessageBox::warning(CheckTitle, RequestFailedText);
        return QString();
    }
    return reply.text();
}

bool isVersionText(const QString &text)
{
    // "1.1", "2.0.13": numbers joined by dots, a few characters in all.
    static const QRegularExpression version(QStringLiteral("^[0-9]{1,4}(\\.[0-9]{1,4}){0,3}$"));
    return text.size() <= MaxVersionLength && version.match(text).hasMatch();
}

VersionReply parseVersionReply(const QString &reply)
{
    VersionReply out;
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &raw : reply.split(lineBreak)) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('|'));
        // Not a version file (a login page of a hotspot, an error page served
        // as success, a field made to fill the screen or to pass for a
        // message): the rest of it is not read either.
        if (fields.size() < 3 || !isVersionText(fields.at(2).trimmed())) {
            out.valid = false;
            break;
        }
        out.versions << fields.at(2).trimmed();
    }
    return out;
}

bool CheckForUpdate()
{
    QString server = AdminSettings::updateServer().trimmed();
    // Practices without internet turn the check off with an empty address.
    if (server.isEmpty())
        return true;
    if (!server.contains(QLatin1String("://")))
        server.prepend(QStringLiteral("http://"));
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);

    bool result = true;
    const VersionReply reply = parseVersionReply(HttpGetText(server + VersionFilePath));
    // The reply is only read for its version text: the page offered is always
    // our own setting, never an address from the server.
    const QString page = AdminSettings::productPage();
    bool asked = false;
    for (const QString &version : reply.versions) {
        if (version == OwnVersion)
            continue;
        asked = true;
        const MessageBox::Button answer =
            MessageBox::show(MessageBox::Warning, NewVersionTitle, newVersionText(version, page),
                             MessageBox::Buttons(MessageBox::Yes) | MessageBox::No);
        if (answer == MessageBox::Yes) {
            Shell::open(page);
            result = false;
        }
        // One question per start, whatever the reply holds: the user has answered.
        break;
    }
    // What follows the line the user answered is never read.
    if (!reply.valid && !asked)
        MessageBox::warning(CheckTitle, CheckFailedText);
    return result;
}
