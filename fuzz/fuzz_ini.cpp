// Any bytes as an INI file: read, looked through, written back and read again.

#include "data/settings/IniFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    IniFile ini;
    if (!ini.loadBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
        return 0;
    const QStringList sections = ini.sections();
    for (const QString &s : sections)
        ini.entries(s);
    IniFile again;
    again.loadBytes(ini.toBytes());
    return 0;
}
