#include "data/host/MdbHost.h"
#include "data/platform/ReadOnlyFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestReadOnlyFile : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString write(const QString &relative, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return path;
    }

private slots:
    void readsAtAnOffset_data();
    void readsAtAnOffset();
    void opensAnAccentedPathWithSpaces();
    void failsOnAMissingFile();
    void readsWhileAnotherHandleWritesAndGrows();
    void letsTheWriterRenameTheFileItHolds();
    void accessFileHeldByItsWriterIsReadAsItChanges();
};

void TestReadOnlyFile::readsAtAnOffset_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("start") << qint64(0) << qint64(3) << QByteArray("abc");
    QTest::newRow("middle") << qint64(4) << qint64(2) << QByteArray("ef");
    QTest::newRow("short at the end") << qint64(8) << qint64(10) << QByteArray("ij");
    QTest::newRow("past the end") << qint64(20) << qint64(4) << QByteArray();
}

void TestReadOnlyFile::readsAtAnOffset()
{
    QFETCH(qint64, offset);
    QFETCH(qint64, length);
    QFETCH(QByteArray, expected);
    ReadOnlyFile f;
    QVERIFY(f.open(write("plain.bin", "abcdefghij")));
    QCOMPARE(f.size(), qint64(10));
    QByteArray buf(int(length), '\0');
    QCOMPARE(f.readAt(offset, buf.data(), length), qint64(expected.size()));
    QCOMPARE(buf.left(expected.size()), expected);
}

void TestReadOnlyFile::opensAnAccentedPathWithSpaces()
{
    // As a practice names its folders; on Windows a path outside the ANSI code
    // page too (ő, ű are not in every one).
    const QString path = write(QStringLiteral("Fogászat/Dentora Adat/őrző ű.mdb"), "Jet");
    ReadOnlyFile f;
    QVERIFY(f.open(QDir::toNativeSeparators(path)));
    char buf[3];
    QCOMPARE(f.readAt(0, buf, 3), qint64(3));
    QCOMPARE(QByteArray(buf, 3), QByteArray("Jet"));
    const qint64 expected = QFileInfo(path).lastModified().toMSecsSinceEpoch();
    QVERIFY2(qAbs(f.modified() / 1000000 - expected) <= 1000, qPrintable(QString::number(f.modified())));
}

void TestReadOnlyFile::failsOnAMissingFile()
{
    ReadOnlyFile f;
    QVERIFY(!f.open(m_dir.filePath(QStringLiteral("nincs.mdb"))));
    QVERIFY(!f.isOpen());
    char c;
    QCOMPARE(f.readAt(0, &c, 1), qint64(-1));
    QCOMPARE(f.size(), qint64(-1));
}

void TestReadOnlyFile::readsWhileAnotherHandleWritesAndGrows()
{
    const QString path = write("held.mdb", "1234");
    QFile writer(path); // Dentora keeps its database open for writing
    QVERIFY(writer.open(QIODevice::ReadWrite));
    ReadOnlyFile f;
    QVERIFY(f.open(path));
    QVERIFY(writer.seek(2));
    QVERIFY(writer.write("xyz") == 3);
    QVERIFY(writer.flush());
    QCOMPARE(f.size(), qint64(5));
    char buf[5];
    QCOMPARE(f.readAt(0, buf, 5), qint64(5));
    QCOMPARE(QByteArray(buf, 5), QByteArray("12xyz"));
}

void TestReadOnlyFile::letsTheWriterRenameTheFileItHolds()
{
    // Windows refuses the rename unless every open handle shares deletion.
    const QString path = write("renamed.mdb", "old");
    ReadOnlyFile f;
    QVERIFY(f.open(path));
    QVERIFY(QFile::rename(path, m_dir.filePath("renamed.bak")));
    char buf[3];
    QCOMPARE(f.readAt(0, buf, 3), qint64(3));
    QCOMPARE(QByteArray(buf, 3), QByteArray("old"));
}

void TestReadOnlyFile::accessFileHeldByItsWriterIsReadAsItChanges()
{
    // Dentora keeps its database open for reading and writing all day, in a
    // folder of the practice's naming; Pontar reads it meanwhile.
    auto bytesOf = [](const char *name) {
        QFile f(QStringLiteral(HOST_FIXTURES "/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray small = bytesOf("demo-small.mdb"), other = bytesOf("edge.mdb");
    QVERIFY(!small.isEmpty() && !other.isEmpty());
    const QString path =
        QDir::toNativeSeparators(write(QStringLiteral("Fogászat/Dentora Adat/dentora.mdb"), small));
    QFile dentora(path);
    QVERIFY(dentora.open(QIODevice::ReadWrite));
    MdbHost host(path, QString());
    const QString count = QStringLiteral("select count(*) as n from betegtorzs");
    QCOMPARE(host.select(count).at(0, 0).toInt(), 300);
    // Dentora writes the file anew through its own handle, still holding it.
    QVERIFY(dentora.resize(0));
    QVERIFY(dentora.seek(0));
    QCOMPARE(dentora.write(other), qint64(other.size()));
    QVERIFY(dentora.flush());
    QCOMPARE(host.select(count).at(0, 0).toInt(), 11);
}

QTEST_GUILESS_MAIN(TestReadOnlyFile)
#include "test_read_only_file.moc"
