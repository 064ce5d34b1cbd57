#include "data/settings/AdminSettings.h"

#include "data/host/ConnectionString.h"
#include "data/platform/AppDir.h"
#include "data/settings/IniFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>

namespace AdminSettings {

QString filePath()
{
    return AppDir::configFile(QStringLiteral("pontar-admin.ini"));
}

namespace {

// What tells that the file was replaced or edited since it was read.
struct Stamp
{
    QString path;
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;
    QString target; // of a link

    bool operator==(const Stamp &) const = default;
};

Stamp stampOf(const QString &path)
{
    const QFileInfo info(path);
    return {path, info.exists(), info.size(), info.lastModified(), info.symLinkTarget()};
}

struct Cache
{
    QMutex mutex;
    bool read = false;
    Stamp stamp;
    IniFile ini;
};

Cache &cache()
{
    static Cache c;
    return c;
}

} // namespace

void reload()
{
    Cache &c = cache();
    QMutexLocker lock(&c.mutex);
    c.read = false;
    c.ini = IniFile();
}

QString value(const QString &section, const QString &key, const QString &defaultValue)
{
    // Read once per start: every value comes from the same reading, and a
    // slow or strange file costs its time once. Only a file changed since
    // (an administrator's edit, a test) is read again.
    Cache &c = cache();
    const Stamp stamp = stampOf(filePath());
    QMutexLocker lock(&c.mutex);
    if (!c.read || !(c.stamp == stamp)) {
        c.ini = IniFile::read(stamp.path);
        c.stamp = stamp;
        c.read = true;
    }
    // Profile-file rules, as for Dentora's own INI: a value is taken as written,
    // so a password may hold "," ";" "\\" or quotes.
    return c.ini.value(section, key, defaultValue);
}

QString databasePassword()
{
    return value(QStringLiteral("Connection"), QStringLiteral("password"), DefaultDatabasePassword);
}
QString connectionEngine()
{
#ifdef Q_OS_WIN
    const QString platformDefault = QStringLiteral("odbc");
#else
    const QString platformDefault = QStringLiteral("mdb");
#endif
    return value(QStringLiteral("Connection"), QStringLiteral("engine"), platformDefault).trimmed().toLower();
}
bool connectionEngineChosen()
{
    return !value(QStringLiteral("Connection"), QStringLiteral("engine"), QString()).trimmed().isEmpty();
}
QString makerEmail()
{
    return value(QStringLiteral("Maker"), QStringLiteral("email"), QStringLiteral("iroda@meridon.example"));
}
QString makerWebSite()
{
    return value(QStringLiteral("Maker"), QStringLiteral("website"),
                 QStringLiteral("https://www.meridon.example"));
}
QString productPage()
{
    return value(QStringLiteral("Maker"), QStringLiteral("productpage"),
                 QStringLiteral("https://www.meridon.example/pontar"));
}
QString updateServer()
{
    return value(QStringLiteral("Update"), QStringLiteral("server"),
                 QStringLiteral("http://www.meridon.example"));
}

QString recallPhone()
{
    return value(QStringLiteral("Recall"), QStringLiteral("phone"), QString());
}

int updateTimeoutMs()
{
    bool ok = false;
    const int ms = value(QStringLiteral("Update"), QStringLiteral("timeout"), QString()).toInt(&ok);
    // Zero or text would mean no limit at all, and a start without network must not hang.
    if (!ok || ms <= 0)
        return 5000;
    return std::min(ms, MaxUpdateTimeoutMs);
}

} // namespace AdminSettings
