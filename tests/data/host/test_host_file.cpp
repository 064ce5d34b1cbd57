#include "TestSupport.h"

#include "access/AccessFunctions.h"
#include "access/DatabaseError.h"
#include "access/SqliteStatement.h"
#include "data/host/ConnectionString.h"
#include "data/host/SqliteHost.h"
#include "data/uPontar_Adat.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <sqlite3.h>

// The host database file as the program finds it: how it is named in the
// connection string, what guards it, the states it may be left in by the
// program that writes it, and how errors of SQLite reach the caller.
class TestHostFile : public QObject
{
    Q_OBJECT

private:
    // Set only between init() and cleanup(); folder() dereferences it unchecked, so helpers using
    // folder() must not run outside a test.
    std::unique_ptr<TestSeams> seams;

    // File names are appended without a separator, so dir() has to end in one.
    QString folder() const { return seams->dir(); }

    // A host file with one user, written by the fixture builder; mode "wal"
    // leaves it in WAL mode (cleanly closed: no companions beside it).
    QString makeHost(const QString &name, const QString &password = QString(),
                     const QString &mode = QString())
    {
        const QString path = folder() + name;
        FixtureDb db(path);
        db.user(QStringLiteral("Anna"), QStringLiteral("a"));
        db.surgery(QStringLiteral("01"));
        // Without this call the file has no password, and such a host opens with whatever password
        // it is given.
        if (!password.isEmpty())
            db.setPassword(password);
        // The journal mode is stored in the database header, so it outlasts close() and the next
        // connection finds a WAL database.
        if (mode == QLatin1String("wal"))
            db.exec(QStringLiteral("pragma journal_mode = wal"));
        // When the last connection closes cleanly, SQLite folds the log into the database and
        // deletes it. Tests that list the folder or put a companion of their own there depend on
        // that.
        db.close();
        return path;
    }

    // A failed QVERIFY returns from this helper only; the calling test runs on, already marked as
    // failed.
    static void writeFile(const QString &path, const QByteArray &data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    // Gives the message of the DatabaseError, or an empty string when the file opened and
    // answered. The query is part of the attempt because some faults show only at the first read,
    // not when the host is constructed.
    static QString openError(const QString &path, const QString &password = QString())
    {
        try {
            SqliteHost host(path, password);
            host.select(QStringLiteral("select count(*) from user"));
        } catch (const DatabaseError &e) {
            return e.message();
        }
        return QString();
    }

    // Raw access for what the program never does to a host file.
    static void rawExec(const QString &path, const QString &sql)
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        char *err = nullptr;
        // sqlite3_exec runs several statements separated by semicolons and stops at the first that
        // fails, so a delete and an insert can come in one call.
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        // Copied before sqlite3_free() releases the text; err stays null when nothing failed.
        const QString message = QString::fromUtf8(err ? err : "");
        sqlite3_free(err);
        // Closed ahead of the check, because QVERIFY2 returns on failure and would leave the
        // handle open on the host file.
        sqlite3_close(db);
        QVERIFY2(rc == SQLITE_OK, qPrintable(message));
    }

private slots:
    void init() { seams = std::make_unique<TestSeams>(); }
    // QtTest calls this after a failed test too. The connection goes first, while the seams whose
    // folder holds its file still exist.
    void cleanup()
    {
        DisconnectTestDatabase();
        seams.reset();
    }

    // Apart from the plain and the empty row, the values hold characters that could be taken for
    // syntax. Split at every semicolon, the second row would give password x and database OTHER.
    void connectStringPassesValuesWhole_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::newRow("plain") << "m3062x"
                               << "C:\\Dentora\\dentora.mdb";
        QTest::newRow("password naming another database") << "x;Database=OTHER"
                                                          << "/d/host.db";
        QTest::newRow("password naming a password") << "a;password=b"
                                                    << "/d/host.db";
        QTest::newRow("quotes") << "a\"b'c\"\""
                                << "/d/it's \"here\".db";
        QTest::newRow("braces, comma, backslash") << "{p}},\\"
                                                  << "C:\\A;B\\d.accdb";
        QTest::newRow("blanks at the ends") << "  pw "
                                            << " /d/x.db";
        QTest::newRow("empty") << ""
                               << "";
    }
    void connectStringPassesValuesWhole()
    {
        QFETCH(QString, password);
        QFETCH(QString, database);
        const QString cs = hostConnectString(password, database);
        // Starts false, so the check below proves that the call set it. In the empty row it is
        // what tells a value that is present but empty from a failed lookup.
        bool ok = false;
        QCOMPARE(connectStringValue(cs, QStringLiteral("Password"), &ok), password);
        QVERIFY(ok);
        // The names are asked for in another case than hostConnectString() writes them: lookup
        // must ignore case.
        QCOMPARE(connectStringValue(cs, QStringLiteral("DATABASE")), database);
        QCOMPARE(connectStringValue(cs, QStringLiteral("login prompt")), QStringLiteral("False"));
        QCOMPARE(connectStringValue(cs, QStringLiteral("Provider Name")), QStringLiteral("Access"));
    }

    // Values that need no quoting are written bare. The whole string is compared, so the order and
    // spelling of the names count as well.
    void plainConnectStringIsTheUsualOne()
    {
        QCOMPARE(
            hostConnectString(QStringLiteral("m3062x"), QStringLiteral("C:\\D\\a.mdb")),
            QStringLiteral("Provider Name=Access;Password=m3062x;Database=C:\\D\\a.mdb;Login Prompt=False"));
    }

    // All four rows still hold a Database piece that a lenient reader could pick out. The string
    // has to be refused as a whole, not read as far as it makes sense.
    void malformedConnectString_data()
    {
        QTest::addColumn<QString>("cs");
        QTest::newRow("piece without =") << "Password=a;b;Database=/x.db";
        QTest::newRow("quote not closed") << "Password=\"a;Database=/x.db";
        QTest::newRow("text after the closing quote") << "Password=\"a\"b;Database=/x.db";
        QTest::newRow("name given twice") << "Database=/x.db;Password=p;DATABASE=/y.db";
    }
    void malformedConnectString()
    {
        QFETCH(QString, cs);
        // Starts true, so only a call that clears it passes.
        bool ok = true;
        QCOMPARE(connectStringValue(cs, QStringLiteral("Database"), &ok), QString());
        QVERIFY(!ok);
        // The module is global and may already exist from an earlier row; it is created once and
        // then reused.
        if (!dmAdat)
            dmAdat = new TdmAdat();
        // The same string through the real connection: open() has to throw, and must not leave the
        // connection marked as open.
        dmAdat->UniConnection->connectString = cs;
        QVERIFY_THROWS_EXCEPTION(DatabaseError, dmAdat->UniConnection->open());
        QVERIFY(!dmAdat->UniConnection->isConnected());
    }

    void passwordWithSeparatorsOpensItsOwnFile_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("names another database") << "x;Database=OTHER";
        QTest::newRow("names a password") << "a;password=b";
        QTest::newRow("quotes and braces") << "\"{x}}\";'";
    }
    void passwordWithSeparatorsOpensItsOwnFile()
    {
        QFETCH(QString, password);
        const QString host = makeHost(QStringLiteral("host.db"), password);
        // Without a password, so it would open with anything.
        const QString other = makeHost(QStringLiteral("OTHER"));
        // Makes the files differ in a countable way: two users here, one in host.db.
        rawExec(other, QStringLiteral("insert into user (user, pass, torolve) values ('Bela', 'b', 0)"));
        // The name OTHER in the password is relative. With the folder as current directory it
        // would resolve to the second file, so a password leaking into the Database value would
        // open that file instead of failing for want of one.
        QDir::setCurrent(folder());
        ConnectTestDatabase(host, password);
        // The host's one user, not the two of the other file.
        auto *backend = static_cast<SqliteHost *>(dmAdat->UniConnection->backend());
        QCOMPARE(backend->select(QStringLiteral("select count(*) from user")).at(0, 0).toInt(), 1);
        DisconnectTestDatabase();
        // In the first two rows this is what remains of the password if it is cut at its first
        // separator, x or a. The host must refuse it, which shows that the whole text was set and
        // checked.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ConnectTestDatabase(host, password.left(1)));
    }

    void odbcValuesAreBraced_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "m3062x"
                               << "{m3062x}";
        QTest::newRow("separator") << "x;DBQ=OTHER"
                                   << "{x;DBQ=OTHER}";
        QTest::newRow("closing brace doubled") << "p}w"
                                               << "{p}}w}";
        QTest::newRow("empty") << ""
                               << "{}";
    }
    // Inside braces a semicolon is plain text, and only a closing brace ends the value. That is
    // why p}w has to become {p}}w}, while x;DBQ=OTHER just gets its braces.
    void odbcValuesAreBraced()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(odbcValue(value), expected);
    }

    void damagedPasswordEntryLetsNobodyIn_data()
    {
        QTest::addColumn<QString>("rows"); // values of pontar_dbinfo after the real entry is removed
        const QString salt = QStringLiteral("('password_salt', '00112233445566778899aabbccddeeff')");
        QTest::newRow("hash not hex") << salt + ", ('password_hash', 'zz')";
        // 62 letters and zz make 64 characters, as long as the hash in the row without salt, so
        // the length is right and only the last pair is not hex.
        QTest::newRow("hash partly hex") << salt + ", ('password_hash', '" + QString(62, u'a') + "zz')";
        QTest::newRow("hash empty") << salt + ", ('password_hash', '')";
        QTest::newRow("hash null") << salt + ", ('password_hash', null)";
        QTest::newRow("hash too short") << salt + ", ('password_hash', 'abcd')";
        QTest::newRow("hash without salt") << "('password_hash', '" + QString(64, u'a') + "')";
        QTest::newRow("salt without hash") << salt;
        // An entry whose names differ in case must still be found. If it were overlooked, the file
        // would count as one without a password.
        QTest::newRow("names in capitals") << "('PASSWORD_SALT', '00'), ('Password_Hash', 'zz')";
    }
    void damagedPasswordEntryLetsNobodyIn()
    {
        QFETCH(QString, rows);
        // Made with a password so that pontar_dbinfo exists; its rows are then replaced by those
        // under test.
        const QString host = makeHost(QStringLiteral("host.db"), QStringLiteral("secret"));
        rawExec(host,
                QStringLiteral("delete from pontar_dbinfo; insert into pontar_dbinfo (name, value) values ") +
                    rows);
        // No password, the former one and a wrong one all have to fail: a damaged entry must not
        // be treated as a missing one.
        for (const QString &given : {QString(), QStringLiteral("secret"), QStringLiteral("anything")})
            QVERIFY2(!openError(host, given).isEmpty(), qPrintable(given));
    }

    void passwordNamesInAnotherCase()
    {
        // The real entry with its names in capitals still guards the file.
        const QString host = makeHost(QStringLiteral("host.db"), QStringLiteral("secret"));
        rawExec(host, QStringLiteral("update pontar_dbinfo set name = upper(name)"));
        // Both checks are needed. The refusal alone would also pass if the file no longer opened
        // at all, the success alone if the entry were no longer found.
        QVERIFY(!openError(host, QStringLiteral("wrong")).isEmpty());
        QCOMPARE(openError(host, QStringLiteral("secret")), QString());
    }

    void walFileOpensWithNothingBesideIt()
    {
        const QString host = makeHost(QStringLiteral("host.db"), QString(), QStringLiteral("wal"));
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("host.db")});
        {
            SqliteHost h(host, QString());
            const QueryResult r = h.select(QStringLiteral("select user from user"));
            QCOMPARE(r.rows, 1);
            // Checked while the host is open and has read a row. An ordinary connection to a WAL
            // database has its -wal and -shm files beside it at this point and removes them on
            // closing, so the check after the block would miss them.
            QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("host.db")});
        }
        QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{QStringLiteral("host.db")});
    }

    void hostFileStates_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("companion"); // file left beside the host file
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");

        // A rollback journal whose header says a transaction was under way.
        QByteArray journal("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
        // The 8 bytes above and these 504 zeros make a file of 512 bytes.
        journal += QByteArray(504, '\0');
        QTest::newRow("hot journal") << ""
                                     << "-journal" << journal << BeingWrittenText;
        // makeHost() leaves no companions, so the log put here stands alone. SQLite would have to
        // create the index beside it in order to read.
        QTest::newRow("WAL log without its index")
            << "wal"
            << "-wal" << QByteArray(4096, '\x37') << NeedsWriteAccessText;
    }
    void hostFileStates()
    {
        QFETCH(QString, mode);
        QFETCH(QString, companion);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString host = makeHost(QStringLiteral("host.db"), QString(), mode);
        writeFile(host + companion, content);
        // Taken after the companion is written, so the comparison below notices a file removed as
        // well as one added.
        const QStringList before = QDir(folder()).entryList(QDir::Files);

        // Stays false if nothing is thrown. Another kind of DatabaseError is not caught here and
        // fails the test too, so only HostFileStateError with the right text passes.
        bool named = false;
        try {
            SqliteHost h(host, QString());
            h.select(QStringLiteral("select count(*) from user"));
        } catch (const HostFileStateError &e) {
            QCOMPARE(e.message(), message);
            named = true;
        }
        QVERIFY(named);
        QCOMPARE(QDir(folder()).entryList(QDir::Files), before);
        // An ordinary writable connection may roll a journal back and delete it. The companion
        // belongs to the writing program and has to keep its bytes.
        QFile f(host + companion);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    void stepErrorAfterTheFirstRowIsThrown()
    {
        sqlite3 *db = nullptr;
        // In memory, so the closing check concerns only the statements of this test.
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        int rows = 0;
        // The second row overflows only when it is computed.
        QVERIFY_THROWS_EXCEPTION(
            DatabaseError,
            forEachRow(db, QStringLiteral("select 1 union all select abs(-9223372036854775807 - 1)"),
                       [&](sqlite3_stmt *) { ++rows; }));
        // The first row reached the handler before the second step failed, so callers of
        // forEachRow() can have seen part of a result when it throws.
        QCOMPARE(rows, 1);
        QCOMPARE(sqlite3_close(db), SQLITE_OK); // nothing left unfinalized
    }

    void throwingRowHandlerLeaksNoStatement()
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 forEachRow(db, QStringLiteral("select 1"), [](sqlite3_stmt *) {
                                     throw DatabaseError(QStringLiteral("handler"));
                                 }));
        // Passing null asks for the first statement still attached to the connection; null in
        // return means that forEachRow() finalized its own although the handler threw.
        QVERIFY(sqlite3_next_stmt(db, nullptr) == nullptr);
        QCOMPARE(sqlite3_close(db), SQLITE_OK);
    }

    void failedRegistrationIsAnError()
    {
        // SQLite refuses to replace a function while a statement that uses it
        // is running; that refusal must not pass unnoticed.
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        accsql::registerFunctions(db);
        sqlite3_stmt *running = nullptr;
        QCOMPARE(
            sqlite3_prepare_v2(db, "select acc_str(1) union all select acc_str(2)", -1, &running, nullptr),
            SQLITE_OK);
        // Now at the first of two rows, the statement is still active and keeps acc_str in use.
        QCOMPARE(sqlite3_step(running), SQLITE_ROW);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, accsql::registerFunctions(db));
        // Must come before sqlite3_close(), which refuses while a statement is left.
        sqlite3_finalize(running);
        sqlite3_close(db);
    }

    void longValuesAreCutInMessages()
    {
        const QString host = makeHost(QStringLiteral("host.db"));
        SqliteHost h(host, QString());
        // About two million characters; datevalue() cannot read them as a date, and its error
        // quotes the value.
        const QString huge(2 * 1024 * 1024, u'x');
        QString message;
        try {
            h.select(QStringLiteral("select datevalue('%1') from user").arg(huge));
        } catch (const DatabaseError &e) {
            message = e.message();
        }
        QVERIFY(!message.isEmpty());
        // On failure only the first 300 characters are printed, so an uncut message does not flood
        // the test log.
        QVERIFY2(message.size() < 200, qPrintable(message.left(300)));
        // The start of the value has to survive, with the ellipsis marking the cut.
        QVERIFY(message.contains(QStringLiteral("xxxxxxxxxx…")));
    }
};

QTEST_MAIN(TestHostFile)
#include "test_host_file.moc"
