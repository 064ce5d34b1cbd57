#pragma once

#include <QString>

// The program's per-user registry key "\Software\MERIDON\Pontar" (on other
// platforms the per-user settings store of the same name).
QString ReadRegString(const QString &name, const QString &defaultValue);
void WriteRegString(const QString &name, const QString &value);

namespace Registry {
// Keeps the key's values in this INI file instead of the user's registry ("" is
// the real key). On Windows, redirecting Qt's native settings does not redirect
// the registry, so tests and tools must come through here.
void setStandIn(const QString &iniPath);
QString standIn();
} // namespace Registry
