#pragma once

#include <QString>
#include <QStringList>

// The question to the maker's web server at start-up: is there a version other
// than this one?

// True when the program may start; false once the user has chosen to download
// another version (the product page has then been opened).
bool CheckForUpdate();

// GETs url with a time stamp query that makes every address different and
// returns the reply body; on failure shows its own message and returns "".
QString HttpGetText(const QString &url);

// A version as the prompt may show it: digits and dots ("1.2", "2.0.13"),
// at most MaxVersionLength characters. Nothing else is ever shown to the user.
constexpr int MaxVersionLength = 16;
bool isVersionText(const QString &text);

// What a version file offers: the version field of each line, in file order,
// up to the first line that is no version line, or whose version field is no
// version text (valid is then false).
struct VersionReply
{
    bool valid = true;
    QStringList versions;
};
VersionReply parseVersionReply(const QString &reply);
