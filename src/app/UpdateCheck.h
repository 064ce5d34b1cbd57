#pragma once

#include <QString>

// The question to the maker's web server at start-up: is there a version other
// than this one?

// True when the program may start; false once the user has chosen to download
// another version (the product page has then been opened).
bool CheckForUpdate();

// GETs url with a time stamp query that makes every address different and
// returns the reply body; on failure shows its own message and returns "".
QString HttpGetText(const QString &url);
