// The tools on an Access file print byte for byte what they print on the
// embedded database the file was made from, and leave the file as it was.

#include "ToolRun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

// HOST_FIXTURES and the slash are joined as adjacent string literals at compile time, so the macro
// has to expand to a quoted literal.
QString fixture(const QString &name)
{
    return QStringLiteral(HOST_FIXTURES "/") + name;
}

// Many at once: each run is mostly the start of a process and the read of a
// small file.
QVector<ToolRun> tools(const QVector<QPair<QString, QStringList>> &runs)
{
    constexpr int AtOnce = 16;
    QVector<ToolRun> results;
    for (int from = 0; from < runs.size(); from += AtOnce) {
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int i = from; i < std::min<int>(from + AtOnce, int(runs.size())); ++i)
            procs.push_back(startTool(QStringLiteral(PONTAR_BIN "/") + runs[i].first, runs[i].second));
        for (auto &p : procs)
            results.append(finishTool(*p));
    }
    return results;
}

// Gives the 32 bytes of the digest, or an empty array if the file cannot be opened.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The runs a support person makes: every table as the program reads it, the
// figures of both group types and every list of each month ("yyyy-mm"), and
// the advice of a few patients in the first month.
QVector<QPair<QString, QStringList>> runsFor(const QString &db, const QString &password, const QString &codes,
                                             const QStringList &months, const QStringList &tajs)
{
    const QString year = months.value(0).section(QLatin1Char('-'), 0, 0);
    const QString month = QString::number(months.value(0).section(QLatin1Char('-'), 1, 1).toInt());
    QVector<QPair<QString, QStringList>> runs;
    const QStringList base{QStringLiteral("--db"), db, QStringLiteral("--password"), password};
    QStringList teeth;
    for (int i = 1; i <= 32; ++i)
        teeth << QStringLiteral("fog%1").arg(i);
    for (const QString &sql :
         {QStringLiteral(
              "select azonosito, taj, tajtip, nev, szuldatum, torolve, %1 from betegtorzs order by azonosito")
              .arg(teeth.join(QLatin1Char(','))),
          QStringLiteral("select * from eset order by esetid"),
          QStringLiteral(
              "select nev, isnull(nev) as nul, nev & '|' as t from betegtorzs order by nev, azonosito")})
        runs.append({QStringLiteral("pontar-sql"), base + QStringList{sql}});

    const QStringList adult{"Indikator12_Osszesites",
                            "Indikator12_Mind",
                            "Indikator12_Gyoker",
                            "Indikator12_Huzas",
                            "FogkoMind",
                            "FogkoFogko",
                            "SzuresMind",
                            "SzuresSzures",
                            "SzuresHibas",
                            "FogkoHianyzik",
                            "SzuresHianyzik"};
    const QStringList child{"BarazdaMind",   "BarazdaBarazda",  "Szures2Mind",
                            "Szures2Szures", "BarazdaHianyzik", "Szures2Hianyzik"};
    for (const QString &m : months) {
        const QStringList period{
            QStringLiteral("--codes"), codes,
            QStringLiteral("--year"),  m.section(QLatin1Char('-'), 0, 0),
            QStringLiteral("--month"), QString::number(m.section(QLatin1Char('-'), 1, 1).toInt())};
        for (const char *type : {"Felnőtt", "Gyermek"})
            runs.append({QStringLiteral("pontar-report"),
                         base + period + QStringList{QStringLiteral("--type"), QString::fromUtf8(type)}});
        for (const QString &list : adult)
            runs.append({QStringLiteral("pontar-report"),
                         base + period +
                             QStringList{QStringLiteral("--type"), QStringLiteral("Felnőtt"),
                                         QStringLiteral("--list"), list}});
        for (const QString &list : child)
            runs.append({QStringLiteral("pontar-report"),
                         base + period +
                             QStringList{QStringLiteral("--type"), QStringLiteral("Gyermek"),
                                         QStringLiteral("--list"), list}});
    }
    for (const QString &taj : tajs)
        runs.append(
            {QStringLiteral("pontar-advice"),
             base + QStringList{QStringLiteral("--codes"), codes, QStringLiteral("--taj"), taj,
                                QStringLiteral("--tooth"), QStringLiteral("11"), QStringLiteral("--today"),
                                year + QLatin1Char('.') + month.rightJustified(2, QLatin1Char('0')) +
                                    QStringLiteral(".20")}});
    return runs;
}

} // namespace

class TestMdbTools : public QObject
{
    Q_OBJECT

private slots:
    // pontar-report reads a month's visits from its earliest window on: the
    // file's first month, one years back, its last and the one after.
    void sameOutputAsTheEmbeddedDatabase_data()
    {
        QTest::addColumn<QString>("practice");
        QTest::addColumn<QStringList>("accessFiles");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QStringList>("months");
        QTest::addColumn<QStringList>("tajs");
        QTest::newRow("edge") << "edge" << QStringList{"edge.mdb", "edge.accdb"} << ""
                              << "01,02,05,11,1" << QStringList{"2026-11", "2025-01", "2026-12"}
                              << QStringList{"012345678", "222222220", "555555550"};
        QTest::newRow("demo-small") << "demo-small"
                                    << QStringList{"demo-small.mdb", "demo-small.accdb", "demo-small-pw.mdb",
                                                   "demo-small-pw.accdb"}
                                    << "m3062x"
                                    << "01,02,03,05,11" << QStringList{"2026-11", "2023-12", "2026-12"}
                                    << QStringList{"005751044", "825980512"};
        // Files as Access leaves them: Text columns deleted, row counts stale.
        QTest::newRow("demo-small as Access leaves it")
            << "demo-small"
            << QStringList{"demo-small-deleted-columns.mdb", "demo-small-deleted-columns.accdb",
                           "demo-small-stale-count.mdb"}
            << "m3062x"
            << "01,02,03,05,11" << QStringList{"2026-11", "2024-06"} << QStringList{"005751044", "825980512"};
        QTest::newRow("aged-demo") << "aged-demo" << QStringList{"aged-demo.mdb", "aged-demo-pw.accdb"}
                                   << "m3062x"
                                   << "01,02,03,05,11" << QStringList{"2026-11", "2023-12"}
                                   << QStringList{"686906784", "973415544"};
        QTest::newRow("edge aged") << "edge" << QStringList{"aged-edge.accdb"} << ""
                                   << "01,02,05,11,1" << QStringList{"2026-11", "2025-01"}
                                   << QStringList{"012345678", "222222220", "555555550"};
        // Every counted code the day before November 2026's earliest window.
        QTest::newRow("span-edge") << "span-edge" << QStringList{"span-edge.mdb"} << ""
                                   << "01"
                                   << QStringList{"2026-11", "2026-12", "2025-11", "2024-12", "2024-11"}
                                   << QStringList{"012345678", "222222220"};
    }

    void sameOutputAsTheEmbeddedDatabase()
    {
        QFETCH(QString, practice);
        QFETCH(QStringList, accessFiles);
        QFETCH(QString, password);
        QFETCH(QString, codes);
        QFETCH(QStringList, months);
        QFETCH(QStringList, tajs);

        QHash<QString, QByteArray> hashes;
        for (const QString &f : accessFiles)
            hashes.insert(f, fileHash(fixture(f)));

        const auto expected =
            runsFor(fixture(practice + QStringLiteral(".db")), password, codes, months, tajs);
        const QVector<ToolRun> want = tools(expected);
        for (int i = 0; i < want.size(); ++i)
            QVERIFY2(want[i].exitCode == 0, qPrintable(expected[i].second.join(QLatin1Char(' ')) +
                                                       QLatin1Char('\n') + QString::fromUtf8(want[i].err)));
        for (const QString &file : accessFiles) {
            const auto runs = runsFor(fixture(file), password, codes, months, tajs);
            const QVector<ToolRun> results = tools(runs);
            for (int i = 0; i < runs.size(); ++i) {
                const ToolRun &got = results[i];
                const QString what = file + QLatin1Char(' ') + runs[i].first + QLatin1Char(' ') +
                                     runs[i].second.mid(4).join(QLatin1Char(' '));
                QVERIFY2(got.exitCode == 0,
                         qPrintable(what + QLatin1Char('\n') + QString::fromUtf8(got.err)));
                if (got.out != want[i].out)
                    QFAIL(qPrintable(what + QStringLiteral("\n--- got\n") + QString::fromUtf8(got.out) +
                                     QStringLiteral("--- expected\n") + QString::fromUtf8(want[i].out)));
            }
        }
        for (const QString &f : accessFiles)
            QCOMPARE(fileHash(fixture(f)), hashes.value(f));
    }

    // The damage is a key that the test branches on, and the message is a part of the text
    // expected on the error output, not the whole of it.
    void unreadableFileEndsWithAMessage_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "password"
                                        << "Not a valid password.";
        QTest::newRow("not an Access file") << "text"
                                            << "Unrecognized database format";
        QTest::newRow("cut short") << "cut"
                                   << "could not be read";
        QTest::newRow("table missing") << "table"
                                       << "table user is missing";
    }

    void unreadableFileEndsWithAMessage()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dentora.mdb"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("demo-small-pw.mdb")), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QString password = QStringLiteral("m3062x");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            if (damage == QLatin1String("password"))
                password = QStringLiteral("m3062");
            else if (damage == QLatin1String("text"))
                bytes = QByteArray(8192, 'x');
            else if (damage == QLatin1String("cut"))
                bytes.truncate(bytes.size() - 4096 * 16);
            else if (damage == QLatin1String("table")) {
                const QString from = QStringLiteral("user");
                bytes.replace(QByteArray(reinterpret_cast<const char *>(from.utf16()), 8),
                              QByteArray("u\0s\0r\0x\0", 8));
            }
            f.resize(0);
            f.seek(0);
            f.write(bytes);
        }
        const QStringList base{QStringLiteral("--db"), path, QStringLiteral("--password"), password};
        const QVector<QPair<QString, QStringList>> runs{
            {QStringLiteral("pontar-sql"), base + QStringList{QStringLiteral("select count(*) from eset")}},
            {QStringLiteral("pontar-report"),
             base + QStringList{QStringLiteral("--type"), QStringLiteral("Felnőtt"),
                                QStringLiteral("--codes"), QStringLiteral("01"), QStringLiteral("--year"),
                                QStringLiteral("2026"), QStringLiteral("--month"), QStringLiteral("11")}},
            {QStringLiteral("pontar-advice"),
             base + QStringList{QStringLiteral("--codes"), QStringLiteral("01"), QStringLiteral("--taj"),
                                QStringLiteral("005751044")}}};
        const QVector<ToolRun> results = tools(runs);
        for (int i = 0; i < runs.size(); ++i) {
            const auto &run = runs[i];
            const ToolRun &r = results[i];
            QVERIFY2(r.exitCode > 0, qPrintable(run.first + QStringLiteral(": exit %1").arg(r.exitCode)));
            QVERIFY2(QString::fromUtf8(r.err).contains(message),
                     qPrintable(run.first + QStringLiteral(": ") + QString::fromUtf8(r.err)));
            QVERIFY(r.out.isEmpty());
        }
    }
    // --follow: the month's object as one line at the start and after each
    // change read, the same object a run without it prints; then exit 0.
    void followPrintsEachChangeRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dentora.mdb"));
        QVERIFY(QFile::copy(fixture(QStringLiteral("aged-edge-pw.mdb")), path));
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        auto args = [](const QString &db) {
            return QStringList{QStringLiteral("--db"),       db,
                               QStringLiteral("--password"), QStringLiteral("m3062x"),
                               QStringLiteral("--type"),     QStringLiteral("Felnőtt"),
                               QStringLiteral("--codes"),    QStringLiteral("01"),
                               QStringLiteral("--year"),     QStringLiteral("2026"),
                               QStringLiteral("--month"),    QStringLiteral("11")};
        };
        const QString report = QStringLiteral(PONTAR_BIN "/pontar-report");
        const QVector<ToolRun> once = tools(
            {{QStringLiteral("pontar-report"), args(path)},
             {QStringLiteral("pontar-report"), args(fixture(QStringLiteral("aged-edge-pw-visit.mdb")))}});
        QCOMPARE(once[0].exitCode, 0);
        QCOMPARE(once[1].exitCode, 0);

        std::unique_ptr<QProcess> follow =
            startTool(report, args(path) + QStringList{QStringLiteral("--follow"), QStringLiteral("6")});
        auto nextLine = [&follow]() {
            while (!follow->canReadLine())
                if (!follow->waitForReadyRead(30000))
                    return QByteArray();
            return follow->readLine();
        };
        const QByteArray first = nextLine();
        QVERIFY(first.endsWith('\n') && first.count('\n') == 1);
        QCOMPARE(QJsonDocument::fromJson(first), QJsonDocument::fromJson(once[0].out));
        {
            // The visit saved in place, as Dentora saves it.
            QFile from(fixture(QStringLiteral("aged-edge-pw-visit.mdb"))), to(path);
            QVERIFY(from.open(QIODevice::ReadOnly) && to.open(QIODevice::ReadWrite));
            QVERIFY(to.write(from.readAll()) > 0);
        }
        QCOMPARE(QJsonDocument::fromJson(nextLine()), QJsonDocument::fromJson(once[1].out));
        const ToolRun rest = finishTool(*follow);
        QCOMPARE(rest.exitCode, 0);
        QCOMPARE(rest.out, QByteArray()); // nothing changed after the visit
    }
};

QTEST_MAIN(TestMdbTools)
#include "test_mdb_tools.moc"
