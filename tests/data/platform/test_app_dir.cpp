#include "data/platform/AppDir.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Where the program finds its files: a portable copy keeps everything next to
// the program; an install falls back to /etc/pontar and its data folder. The
// layout is built in a temporary folder: root/bin (program), root/share/pontar
// (data), root/etc/pontar (system configuration).
class TestAppDir : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir root;

    QString bin() const { return root.path() + QStringLiteral("/bin/"); }
    QString data() const { return root.path() + QStringLiteral("/share/pontar/"); }
    QString etc() const { return root.path() + QStringLiteral("/etc/pontar/"); }

    // The folder must exist already. QVERIFY returns from this helper only, so after a failed open
    // the test is marked as failed but the caller runs on.
    static void touch(const QString &path)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private slots:
    // Test mode moves the QStandardPaths locations away from the user's real ones, so the settings
    // test below doesn't touch a real configuration folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        // Runs again for each data row. Without it the dentora.ini that one row puts in bin would
        // still be there for "ini: installed", which must find the fallback.
        for (const QString &dir : {bin(), data(), etc()}) {
            QDir(dir).removeRecursively();
            QVERIFY(QDir().mkpath(dir));
        }
        AppDir::setOverride(bin());
        AppDir::setSystemConfigOverride(etc());
    }

    void cleanupTestCase()
    {
        AppDir::setOverride(QString());
        AppDir::setSystemConfigOverride(QString());
    }

    void filesAreLookedForNextToTheProgramFirst_data()
    {
        QTest::addColumn<bool>("dataFile"); // Pontar.pdf rather than an INI file
        QTest::addColumn<bool>("besideProgram");
        QTest::addColumn<bool>("inFallback");
        QTest::addColumn<QString>("expectedFolder"); // "bin" or "fallback"

        QTest::newRow("ini: portable copy") << false << true << false << "bin";
        QTest::newRow("ini: both, the program's own wins") << false << true << true << "bin";
        QTest::newRow("ini: installed, /etc/pontar") << false << false << true << "fallback";
        // A file found nowhere still gives a full path, so the caller has a place to name or
        // create it.
        QTest::newRow("ini: nowhere, named next to the program") << false << false << false << "bin";
        QTest::newRow("guide: portable copy") << true << true << false << "bin";
        QTest::newRow("guide: both, the program's own wins") << true << true << true << "bin";
        QTest::newRow("guide: installed, data folder") << true << false << true << "fallback";
        QTest::newRow("guide: nowhere, named next to the program") << true << false << false << "bin";
    }

    void filesAreLookedForNextToTheProgramFirst()
    {
        QFETCH(bool, dataFile);
        QFETCH(bool, besideProgram);
        QFETCH(bool, inFallback);
        QFETCH(QString, expectedFolder);

        // The flag picks name, fallback folder and AppDir function together: Pontar.pdf goes with
        // share/pontar and dataFile(), dentora.ini with etc/pontar and configFile().
        const QString name = dataFile ? QStringLiteral("Pontar.pdf") : QStringLiteral("dentora.ini");
        const QString fallback = dataFile ? data() : etc();
        if (besideProgram)
            touch(bin() + name);
        if (inFallback)
            touch(fallback + name);

        const QString found = dataFile ? AppDir::dataFile(name) : AppDir::configFile(name);
        // Both sides are cleaned, so a doubled or trailing slash doesn't count as a difference.
        QCOMPARE(QDir::cleanPath(found),
                 QDir::cleanPath((expectedFolder == QLatin1String("bin") ? bin() : fallback) + name));
    }

    void theGuideIsNotLookedForInTheConfigurationFolder()
    {
        // Each file lies in the other kind's fallback folder and must be passed over, so the
        // answer is the path beside the program, though nothing exists there.
        touch(etc() + QStringLiteral("Pontar.pdf"));
        QCOMPARE(AppDir::dataFile(QStringLiteral("Pontar.pdf")), bin() + QStringLiteral("Pontar.pdf"));
        touch(data() + QStringLiteral("dentora.ini"));
        QCOMPARE(AppDir::configFile(QStringLiteral("dentora.ini")), bin() + QStringLiteral("dentora.ini"));
    }

    void settingsStayNextToAWritableProgram()
    {
        const QStringList before =
            QDir(bin()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(AppDir::settingsPath(), bin());
        // Trying whether a file can be made there leaves none behind.
        QCOMPARE(QDir(bin()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    }

    void settingsMoveToTheUserFolderWhenTheProgramFolderCannotBeWritten()
    {
        // A program folder under a plain file can be written by nobody, root included.
        touch(root.path() + QStringLiteral("/file"));
        AppDir::setOverride(root.path() + QStringLiteral("/file/bin"));
        const QString user =
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QLatin1Char('/');
        QCOMPARE(AppDir::settingsPath(), user);
        // The test doesn't create this folder itself; it must exist by the time settingsPath() has
        // returned.
        QVERIFY(QFileInfo(user).isDir());
    }
};

QTEST_GUILESS_MAIN(TestAppDir)
#include "test_app_dir.moc"
