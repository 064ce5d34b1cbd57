#include "data/settings/Registry.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

#ifdef Q_OS_WIN
const wchar_t KeyPath[] = L"Software\\MERIDON\\Pontar";

// What another program finds in the user's registry: the value's type and text.
struct RawValue
{
    bool exists = false;
    DWORD type = 0;
    QString text;
};

RawValue rawValue(const QString &name)
{
    RawValue v;
    wchar_t buf[256];
    DWORD size = sizeof buf;
    const LONG rc =
        ::RegGetValueW(HKEY_CURRENT_USER, KeyPath, reinterpret_cast<const wchar_t *>(name.utf16()),
                       RRF_RT_ANY, &v.type, buf, &size);
    if (rc != ERROR_SUCCESS)
        return v;
    v.exists = true;
    if (v.type == REG_SZ)
        v.text = QString::fromWCharArray(buf);
    return v;
}

void setRaw(const QString &name, const QString &text)
{
    HKEY key = nullptr;
    QVERIFY(::RegCreateKeyExW(HKEY_CURRENT_USER, KeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
            ERROR_SUCCESS);
    const auto *data = reinterpret_cast<const BYTE *>(text.utf16());
    QVERIFY(::RegSetValueExW(key, reinterpret_cast<const wchar_t *>(name.utf16()), 0, REG_SZ, data,
                             DWORD((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS);
    ::RegCloseKey(key);
}

void removeRaw(const QString &name)
{
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, KeyPath, reinterpret_cast<const wchar_t *>(name.utf16()));
}
#endif

} // namespace

// The window position in the user's registry key, as the earlier program kept
// it: string values under HKEY_CURRENT_USER\Software\MERIDON\Pontar. On Windows
// this is the real registry (the user's own values are put back afterwards);
// elsewhere the stand-in file.
class TestRegistry : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QMap<QString, QVariant> m_saved;

private slots:
    void initTestCase()
    {
#ifdef Q_OS_WIN
        QCOMPARE(Registry::standIn(), QString()); // nothing redirects it
        QSettings key(QStringLiteral("HKEY_CURRENT_USER\\Software\\MERIDON\\Pontar"),
                      QSettings::NativeFormat);
        for (const QString &name : {QStringLiteral("xPontar"), QStringLiteral("yPontar")})
            if (key.contains(name))
                m_saved.insert(name, key.value(name));
#else
        Registry::setStandIn(m_dir.filePath(QStringLiteral("registry.ini")));
#endif
    }
    void cleanupTestCase()
    {
#ifdef Q_OS_WIN
        for (const QString &name : {QStringLiteral("xPontar"), QStringLiteral("yPontar")}) {
            removeRaw(name);
            if (m_saved.contains(name))
                setRaw(name, m_saved.value(name).toString());
        }
#else
        Registry::setStandIn(QString());
#endif
    }

    // A missing or empty value reads as the default, which is written there.
    void missingValueGetsTheDefault_data()
    {
        QTest::addColumn<QString>("stored"); // "(none)": no value at all
        QTest::newRow("no value") << "(none)";
        QTest::newRow("empty value") << "";
        QTest::newRow("stored by the earlier program") << "-5";
    }
    void missingValueGetsTheDefault()
    {
        QFETCH(QString, stored);
#ifdef Q_OS_WIN
        removeRaw(QStringLiteral("xPontar"));
        if (stored != QLatin1String("(none)"))
            setRaw(QStringLiteral("xPontar"), stored);
#else
        QSettings key(Registry::standIn(), QSettings::IniFormat);
        key.remove(QStringLiteral("xPontar"));
        if (stored != QLatin1String("(none)"))
            key.setValue(QStringLiteral("xPontar"), stored);
        key.sync();
#endif
        const QString expected = stored == QLatin1String("-5") ? stored : QStringLiteral("-1");
        QCOMPARE(ReadRegString(QStringLiteral("xPontar"), QStringLiteral("-1")), expected);
#ifdef Q_OS_WIN
        const RawValue raw = rawValue(QStringLiteral("xPontar"));
        QVERIFY(raw.exists);
        QCOMPARE(raw.type, DWORD(REG_SZ));
        QCOMPARE(raw.text, expected);
#endif
    }

    // Written as a string value that another program reads back; an empty text writes nothing.
    void writesAStringValue()
    {
        WriteRegString(QStringLiteral("yPontar"), QStringLiteral("240"));
        WriteRegString(QStringLiteral("yPontar"), QString());
        QCOMPARE(ReadRegString(QStringLiteral("yPontar"), QStringLiteral("-1")), QStringLiteral("240"));
#ifdef Q_OS_WIN
        const RawValue raw = rawValue(QStringLiteral("yPontar"));
        QCOMPARE(raw.type, DWORD(REG_SZ));
        QCOMPARE(raw.text, QStringLiteral("240"));
#endif
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "test_registry.moc"
