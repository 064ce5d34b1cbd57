#pragma once

#include <QString>

// Program-wide settings an administrator may set in "pontar-admin.ini" next to
// the program (kept apart from the per-user settings file, so that no host user
// name can collide with them). Every value has a built-in default.
namespace AdminSettings {
QString filePath();
// The file is read at the first value asked for and kept for the rest of the
// run; only a file changed since (its size, time or path) is read anew.
QString value(const QString &section, const QString &key, const QString &defaultValue);
// Forgets what was read: the next value reads the file again (tests that
// change the file while the program runs).
void reload();

QString databasePassword(); // [Connection] password, default "m3062x"
// [Connection] engine: how an Access file is opened, "odbc" (the Access driver)
// or "mdb" (read directly); default "odbc" on Windows, "mdb" elsewhere.
QString connectionEngine();
// Whether [Connection] engine is set at all (else the platform's default is used).
bool connectionEngineChosen();
QString makerEmail();   // [Maker] email
QString makerWebSite(); // [Maker] website
QString productPage();  // [Maker] productpage ("…/pontar")
QString updateServer(); // [Update] server, "" turns the check off
// The whole update check waits no longer than this, whatever the setting.
constexpr int MaxUpdateTimeoutMs = 30000;
int updateTimeoutMs(); // [Update] timeout in milliseconds, default 5000, at most 30000
QString recallPhone(); // [Recall] phone: a column of betegtorzs, "" for none
} // namespace AdminSettings
