#pragma once

#include <QString>

// Program-wide settings an administrator may set in "pontar-admin.ini" next to
// the program (kept apart from the per-user settings file, so that no host user
// name can collide with them). Every value has a built-in default.
namespace AdminSettings {
QString filePath();
QString value(const QString &section, const QString &key, const QString &defaultValue);

QString databasePassword(); // [Connection] password, default "m3062x"
// [Connection] engine: how an Access file is opened, "odbc" (the Access driver)
// or "mdb" (read directly); default "odbc" on Windows, "mdb" elsewhere.
QString connectionEngine();
QString makerEmail();   // [Maker] email
QString makerWebSite(); // [Maker] website
QString productPage();  // [Maker] productpage ("…/pontar")
QString updateServer(); // [Update] server, "" turns the check off
// The whole update check waits no longer than this, whatever the setting.
constexpr int MaxUpdateTimeoutMs = 30000;
int updateTimeoutMs(); // [Update] timeout in milliseconds, default 5000, at most 30000
QString recallPhone(); // [Recall] phone: a column of betegtorzs, "" for none
} // namespace AdminSettings
