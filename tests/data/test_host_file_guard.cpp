#include "PosixFiles.h"

#include "data/HostFileGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The exports' guard on a database where practices keep it: under a folder with
// accents and a space, named with a drive letter and backslashes on Windows.
class TestHostFileGuard : public QObject
{
    Q_OBJECT

private slots:
    void databaseUnderEverySpelling_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("refused");
        QTest::newRow("as the INI names it") << "native" << true;
        QTest::newRow("forward slashes") << "slashes" << true;
        QTest::newRow("other letter case") << "case" << true;
        QTest::newRow("through ..") << "dots" << true;
        QTest::newRow("hard link") << "hardlink" << true;
        QTest::newRow("Access lock file beside it") << "ldb" << true;
        QTest::newRow("another file in its folder") << "other" << false;
    }
    void databaseUnderEverySpelling()
    {
        QFETCH(QString, form);
        QFETCH(bool, refused);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Fogászat/Dentora Adat"));
        QVERIFY(QDir().mkpath(folder));
        const QString db = folder + QStringLiteral("/dentora.mdb");
        {
            QFile f(db);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Standard Jet DB");
        }
        HostFileGuard::clear();
        HostFileGuard::protect(QDir::toNativeSeparators(db));
        QString target;
        if (form == QLatin1String("native"))
            target = QDir::toNativeSeparators(db);
        else if (form == QLatin1String("slashes"))
            target = db;
        else if (form == QLatin1String("case"))
            target = QDir::toNativeSeparators(folder + QStringLiteral("/DENTORA.MDB"));
        else if (form == QLatin1String("dots"))
            target = QDir::toNativeSeparators(folder + QStringLiteral("/../Dentora Adat/dentora.mdb"));
        else if (form == QLatin1String("hardlink")) {
            target = QDir::toNativeSeparators(dir.filePath(QStringLiteral("lista.csv")));
            QVERIFY(PosixFiles::makeHardLink(db, target));
        } else if (form == QLatin1String("ldb"))
            target = QDir::toNativeSeparators(folder + QStringLiteral("/dentora.ldb"));
        else
            target = QDir::toNativeSeparators(folder + QStringLiteral("/lista.csv"));
        const QString why = HostFileGuard::refusal(target);
        HostFileGuard::clear();
        QCOMPARE(!why.isEmpty(), refused);
        // The message names the file as the user typed it, accents and all.
        if (refused)
            QVERIFY2(why.contains(QDir::toNativeSeparators(target)), qPrintable(why));
    }
};

QTEST_GUILESS_MAIN(TestHostFileGuard)
#include "test_host_file_guard.moc"
