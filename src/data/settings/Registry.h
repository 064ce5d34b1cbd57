#pragma once

#include <QString>

// The program's per-user registry key "\Software\MERIDON\Pontar" (on other
// platforms the per-user settings store of the same name).
QString ReadRegString(const QString &name, const QString &defaultValue);
void WriteRegString(const QString &name, const QString &value);
