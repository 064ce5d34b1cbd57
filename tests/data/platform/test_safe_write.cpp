#include "PosixFiles.h"

#include "data/platform/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

bool put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
}

[[maybe_unused]] unsigned modeOf(const QString &path)
{
    return unsigned(qMax(PosixFiles::modeOf(path), 0));
}

[[maybe_unused]] unsigned currentUmask()
{
    const int mask = PosixFiles::setUmask(0);
    PosixFiles::setUmask(mask);
    return unsigned(mask);
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

// Replacing a file in one step: the target is the whole old file or the whole
// new one, with the mode it had, and nothing is left beside it either way.
class TestSafeWrite : public QObject
{
    Q_OBJECT

private slots:
    void replaces_data()
    {
        QTest::addColumn<int>("oldMode"); // -1: no file there yet
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("failure"); // what the writer says; "" writes the new file
        QTest::newRow("over a 0640 file") << 0640 << true << QString();
        QTest::newRow("over a 0600 file") << 0600 << true << QString();
        QTest::newRow("new file") << -1 << true << QString();
        QTest::newRow("over a 0600 file, made as new") << 0600 << false << QString();
        QTest::newRow("writer fails over a file") << 0640 << true << QStringLiteral("Megtelt a lemez.");
        QTest::newRow("writer fails, no file") << -1 << true << QStringLiteral("Megtelt a lemez.");
    }
    void replaces()
    {
        QFETCH(int, oldMode);
        QFETCH(bool, keep);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("lista.csv"));
        if (oldMode >= 0) {
            QVERIFY(put(target, "old contents"));
#ifndef Q_OS_WIN
            QVERIFY(PosixFiles::setMode(target, oldMode));
#endif
        }
        QString seenTemp;
        const QString why = SafeWrite::write(
            target,
            [&](const QString &temp) {
                seenTemp = temp;
                // The writer may make the file anew by its name, as the libraries do.
                QFile::remove(temp);
                if (!put(temp, "new contents"))
                    return QStringLiteral("cannot write");
                return failure;
            },
            keep ? SafeWrite::Mode::KeepTarget : SafeWrite::Mode::New);
        QCOMPARE(why, failure);
        QCOMPARE(QFileInfo(seenTemp).absolutePath(), QFileInfo(target).absolutePath());
        QVERIFY(seenTemp != target);
        if (failure.isEmpty()) {
            QCOMPARE(contents(target), QByteArray("new contents"));
#ifndef Q_OS_WIN // a Windows file has no mode to keep
            const unsigned expected = oldMode >= 0 && keep ? unsigned(oldMode) : 0666 & ~currentUmask();
            QCOMPARE(QString::number(modeOf(target), 8), QString::number(expected, 8));
#endif
            QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("lista.csv")});
        } else if (oldMode >= 0) {
            QCOMPARE(contents(target), QByteArray("old contents"));
#ifndef Q_OS_WIN
            QCOMPARE(QString::number(modeOf(target), 8), QString::number(oldMode, 8));
#endif
            QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("lista.csv")});
        } else {
            QCOMPARE(entries(dir.path()), QStringList());
        }
    }

    // Where the target cannot be replaced, a reason comes back and nothing is
    // left behind; what was there stays.
    void failsLeavingNothing_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("a folder in the way") << "folder";
        QTest::newRow("no such folder") << "missing";
        QTest::newRow("read-only folder") << "read-only";
    }
    void failsLeavingNothing()
    {
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(folder));
        QString target = folder + QStringLiteral("/lista.csv");
        if (where == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(target));
            QVERIFY(put(target + QStringLiteral("/x"), "x"));
        } else if (where == QLatin1String("missing")) {
            target = folder + QStringLiteral("/nincs/lista.csv");
        } else {
            SKIP_ON_WINDOWS("a folder's read-only attribute does not stop writing into it");
            if (PosixFiles::runningAsRoot())
                QSKIP("root writes into a read-only folder");
            QVERIFY(put(target, "old contents"));
            QVERIFY(PosixFiles::setMode(folder, 0555));
        }
        const QStringList before = entries(folder);
        bool wrote = false;
        const QString why = SafeWrite::write(target, [&](const QString &temp) {
            wrote = true;
            return put(temp, "new contents") ? QString() : QStringLiteral("cannot write");
        });
        PosixFiles::setMode(folder, 0755);
        QVERIFY(!why.isEmpty());
        QCOMPARE(entries(folder), before);
        if (where == QLatin1String("folder")) {
            QVERIFY(wrote); // only the rename failed
            QCOMPARE(contents(target + QStringLiteral("/x")), QByteArray("x"));
        } else if (where == QLatin1String("read-only")) {
            QCOMPARE(contents(target), QByteArray("old contents"));
        }
    }

    // A library that takes a file name writes the temporary path; nothing
    // changes until the commit, and a replacement never committed leaves no file.
    void replacementByName()
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("demo.db"));
        QVERIFY(put(target, "old contents"));
        {
            SafeWrite::Replacement file(target);
            QCOMPARE(file.open(), QString());
            QVERIFY(put(file.tempPath(), "abandoned"));
            QCOMPARE(entries(dir.path()).size(), 2);
        }
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("demo.db")});
        QCOMPARE(contents(target), QByteArray("old contents"));

        SafeWrite::Replacement file(target);
        QCOMPARE(file.open(), QString());
        QVERIFY(put(file.tempPath(), "new contents"));
        QCOMPARE(contents(target), QByteArray("old contents"));
        QCOMPARE(file.commit(), QString());
        QCOMPARE(contents(target), QByteArray("new contents"));
        QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("demo.db")});
    }

    // A symbolic link stays a link; the file it names gets the new contents.
    void followsALink()
    {
        SKIP_ON_WINDOWS("QFile::link makes a shortcut, not a link");
        QTemporaryDir dir;
        const QString real = dir.filePath(QStringLiteral("real.csv"));
        const QString link = dir.filePath(QStringLiteral("link.csv"));
        QVERIFY(put(real, "old contents"));
        QVERIFY(QFile::link(real, link));
        QCOMPARE(SafeWrite::writeBytes(link, "new contents"), QString());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(contents(real), QByteArray("new contents"));
        QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("link.csv"), QStringLiteral("real.csv")}));
    }
};

QTEST_GUILESS_MAIN(TestSafeWrite)
#include "test_safe_write.moc"
