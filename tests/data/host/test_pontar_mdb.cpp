// pontar-mdb on files Microsoft Access wrote: every table, Access's own
// included, reads exactly as Jackcess reads it (its reading kept beside the
// files), and what the reader cannot read ends with a message naming the file.

#include "ToolRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

QString accessWritten(const QString &name)
{
    return QStringLiteral(ACCESS_WRITTEN "/") + name;
}

QString fixture(const QString &name)
{
    return QStringLiteral(HOST_FIXTURES "/") + name;
}

QString tool()
{
    return QStringLiteral(PONTAR_BIN "/pontar-mdb");
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing: ") + path.toUtf8() + ')';
}

// The table names of a list as --tables prints it (names escaped as values).
QStringList namesIn(const QByteArray &list)
{
    QStringList names;
    for (const QByteArray &line : list.split('\n'))
        if (!line.isEmpty())
            names << QString::fromUtf8(line.left(line.indexOf('\t')))
                         .replace(QLatin1String("\\t"), QLatin1String("\t"))
                         .replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return names;
}

// A line where two outputs part, for the failure message.
QString firstDifference(const QByteArray &got, const QByteArray &want)
{
    const QList<QByteArray> a = got.split('\n'), b = want.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return QStringLiteral("line %1\n  got:      %2\n  expected: %3")
                .arg(i + 1)
                .arg(QString::fromUtf8(a.value(i).left(300)), QString::fromUtf8(b.value(i).left(300)));
    return {};
}

// The tool's lines as written: a Windows console stream ends them with CR LF,
// and a value's own CR is always escaped.
QByteArray lines(QByteArray out)
{
    return out.replace("\r\n", "\n");
}

} // namespace

class TestPontarMdb : public QObject
{
    Q_OBJECT

private slots:
    void readsAsJackcessReads_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files =
            QDir(QStringLiteral(ACCESS_WRITTEN))
                .entryList({QStringLiteral("*.mdb"), QStringLiteral("*.accdb")}, QDir::Files);
        for (const QString &f : files)
            if (!f.startsWith(QLatin1String("V1997")))
                QTest::newRow(qPrintable(f)) << f;
    }

    // Values of every type, moved and deleted rows, deleted columns, stale
    // row counts, long values in the row, on one page and chained, inline
    // and reference page maps.
    void readsAsJackcessReads()
    {
        QFETCH(QString, file);
        const QString path = accessWritten(file);
        const QString expected = accessWritten(QStringLiteral("expected/") + file + QLatin1Char('/'));
        // A password given: none of the runs reads pontar-admin.ini, which
        // each would lock in turn. The files have none, so any opens them.
        const ToolRun list =
            runTool(tool(), {path, QStringLiteral("--password"), QString(), QStringLiteral("--tables")});
        QVERIFY2(list.exitCode == 0, qPrintable(list.errText()));
        const QByteArray wantList = contents(expected + QStringLiteral("tables.tsv"));
        QVERIFY2(lines(list.out) == wantList, qPrintable(firstDifference(lines(list.out), wantList)));

        struct Dump
        {
            QString table;
            QString expected;
            std::unique_ptr<QProcess> process;
        };
        std::vector<Dump> dumps;
        for (const auto &[listFile, prefix] : {std::pair{"tables.tsv", ""}, std::pair{"system.tsv", "s"}}) {
            const QStringList names = namesIn(contents(expected + QLatin1String(listFile)));
            for (qsizetype i = 0; i < names.size(); ++i)
                dumps.push_back({names[i], expected + QLatin1String(prefix) + QString::number(i + 1) + ".tsv",
                                 startTool(tool(), {path, QStringLiteral("--password"), QString(),
                                                    QStringLiteral("--dump"), names[i]})});
        }
        QVERIFY(!dumps.empty());
        for (Dump &d : dumps) {
            const ToolRun r = finishTool(*d.process);
            QVERIFY2(r.exitCode == 0, qPrintable(d.table + QStringLiteral(": ") + r.errText()));
            const QByteArray want = contents(d.expected);
            QVERIFY2(lines(r.out) == want,
                     qPrintable(d.table + QStringLiteral(": ") + firstDifference(lines(r.out), want)));
        }
    }

    void refusesWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        const QStringList tables{QStringLiteral("--tables")};
        QTest::newRow("Access 97") << accessWritten(QStringLiteral("V1997_delTestV1997.mdb")) << "" << tables
                                   << "is an Access 97 file";
        QTest::newRow("Access 97, a dump")
            << accessWritten(QStringLiteral("V1997_indexTestV1997.mdb")) << ""
            << QStringList{QStringLiteral("--dump"), QStringLiteral("Table1")} << "is an Access 97 file";
        QTest::newRow("unknown table")
            << fixture(QStringLiteral("demo-small.mdb")) << ""
            << QStringList{QStringLiteral("--dump"), QStringLiteral("esetek")} << "table esetek is not in";
        QTest::newRow("wrong password")
            << fixture(QStringLiteral("demo-small-pw.accdb")) << ""
            << QStringList{QStringLiteral("--password"), QStringLiteral("M3062X"), QStringLiteral("--tables")}
            << "Not a valid password.";
        // Page 44 of demo-small.mdb is eset's definition: its page map names a row its page lacks.
        QTest::newRow("damaged page map") << fixture(QStringLiteral("demo-small.mdb")) << "44:55:ff"
                                          << QStringList{QStringLiteral("--dump"), QStringLiteral("eset")}
                                          << "could not be read: table eset: the page map of table eset";
        QTest::newRow("damaged, listing the tables")
            << fixture(QStringLiteral("demo-small.mdb")) << "44:55:ff" << tables << "table eset";
        QTest::newRow("cut short") << fixture(QStringLiteral("demo-small.mdb")) << "cut" << tables
                                   << "is damaged or cut short";
    }

    void refusesWhatItCannotRead()
    {
        QFETCH(QString, file);
        QFETCH(QString, damage);
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QString path = file;
        if (!damage.isEmpty()) {
            path = dir.filePath(QStringLiteral("dentora.mdb"));
            QByteArray bytes = contents(file);
            if (damage == QLatin1String("cut")) {
                bytes.chop(100);
            } else {
                const QStringList at = damage.split(QLatin1Char(':'));
                bytes[at[0].toInt() * 4096 + at[1].toInt()] = char(at[2].toInt(nullptr, 16));
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        const ToolRun r = runTool(tool(), QStringList{path} + args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.errText().contains(message), qPrintable(r.errText()));
        if (message != QLatin1String("Not a valid password."))
            QVERIFY2(r.errText().contains(QDir::toNativeSeparators(path)), qPrintable(r.errText()));
    }
};

QTEST_MAIN(TestPontarMdb)
#include "test_pontar_mdb.moc"
