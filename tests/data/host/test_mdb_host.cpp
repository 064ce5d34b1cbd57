// The Access-file backend on the fixtures: the same values as the embedded
// database they were made from, the password as Access checks it, the file
// left as it was, and a clear error for every file it cannot read.

#include "TestSupport.h"
#include "access/DatabaseError.h"
#include "data/host/AccessHeader.h"
#include "data/host/ConnectionString.h"
#include "data/host/JetPages.h"
#include "data/host/MdbHost.h"
#include "data/host/OdbcHost.h"
#include "data/host/SqliteHost.h"
#include "data/settings/AdminSettings.h"
#include "data/uPontar_Adat.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <map>
#include <sqlite3.h>
#include <tuple>

namespace {

// HOST_FIXTURES has to be a quoted string, since it is joined to the slash at compile time. Tests
// that change a file work on one made by copyTo(); the fixtures themselves are only read.
QString fixture(const QString &name)
{
    return QStringLiteral(HOST_FIXTURES "/") + name;
}

// An unreadable file gives an empty array, which equals no real hash.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A copy in a folder of its own, so that anything written beside it shows.
QString copyTo(const QTemporaryDir &dir, const QString &name, const QString &as = {})
{
    const QString target = dir.filePath(as.isEmpty() ? name : as);
    // QFile::copy() refuses to replace an existing file, and some tests copy a second fixture over
    // the same name.
    QFile::remove(target);
    if (!QFile::copy(fixture(name), target))
        return {};
    // QFile::copy() takes over the permissions of the source. The damaging tests need to write
    // even where the fixtures are write-protected.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

// Puts bytes over a copy's own at a file offset.
bool patchBytes(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size();
}

// Only constructs the host and runs no query, so a fault counts here only if the constructor
// already finds it. The text "(opened)" stands for success and lets a data row expect it in the
// same column as a message.
QString errorOf(const QString &path, const QString &password)
{
    try {
        MdbHost host(path, password);
    } catch (const DatabaseError &e) {
        return e.message();
    }
    return QStringLiteral("(opened)");
}

// Batches of at most n rows while it lives (0: as the program sizes them).
struct BatchRows
{
    explicit BatchRows(int n) { MdbHost::batchRows = size_t(n); }
    ~BatchRows() { MdbHost::batchRows = 0; }
    BatchRows(const BatchRows &) = delete;
    BatchRows &operator=(const BatchRows &) = delete;
};

// Every column the program reads, every row, in a fixed order.
const QStringList &tableQueries()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QStringList q = [] {
        QStringList teeth;
        // Gives fog1 to fog32, which are joined into the select list of betegtorzs.
        for (int i = 1; i <= 32; ++i)
            teeth << QStringLiteral("fog%1").arg(i);
        // The order by clauses are essential: rows are compared by position, and two engines need
        // not return unsorted rows alike. The further sort keys keep the order fixed where the
        // first one repeats.
        return QStringList{
            QStringLiteral("select azonosito, taj, tajtip, nev, szuldatum, torolve, %1 from betegtorzs "
                           "order by azonosito")
                .arg(teeth.join(QStringLiteral(", "))),
            QStringLiteral(
                "select esetid, betegid, taj, felvdatum, rendelokod, terites from eset order by esetid"),
            QStringLiteral(
                "select esetid, beavkod, fogszam from vegzettbeav order by esetid, beavkod, fogszam"),
            QStringLiteral("select user, pass, torolve from user order by user, torolve"),
            QStringLiteral("select kod, torolve from rendelo order by kod, torolve"),
        };
    }();
    return q;
}

// Every row of every table the program reads is the same on both, values
// compared with their types (Null is not '', -1 is not "-1").
void compareTables(MdbHost &mdb, SqliteHost &db)
{
    // Shape comes before content. Equal columns and row counts are what make the cell index below
    // mean the same cell in both results.
    for (const QString &sql : tableQueries()) {
        const QueryResult a = mdb.select(sql);
        const QueryResult e = db.select(sql);
        QCOMPARE(a.columns, e.columns);
        QCOMPARE(a.rows, e.rows);
        // Two empty results would be equal too and prove nothing.
        QVERIFY(a.rows > 0);
        // The cells lie row after row in one list, so dividing by the number of columns gives the
        // row: with three columns, cell 7 is in row 2, counted from 0.
        for (int i = 0; i < a.cells.size(); ++i) {
            // Comparing values is not enough, because QVariant holds an int 1 and a double 1 to be
            // equal. Null state and type are therefore compared separately.
            if (a.cells[i] != e.cells[i] || a.cells[i].isNull() != e.cells[i].isNull() ||
                a.cells[i].typeId() != e.cells[i].typeId())
                QFAIL(qPrintable(QStringLiteral("%1, row %2: %3 (%4) instead of %5 (%6)")
                                     .arg(sql.left(40))
                                     .arg(i / a.columns.size())
                                     .arg(a.cells[i].toString(), a.cells[i].typeName(), e.cells[i].toString(),
                                          e.cells[i].typeName())));
        }
    }
}

// Overwrites the file in place, as Dentora writes its pages.
bool overwrite(const QString &path, const QString &with)
{
    // Unlike copyTo(), which removes the target and creates a new file, this keeps the file and
    // changes its contents, which is what a host that is already open has to notice.
    QFile from(fixture(with));
    QFile to(path);
    // ReadWrite does not truncate, so the old bytes stay until they are written over.
    if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::ReadWrite))
        return false;
    const QByteArray bytes = from.readAll();
    // Without this a shorter fixture would leave the tail of the longer one behind it, and the
    // file would be a mixture of two databases.
    to.resize(bytes.size());
    // A short write counts as failure. The file is closed, and so flushed, when the function
    // returns and before the caller queries.
    return to.write(bytes) == bytes.size();
}

} // namespace

class TestMdbHost : public QObject
{
    Q_OBJECT

private slots:
    void sameValuesAsTheEmbeddedDatabase_data()
    {
        QTest::addColumn<QString>("access");
        QTest::addColumn<QString>("embedded");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("batchRows");
        QTest::newRow("edge mdb") << "edge.mdb"
                                  << "edge.db"
                                  << "" << 0;
        QTest::newRow("edge accdb") << "edge.accdb"
                                    << "edge.db"
                                    << "" << 0;
        QTest::newRow("demo mdb") << "demo-small.mdb"
                                  << "demo-small.db"
                                  << "m3062x" << 0;
        QTest::newRow("demo accdb") << "demo-small.accdb"
                                    << "demo-small.db"
                                    << "m3062x" << 0;
        QTest::newRow("demo mdb with password") << "demo-small-pw.mdb"
                                                << "demo-small.db"
                                                << "m3062x" << 0;
        QTest::newRow("demo accdb with password") << "demo-small-pw.accdb"
                                                  << "demo-small.db"
                                                  << "m3062x" << 0;
        // Edited for years: rows moved once, twice, three times, deleted
        // after moving, Memo and OLE values, tables and columns never read.
        QTest::newRow("aged demo mdb") << "aged-demo.mdb"
                                       << "aged-demo.db"
                                       << "m3062x" << 0;
        QTest::newRow("aged demo accdb with password") << "aged-demo-pw.accdb"
                                                       << "aged-demo.db"
                                                       << "m3062x" << 0;
        QTest::newRow("aged edge accdb") << "aged-edge.accdb"
                                         << "edge.db"
                                         << "" << 0;
        QTest::newRow("aged edge mdb with password") << "aged-edge-pw.mdb"
                                                     << "edge.db"
                                                     << "m3062x" << 0;
        // The rows go into the snapshot by batches: many small ones, each
        // numbering its rows on from the one before.
        QTest::newRow("aged demo mdb, rows by sevens") << "aged-demo.mdb"
                                                       << "aged-demo.db"
                                                       << "m3062x" << 7;
        QTest::newRow("aged edge mdb, rows by twos") << "aged-edge-pw.mdb"
                                                     << "edge.db"
                                                     << "m3062x" << 2;
        // As Access leaves a file: eset had three more Text columns, deleted
        // (the definition still counts them, the rows still hold them).
        QTest::newRow("deleted columns mdb") << "demo-small-deleted-columns.mdb"
                                             << "demo-small.db"
                                             << "m3062x" << 0;
        QTest::newRow("deleted columns accdb") << "demo-small-deleted-columns.accdb"
                                               << "demo-small.db"
                                               << "m3062x" << 0;
        // The definitions of eset and betegtorzs count a row less and a row more.
        QTest::newRow("stale row counts") << "demo-small-stale-count.mdb"
                                          << "demo-small.db"
                                          << "m3062x" << 0;
    }

    // Values compared with their types: Null is not '', -1 is not "-1".
    void sameValuesAsTheEmbeddedDatabase()
    {
        QFETCH(QString, access);
        QFETCH(QString, embedded);
        QFETCH(QString, password);
        QFETCH(int, batchRows);
        const BatchRows batches(batchRows);
        MdbHost mdb(fixture(access), password);
        SqliteHost db(fixture(embedded), password);
        compareTables(mdb, db);
    }

    void textAsStored_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // The edge practice as its writer describes it.
        QTest::newRow("empty name is not Null")
            << "select count(*) from betegtorzs where nev = '' and not isnull(nev)"
            << "1";
        QTest::newRow("Null birth dates") << "select count(*) from betegtorzs where szuldatum is null"
                                          << "1";
        QTest::newRow("letters beyond Latin-1") << "select nev from betegtorzs where azonosito = 1"
                                                << "Őz Ödön Űrhajós";
        // One name mixes letters within and beyond Latin-1 with a character stored as a surrogate
        // pair, so a conversion that handles only one kind spoils it.
        QTest::newRow("Latin-1 and beyond, compressed or not")
            << "select nev from betegtorzs where azonosito = 10"
            << "Łukasz Żółć Zoë 😀";
        // left() has to count characters: Hosszúa is seven of them, but eight bytes in UTF-8, so
        // counting bytes would cut off the last letter.
        QTest::newRow("longest name") << "select left(nev, 7) from betegtorzs where azonosito = 2"
                                      << "Hosszúa";
        // Yes is -1 and No is 0, so the minimum is -1 and the maximum 0, joined as -1/0. A backend
        // that gave 1 for Yes would produce 0/1.
        QTest::newRow("Yes/No as Access gives it")
            << "select min(torolve) & '/' & max(torolve) from betegtorzs"
            << "-1/0";
        // The largest signed 32-bit number; it would come out wrong if an id passed through a
        // narrower or a floating type of low precision.
        QTest::newRow("largest id") << "select max(azonosito) from betegtorzs"
                                    << "2147483647";
    }

    void textAsStored()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        // The same expectation for both file formats.
        for (const QString &file : {QStringLiteral("edge.mdb"), QStringLiteral("edge.accdb")}) {
            MdbHost host(fixture(file), QString());
            const QueryResult r = host.select(sql);
            QCOMPARE(r.rows, 1);
            // Numbers and texts share one column of expectations, so the value is first turned
            // into text the way TUniQuery does it.
            QCOMPARE(TUniQuery::valueText(r.at(0, 0)), expected);
        }
    }

    // Access switches a compressed text between single bytes and two-byte
    // units with a 00 byte; none of the files holds such a text, so one is
    // put over the 15 bytes of a compressed name.
    void compressedTextSwitching_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("expected");
        // A 00 that is the high half of a unit ('s') is the unit's, not a switch.
        QTest::newRow("two-byte units between single bytes")
            << QByteArray("Nu\x00\x50\x01s\x00\x3d\xd8\x01\xde\x00lla", 15)
            << QStringLiteral("NuŐs\U0001F601lla");
        QTest::newRow("switched at once, Latin-1 letters as units")
            << QByteArray("\x00N\x00\x50\x01t\x00\x71\x01r\x00\xe9\x00s\x00", 15)
            << QStringLiteral("NŐtűrés");
        QTest::newRow("cut inside a two-byte unit")
            << QByteArray("Null\xe1s Sz\xfcl\x00\x50\x01\x50", 15)
            << QStringLiteral("could not be read: a text value ends inside a character");
    }

    void compressedTextSwitching()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = copyTo(dir, QStringLiteral("aged-edge-pw.mdb"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray name = QByteArray("\xff\xfe") + QStringLiteral("Nullás Születés").toLatin1();
        const qint64 at = f.readAll().indexOf(name);
        f.close();
        QVERIFY(at > 0);
        QVERIFY(patchBytes(path, at + 2, stored));
        QString got;
        try {
            MdbHost host(path, QStringLiteral("m3062x"));
            got = host.select(QStringLiteral("select nev from betegtorzs where azonosito = 3"))
                      .at(0, 0)
                      .toString();
        } catch (const DatabaseError &e) {
            got = e.message();
        }
        // An error is named by its end, after the file's name.
        QVERIFY2(expected.startsWith(QLatin1String("could not")) ? got.contains(expected) : got == expected,
                 qPrintable(got));
    }

    // A character outside the basic plane is a surrogate pair in the file;
    // converted through a narrow character set it would come out as '?'.
    void charactersOutsideTheBasicPlane()
    {
        // The expected name is taken from the SQLite file, so the test does not depend on how this
        // source file is encoded.
        SqliteHost db(fixture(QStringLiteral("edge.db")), QString());
        const QueryResult e = db.select(QStringLiteral("select nev from betegtorzs order by azonosito"));
        QString expected;
        for (int i = 0; i < e.rows; ++i) {
            const QString name = e.at(i, 0).toString();
            // QString holds UTF-16, where such a character takes two QChars, the first a high
            // surrogate. One is enough to choose the name; if several names match, the last is
            // used.
            for (const QChar c : name)
                if (c.isHighSurrogate())
                    expected = name;
        }
        // Without such a name in the fixture the queries below would prove nothing about
        // surrogates.
        QVERIFY2(!expected.isEmpty(), "the fixture holds a name outside the basic plane");
        for (const QString &file : {QStringLiteral("edge.mdb"), QStringLiteral("edge.accdb")}) {
            MdbHost host(fixture(file), QString());
            // The name travels both ways, into the query as a literal and back as a value.
            // Apostrophes are doubled as SQL requires, or one inside the name would end the
            // literal early.
            const QueryResult r =
                host.select(QStringLiteral("select nev from betegtorzs where nev = '%1'")
                                .arg(QString(expected).replace(QLatin1Char('\''), QStringLiteral("''"))));
            QCOMPARE(r.rows, 1);
            QCOMPARE(r.at(0, 0).toString(), expected);
        }
    }

    void passwordAsAccessChecksIt_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        // Adds the same four cases for both formats; the file name goes into the row name to keep
        // the rows apart.
        for (const char *file : {"demo-small-pw.mdb", "demo-small-pw.accdb"}) {
            const QString f = QLatin1String(file);
            QTest::newRow(qPrintable(f + " right")) << f << "m3062x"
                                                    << "(opened)";
            QTest::newRow(qPrintable(f + " case differs")) << f << "M3062X"
                                                           << "Not a valid password.";
            QTest::newRow(qPrintable(f + " empty")) << f << ""
                                                    << "Not a valid password.";
            // A blank at the end is part of the password and must not be trimmed away.
            QTest::newRow(qPrintable(f + " longer")) << f << "m3062x "
                                                     << "Not a valid password.";
        }
        // A file without a password opens whatever password is configured.
        QTest::newRow("no password, one given") << "demo-small.mdb"
                                                << "m3062x"
                                                << "(opened)";
        QTest::newRow("no password, none given") << "edge.accdb"
                                                 << ""
                                                 << "(opened)";
    }

    void passwordAsAccessChecksIt()
    {
        QFETCH(QString, file);
        QFETCH(QString, password);
        QFETCH(QString, error);
        // Compared whole, so the message has to be exactly this one, and a file that opens when it
        // should not shows up as "(opened)".
        QCOMPARE(errorOf(fixture(file), password), error);
    }

    void headerPassword()
    {
        // For a file with a password, the result carries the password that was given and accepted;
        // for one without, as in the next check, it is empty.
        QCOMPARE(AccessHeader::check(fixture(QStringLiteral("demo-small-pw.mdb")), QStringLiteral("m3062x"))
                     .password,
                 QStringLiteral("m3062x"));
        QCOMPARE(AccessHeader::check(fixture(QStringLiteral("demo-small.accdb")), QString()).password,
                 QString());
        // The format is taken from files that differ in kind but hold the same practice: the accdb
        // has to be recognized as Ace, the mdb as Jet4.
        QVERIFY(AccessHeader::check(fixture(QStringLiteral("edge.accdb")), QString()).format ==
                AccessHeader::Format::Ace);
        QVERIFY(AccessHeader::check(fixture(QStringLiteral("edge.mdb")), QString()).format ==
                AccessHeader::Format::Jet4);
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        QTest::newRow("not an Access file") << "text"
                                            << "Unrecognized database format";
        QTest::newRow("empty file") << "empty"
                                    << "Unrecognized database format";
        QTest::newRow("cut inside a page") << "cut-odd"
                                           << "is damaged or cut short";
        QTest::newRow("cut at a page boundary") << "cut-page"
                                                << "could not be read: table";
        QTest::newRow("a table missing") << "rename-table"
                                         << "table vegzettbeav is missing";
        QTest::newRow("a column missing") << "rename-column"
                                          << "column betegtorzs.szuldatum is missing";
        // The snapshot's visit id is its rowid: a text column cannot be one.
        QTest::newRow("visit ids as text") << "key-text"
                                           << "Column eset.esetid of";
    }

    // Every one gives a message naming the problem; none crashes.
    void unreadableFiles()
    {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = copyTo(dir, QStringLiteral("edge.mdb"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        // Names in the catalog and the table definitions are stored as UCS-2
        // or compressed; change both forms.
        auto rename = [&bytes](const QString &from, const QString &to) {
            for (const QByteArray &enc :
                 {QByteArray(reinterpret_cast<const char *>(from.utf16()), from.size() * 2),
                  from.toLatin1()}) {
                const QByteArray repl =
                    enc.size() == from.size()
                        ? to.toLatin1()
                        : QByteArray(reinterpret_cast<const char *>(to.utf16()), to.size() * 2);
                bytes.replace(enc, repl);
            }
        };
        if (damage == QLatin1String("text"))
            bytes = "Dentora\r\n[Database]\r\npath=x\r\n";
        else if (damage == QLatin1String("empty"))
            bytes.clear();
        else if (damage == QLatin1String("cut-odd"))
            bytes.truncate(bytes.size() / 2 + 100);
        else if (damage == QLatin1String("cut-page"))
            bytes.truncate(bytes.size() - 4096 * 8);
        else if (damage == QLatin1String("rename-table"))
            rename(QStringLiteral("vegzettbeav"), QStringLiteral("vegzettbeax"));
        else if (damage == QLatin1String("rename-column"))
            rename(QStringLiteral("szuldatum"), QStringLiteral("szuldatux"));
        else if (damage == QLatin1String("key-text")) {
            QFile other(fixture(QStringLiteral("key-text.mdb")));
            QVERIFY(other.open(QIODevice::ReadOnly));
            bytes = other.readAll();
        }
        f.resize(0);
        f.seek(0);
        f.write(bytes);
        f.close();
        const QString message = errorOf(path, QString());
        QVERIFY2(message.contains(error), qPrintable(message));
        if (damage != QLatin1String("rename-column") && damage != QLatin1String("rename-table"))
            QVERIFY2(message.contains(QDir::toNativeSeparators(path)) ||
                         message.contains(QLatin1String("cut short")) ||
                         message.contains(QLatin1String("format")),
                     qPrintable(message));
    }

    void damagedPages_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Places in aged-edge-pw.mdb: the catalog's definition is page 2,
        // betegtorzs's page 24, its page map row 0 of page 25 (at 4027) naming
        // map page 56; its data pages 55, 73, 79, 120, 137, 161; slot 0 of
        // page 55 is a moved row's pointer at 0xf19, slot 0 of page 73 a row
        // at 0xef3.
        constexpr int Page = 4096;
        const int catalog = 2 * Page, table = 24 * Page, map = 25 * Page + 4027;
        const int pointer = 55 * Page + 0xf19, row = 73 * Page + 0xef3;
        QTest::newRow("catalog's page map row 0xff")
            << catalog + 55 << QByteArray("\xff") << "list of tables";
        QTest::newRow("table's page map row 0xff") << table + 55 << QByteArray("\xff") << "page map";
        QTest::newRow("page map on a page past the end")
            << table + 57 << QByteArray("\x7f") << "outside the file";
        QTest::newRow("map page past the end") << map + 4 << QByteArray("\x7f") << "outside the file";
        QTest::newRow("map of an unknown kind") << map << QByteArray("\x07") << "unknown kind";
        QTest::newRow("data page of another table") << 55 * Page + 4 << QByteArray("\x20") << "another table";
        QTest::newRow("data page that is none") << 55 * Page << QByteArray("\x02") << "not a data page";
        QTest::newRow("more slots than the page holds")
            << 73 * Page + 12 << QByteArray("\xff\x7f") << "more rows";
        QTest::newRow("row start past the page")
            << 73 * Page + 14 << QByteArray("\xff\x1f") << "outside its page";
        QTest::newRow("pointer past the end") << pointer + 3 << QByteArray("\x7f") << "outside the file";
        QTest::newRow("pointer to a missing slot") << pointer << QByteArray("\xff") << "missing row";
        // Slot 2's pointer (at 0xc61) made the same as slot 0's: one row met twice.
        QTest::newRow("two pointers to one row") << 55 * Page + 0xc61 << QByteArray("\x03\x89\x00\x00", 4)
                                                 << "table betegtorzs gave two rows with the same key";
        QTest::newRow("pointer to a pointer")
            << pointer << QByteArray("\x00\x37\x00\x00", 4) << "no moved row";
        QTest::newRow("row with too many columns") << row << QByteArray("\xff\xff") << "could not be decoded";
        QTest::newRow("definition chains to itself") << table + 4 << QByteArray("\x18") << "circle";
    }

    // Damage where a reader would follow a page number, offset or length:
    // each is refused naming the file (after the tries a write in progress
    // gets), and nothing reads outside a page.
    void damagedPages()
    {
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString path = copyTo(dir, QStringLiteral("aged-edge-pw.mdb"));
        QVERIFY(patchBytes(path, at, bytes));
        const QString message = errorOf(path, QStringLiteral("m3062x"));
        QVERIFY2(
            message.startsWith(
                QStringLiteral("The database '%1' could not be read: ").arg(QDir::toNativeSeparators(path))),
            qPrintable(message));
        QVERIFY2(message.contains(error), qPrintable(message));
    }

    void rowCountIsAHint_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("bytes");
        // betegtorzs's definition (page 24 of aged-edge-pw.mdb) counts 11 rows.
        constexpr int table = 24 * 4096;
        QTest::newRow("a row more") << table + 16 << QByteArray("\x0c");
        QTest::newRow("a row less") << table + 16 << QByteArray("\x0a");
        QTest::newRow("none") << table + 16 << QByteArray("\x00");
        // The most variable columns the table ever had: 46 now, and columns since deleted.
        QTest::newRow("variable columns deleted") << table + 43 << QByteArray("\x40");
    }

    // The definition's counts are what Access last wrote there; the rows on
    // the pages are the table's rows, and a stale count is no damage.
    void rowCountIsAHint()
    {
        QFETCH(int, at);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = copyTo(dir, QStringLiteral("aged-edge-pw.mdb"));
        QVERIFY(patchBytes(path, at, bytes));
        MdbHost mdb(path, QStringLiteral("m3062x"));
        SqliteHost db(fixture(QStringLiteral("edge.db")), QString());
        compareTables(mdb, db);
    }

    void patchesAFileWhoseCountIsStale_data()
    {
        QTest::addColumn<char>("countAfterVisit");
        QTest::addColumn<int>("wholeReads");
        // eset's definition (page 33) counts a row less than its pages hold,
        // before the visit (5 of 6) and after it.
        QTest::newRow("still a row less") << char(6) << 1;
        // The count did not move with the visit: the patch is not trusted,
        // and the whole read gives the rows.
        QTest::newRow("count unchanged") << char(5) << 2;
    }

    void patchesAFileWhoseCountIsStale()
    {
        QFETCH(char, countAfterVisit);
        QFETCH(int, wholeReads);
        QTemporaryDir dir;
        const QString path = copyTo(dir, QStringLiteral("aged-edge-pw.mdb"), QStringLiteral("dentora.mdb"));
        auto setCount = [&path](char count) {
            return patchBytes(path, 33 * 4096 + 16, QByteArray(1, count));
        };
        QVERIFY(setCount(5));
        const QString visits = QStringLiteral("select count(*) from eset");
        MdbHost host(path, QStringLiteral("m3062x"));
        SqliteHost edge(fixture(QStringLiteral("edge.db")), QString());
        QCOMPARE(host.select(visits).cells, edge.select(visits).cells);

        QVERIFY(overwrite(path, QStringLiteral("aged-edge-pw-visit.mdb")));
        QVERIFY(setCount(countAfterVisit));
        QCOMPARE(TUniQuery::valueText(host.select(visits).at(0, 0)), QStringLiteral("7"));
        QCOMPARE(
            TUniQuery::valueText(
                host.select(QStringLiteral("select count(*) from vegzettbeav where esetid = 77")).at(0, 0)),
            QStringLiteral("2"));
        QCOMPARE(host.readCount(), 2);
        QCOMPARE(host.wholeReadCount(), wholeReads);
    }

    // Read only: the bytes stay, nothing appears beside the file, and a
    // write-protected file reads the same.
    void leavesTheFileAsItWas()
    {
        QTemporaryDir dir;
        const QString path =
            copyTo(dir, QStringLiteral("demo-small-pw.accdb"), QStringLiteral("dentora.accdb"));
        const QByteArray before = fileHash(path);
        // Noted along with the hash, because rewriting the same bytes would leave the hash alone
        // but change the time.
        const QDateTime modified = QFileInfo(path).lastModified();
        // From here on the owner may only read, so a host that asked for write access would fail
        // to open.
        QFile::setPermissions(path, QFileDevice::ReadOwner);
        {
            MdbHost host(path, QStringLiteral("m3062x"));
            QVERIFY(host.select(QStringLiteral("select count(*) from eset")).rows == 1);
            // Looked at while the host is open, as Access itself keeps a lock file beside an open
            // database only for that time. Hidden files are listed so that one of those would show
            // too.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("dentora.accdb")});
        }
        QCOMPARE(fileHash(path), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        // Once more after the host is gone, in case closing it leaves something behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("dentora.accdb")});
    }

    // Dentora writes the file while the program runs: a change shows in the
    // next query, and an unchanged file is not read again.
    void readsAgainAfterAChange()
    {
        QTemporaryDir dir;
        const QString path = copyTo(dir, QStringLiteral("edge.mdb"), QStringLiteral("dentora.mdb"));
        const QString count = QStringLiteral("select count(*) from betegtorzs");
        MdbHost host(path, QString());
        const QString edgeCount = TUniQuery::valueText(host.select(count).at(0, 0));
        // Asked again only for the counter below; the result does not matter.
        host.select(count);
        // Opening and two queries together cost a single read.
        QCOMPARE(host.readCount(), 1);

        // The old file is removed and another put in its place, so the host has to look at the
        // path again before a query.
        copyTo(dir, QStringLiteral("demo-small.mdb"), QStringLiteral("dentora.mdb"));
        const QString demoCount = TUniQuery::valueText(host.select(count).at(0, 0));
        QCOMPARE(host.readCount(), 2);
        // If both practices had the same number of rows, an outdated snapshot would pass
        // unnoticed.
        QVERIFY(demoCount != edgeCount);
        SqliteHost db(fixture(QStringLiteral("demo-small.db")), QStringLiteral("m3062x"));
        QCOMPARE(demoCount, TUniQuery::valueText(db.select(count).at(0, 0)));

        // A file that became unreadable gives an error, and reads again once whole.
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.resize(f.size() - 4096 * 8);
        }
        // The host still holds a good snapshot from before, but must not answer from it once the
        // file can no longer be read.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, host.select(count));
        // The failure must not stick: the same host object reads the file again without being
        // reopened.
        copyTo(dir, QStringLiteral("edge.mdb"), QStringLiteral("dentora.mdb"));
        QCOMPARE(TUniQuery::valueText(host.select(count).at(0, 0)), edgeCount);
    }

    // A snapshot of the visits from a day on cannot tell what a change brought
    // into its span from the rows it left out: it is read whole again, where
    // a whole snapshot is patched.
    void readsASpanWholeAtAChange_data()
    {
        QTest::addColumn<QDate>("visitsFrom");
        QTest::addColumn<int>("wholeReads");
        QTest::newRow("every visit") << QDate() << 1;
        QTest::newRow("from 2026.11.01.") << QDate(2026, 11, 1) << 2;
    }

    void readsASpanWholeAtAChange()
    {
        QFETCH(QDate, visitsFrom);
        QFETCH(int, wholeReads);
        QTemporaryDir dir;
        const QString path = copyTo(dir, QStringLiteral("aged-edge-pw.mdb"), QStringLiteral("dentora.mdb"));
        MdbHost host(path, QStringLiteral("m3062x"), {}, visitsFrom);
        const QString visit =
            QStringLiteral("select count(*) from eset e inner join vegzettbeav v on v.esetid = e.esetid "
                           "where e.esetid = 77");
        QCOMPARE(TUniQuery::valueText(host.select(visit).at(0, 0)), QStringLiteral("0"));
        QVERIFY(overwrite(path, QStringLiteral("aged-edge-pw-visit.mdb")));
        QVERIFY(host.refreshIfChanged());
        QCOMPARE(host.wholeReadCount(), wholeReads);
        QCOMPARE(TUniQuery::valueText(host.select(visit).at(0, 0)), QStringLiteral("2"));
    }

    // A file that changes while it is read is read again; a stamp that moved
    // while no page did is checked against the pages again, not read whole.
    // (A file written through every read: test_busy_file.)
    void readsAgainWhileTheFileChanges()
    {
        QTemporaryDir dir;
        const QString path = copyTo(dir, QStringLiteral("edge.mdb"), QStringLiteral("dentora.mdb"));
        const QString count = QStringLiteral("select count(*) from betegtorzs");
        QList<int> attempts;
        const auto reset = qScopeGuard([] { MdbHost::afterWholeRead = nullptr; });

        // Replaced by another practice's file under the first read.
        MdbHost::afterWholeRead = [&](int attempt) {
            attempts << attempt;
            if (attempt == 0)
                copyTo(dir, QStringLiteral("demo-small.mdb"), QStringLiteral("dentora.mdb"));
        };
        {
            MdbHost host(path, QString());
            QCOMPARE(attempts, (QList<int>{0, 1}));
            QCOMPARE(host.wholeReadCount(), 1);
            SqliteHost db(fixture(QStringLiteral("demo-small.db")), QStringLiteral("m3062x"));
            QCOMPARE(TUniQuery::valueText(host.select(count).at(0, 0)),
                     TUniQuery::valueText(db.select(count).at(0, 0)));
        }

        // Only the time moves under the read.
        attempts.clear();
        MdbHost::afterWholeRead = [&](int attempt) {
            attempts << attempt;
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(
                f.setFileTime(QFileInfo(path).lastModified().addSecs(1), QFileDevice::FileModificationTime));
        };
        MdbHost host(path, QString());
        QCOMPARE(attempts, (QList<int>{0}));
        QCOMPARE(host.readCount(), 1);
        QCOMPARE(host.wholeReadCount(), 1);
    }

    // One saved visit with two interventions changes a few pages: the
    // snapshot is patched from them, and gives what the embedded database
    // gives with the same rows added. A file replaced by another practice's
    // (other pages, other table layout) is followed too.
    void patchesWhatChanged_data()
    {
        QTest::addColumn<int>("batchRows");
        QTest::newRow("batches as sized") << 0;
        // A patch deletes rows by the rowids the batches gave them.
        QTest::newRow("rows by threes") << 3;
    }

    void patchesWhatChanged()
    {
        QFETCH(int, batchRows);
        const BatchRows batches(batchRows);
        QTemporaryDir dir;
        const QString path = copyTo(dir, QStringLiteral("aged-edge-pw.mdb"), QStringLiteral("dentora.mdb"));
        const QString password = QStringLiteral("m3062x");
        MdbHost host(path, password);
        {
            SqliteHost edge(fixture(QStringLiteral("edge.db")), QString());
            compareTables(host, edge);
        }

        QVERIFY(overwrite(path, QStringLiteral("aged-edge-pw-visit.mdb")));
        const QString visited = copyTo(dir, QStringLiteral("edge.db"), QStringLiteral("visited.db"));
        {
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(visited).constData(), &db), SQLITE_OK);
            QCOMPARE(sqlite3_exec(db,
                                  "insert into eset (esetid, betegid, taj, felvdatum, rendelokod, terites) "
                                  "values (77, 1, '012345678', '2026.11.20.', '01', 'E');"
                                  "insert into vegzettbeav (esetid, beavkod, fogszam) "
                                  "values (77, 'TA111', '11'), (77, 'FK001', '16');",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(db);
        }
        {
            SqliteHost expected(visited, QString());
            compareTables(host, expected);
        }
        QCOMPARE(host.readCount(), 2);
        QCOMPARE(host.wholeReadCount(), 1);

        for (const auto &[file, embedded] :
             {std::pair{"aged-demo.mdb", "aged-demo.db"}, std::pair{"demo-small.mdb", "demo-small.db"},
              std::pair{"aged-edge-pw.mdb", "edge.db"}}) {
            QVERIFY(overwrite(path, QLatin1String(file)));
            SqliteHost expected(fixture(QLatin1String(embedded)), password);
            compareTables(host, expected);
        }
        QCOMPARE(host.readCount(), 5);
        QVERIFY(host.wholeReadCount() > 1); // demo-small's tables lie elsewhere
    }

    // After a change only the pages of the last 25 months' visits (and their
    // treatments and patients) are read again, with those a table gained and
    // its last two: an edit in place on a page of older visits alone stays as
    // the last read found it, until the file is read whole (a fresh start). A
    // row deleted there is seen: the table's count no longer adds up, and the
    // table is read again. demo-small's visits run 2023.12-2026.12, in date
    // order on their pages.
    void readsTheSpanAgainAtAChange_data()
    {
        QTest::addColumn<bool>("inSpan");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("a visit of the span edited") << true << false;
        QTest::newRow("a visit of two years before edited") << false << false;
        QTest::newRow("a visit of the span deleted") << true << true;
        QTest::newRow("a visit of two years before deleted") << false << true;
    }

    void readsTheSpanAgainAtAChange()
    {
        QFETCH(bool, inSpan);
        QFETCH(bool, deleted);
        QTemporaryDir dir;
        const QString path = copyTo(dir, QStringLiteral("demo-small.mdb"), QStringLiteral("dentora.mdb"));
        MdbHost host(path, QString());
        std::map<qint32, QString> dates;
        const QueryResult visits = host.select(QStringLiteral("select esetid, felvdatum from eset"));
        for (int r = 0; r < visits.rows; ++r)
            dates[visits.cells[2 * r].toInt()] = visits.cells[2 * r + 1].toString();

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        jet::MemoryPages pages(reinterpret_cast<const unsigned char *>(bytes.constData()),
                               size_t(bytes.size()));
        quint32 defPage = 0;
        for (const auto &[name, page] : jet::readCatalog(pages))
            if (name == QLatin1String("eset"))
                defPage = page;
        jet::TableDef def = jet::readTableDef(pages, defPage);
        int esetid = -1, betegid = -1;
        for (size_t c = 0; c < def.columns.size(); ++c) {
            if (def.columns[c].name.compare(QLatin1String("esetid"), Qt::CaseInsensitive) == 0)
                esetid = int(c);
            if (def.columns[c].name.compare(QLatin1String("betegid"), Qt::CaseInsensitive) == 0)
                betegid = int(c);
        }
        QVERIFY(esetid >= 0 && betegid >= 0 && def.columns[size_t(betegid)].fixed);
        // A page not among the last two whose visits all lie in the span, or all before it.
        const std::vector<std::uint32_t> data = jet::dataPages(pages, def);
        qint64 at = -1, slotAt = -1;
        qint32 visit = 0, patient = 0;
        for (size_t i = 0; i + 2 < data.size() && at < 0; ++i) {
            unsigned char page[jet::PageSize];
            QVERIFY(pages.read(data[i], page));
            bool all = true, any = false;
            qint64 first = -1, firstSlot = -1;
            qint32 firstVisit = 0, firstPatient = 0;
            std::vector<jet::Field> fields;
            jet::walkPage(pages, def, data[i], page, fields, [&](const jet::RowPlace &place, const auto &f) {
                const qint32 id = qFromLittleEndian<qint32>(f[size_t(esetid)].data);
                const bool span = dates[id] >= QLatin1String("2024.12.");
                all = all && span == inSpan;
                any = true;
                if (first < 0 && place.dataPage == data[i]) {
                    first = qint64(data[i]) * jet::PageSize + (f[size_t(betegid)].data - page);
                    firstSlot = qint64(data[i]) * jet::PageSize + 14 + 2 * place.originSlot + 1;
                    firstVisit = id;
                    firstPatient = qFromLittleEndian<qint32>(f[size_t(betegid)].data);
                }
            });
            if (all && any && first >= 0)
                std::tie(at, slotAt, visit, patient) = std::tuple(first, firstSlot, firstVisit, firstPatient);
        }
        QVERIFY(at > 0);
        const qint32 other = patient == 1 ? 2 : 1;
        if (deleted) {
            // The slot marked deleted, and one row less in the definition.
            const char flag = char(bytes[slotAt] | char(0x80));
            QVERIFY(file.seek(slotAt));
            QCOMPARE(file.write(&flag, 1), qint64(1));
            const qint64 countAt = qint64(defPage) * jet::PageSize + 16;
            const quint32 count = qFromLittleEndian<quint32>(bytes.constData() + countAt) - 1;
            QVERIFY(file.seek(countAt));
            QCOMPARE(file.write(reinterpret_cast<const char *>(&count), 4), qint64(4));
        } else {
            QVERIFY(file.seek(at));
            QCOMPARE(file.write(reinterpret_cast<const char *>(&other), 4), qint64(4));
        }
        file.close();
        // Dentora's save moves the time on; a second here, beyond any clock's tick.
        const QDateTime saved = QFileInfo(path).lastModified().addSecs(2);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(saved, QFileDevice::FileModificationTime));
        file.close();

        const QString sql = QStringLiteral("select betegid from eset where esetid = %1").arg(visit);
        QVERIFY(host.refreshIfChanged());
        QCOMPARE(host.wholeReadCount(), 1);
        MdbHost fresh(path, QString());
        if (deleted) {
            QCOMPARE(host.select(sql).rows, 0);
            QCOMPARE(fresh.select(sql).rows, 0);
        } else {
            QCOMPARE(host.select(sql).cells.value(0).toInt(), inSpan ? other : patient);
            QCOMPARE(fresh.select(sql).cells.value(0).toInt(), other);
        }
    }

    // The mdb column tells whether a connection is expected to open with MdbHost; otherwise open()
    // has to fail.
    void engineSetting_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("mdb");
        QTest::newRow("platform default") << "" << true;
        QTest::newRow("mdb") << "mdb" << true;
        QTest::newRow("odbc") << "odbc" << false;
        // A name that is not known must fail and not quietly fall back to the default.
        QTest::newRow("unknown") << "jet" << false;
    }

    void engineSetting()
    {
        QFETCH(QString, engine);
        QFETCH(bool, mdb);
        TestSeams seams;
        if (!engine.isEmpty()) {
            QFile admin(AdminSettings::filePath());
            QVERIFY(admin.open(QIODevice::WriteOnly));
            admin.write("[Connection]\r\nengine=" + engine.toUtf8() + "\r\n");
        }
        TUniConnection connection;
        connection.connectString =
            hostConnectString(DefaultDatabasePassword, fixture(QStringLiteral("demo-small-pw.mdb")));
        if (mdb) {
            connection.open();
#ifdef Q_OS_WIN
            if (engine.isEmpty()) {
                // ODBC by default; without the Access driver (as under Wine) the
                // file is read directly, and the user told so once.
                if (dynamic_cast<OdbcHost *>(connection.backend()))
                    QSKIP("this PC has the Access driver");
                QVERIFY(connection.takeNotice().contains(QStringLiteral("Access")));
                connection.open();
                QCOMPARE(connection.takeNotice(), QString());
            }
#endif
            QVERIFY(dynamic_cast<MdbHost *>(connection.backend()));
        } else {
            // Without the Access driver here, the ODBC path can only fail.
            QVERIFY_THROWS_EXCEPTION(DatabaseError, connection.open());
            QVERIFY(!connection.isConnected());
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the output of moc has to be included at
// the end, after the class.
QTEST_MAIN(TestMdbHost)
#include "test_mdb_host.moc"
