#pragma once

#include <QString>

// The one place where connection strings are put together and read back.
// Each value is passed whole, so that nothing in a password or a path (";",
// "=", quotes, braces) can end it early or add a parameter of its own.

// The password Dentora ships its database with; used when none is configured.
inline const QString DefaultDatabasePassword = QStringLiteral("m3062x");

// "Provider Name=Access;Password=…;Database=…;Login Prompt=False". A value that
// holds ";", a quote or blanks at its ends is put in double quotes, a double
// quote inside it doubled.
QString hostConnectString(const QString &password, const QString &database);

// The value of name in a connection string ("Name=Value;…", names without
// regard to case, values plain up to the next ";" or in double or single
// quotes with the quote doubled inside). ok (when given) is false, and the
// result empty, for a string that does not read whole or names a parameter
// twice; a name that is missing gives "" with ok true.
QString connectStringValue(const QString &connectString, const QString &name, bool *ok = nullptr);

// An ODBC attribute value: always in braces, a closing brace inside doubled.
QString odbcValue(const QString &value);
