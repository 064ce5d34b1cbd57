#include "TestSupport.h"

#include "access/DatabaseError.h"
#include "data/Query.h"
#include "data/host/ConnectionString.h"
#include "data/host/OdbcHost.h"
#include "data/uPontar_Adat.h"
#include "data/uPontar_Global.h"
#include "ui/MessageBox.h"
#include "ui/QueryServices.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QtTest>
#include <sqlite3.h>

class TestDataFoundation : public QObject
{
    Q_OBJECT

private:
    // Made anew for each test. It supplies the folder for the database file, so it has to exist
    // before makeFixture and stay until the connection is closed.
    std::unique_ptr<TestSeams> seams;
    // Set by makeFixture; a test that calls it again gets the same path with new content.
    QString dbPath;

    // The counts in the tests depend on these rows: four users, the flagged one included, and the
    // surgeries 01 and 02. An empty password leaves the file without one.
    void makeFixture(const QString &password = QString())
    {
        dbPath = seams->dir() + QStringLiteral("host.db");
        // A second call replaces the file that init made, so the caller has to disconnect first.
        QFile::remove(dbPath);
        // Local to this method, so the fixture's own handle is gone before a test connects to the
        // file.
        FixtureDb db(dbPath);
        db.user(QStringLiteral("admin"), QStringLiteral("admin"));
        db.user(QStringLiteral("Zoli"), QStringLiteral("z"));
        db.user(QStringLiteral("Anna"), QStringLiteral("a"));
        db.user(QStringLiteral("Régi"), QStringLiteral("r"), true);
        db.surgery(QStringLiteral("01"));
        db.surgery(QStringLiteral("02"));
        if (!password.isEmpty())
            db.setPassword(password);
    }

    // Covers the whole file, so a change outside the table rows, for example in the file header,
    // counts as well.
    static QByteArray fileHash(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    }

private slots:
    void init()
    {
        seams = std::make_unique<TestSeams>();
        makeFixture();
        ConnectTestDatabase(dbPath);
    }
    // Undoes init in reverse: the connection is closed while the seams still exist. Some tests end
    // disconnected, so the disconnect must also work with nothing open.
    void cleanup()
    {
        DisconnectTestDatabase();
        seams.reset();
    }

    void execScalar_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("value");
        QTest::newRow("count of nothing is 0") << "select count(*) from user where user = 'x'"
                                               << "0";
        QTest::newRow("count as decimal text") << "select count(*) from user"
                                               << "4";
        // No row and a null value both give an empty text and count as success; a caller cannot
        // tell them apart from the result.
        QTest::newRow("no row gives empty") << "select user from user where user = 'nobody'"
                                            << "";
        QTest::newRow("null gives empty") << "select null"
                                          << "";
        QTest::newRow("first row first column") << "select kod, torolve from rendelo order by kod"
                                                << "01";
    }
    void execScalar()
    {
        QFETCH(QString, sql);
        QFETCH(QString, value);
        // A leftover "stale" would reveal a result that was not written, which matters in the rows
        // where the expected value is empty.
        QString got = QStringLiteral("stale");
        QVERIFY(ExecScalar(sql, got));
        QCOMPARE(got, value);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void execScalarFailureIsReported_data()
    {
        QTest::addColumn<bool>("hideSql");
        QTest::newRow("with the SQL text") << false;
        QTest::newRow("without the SQL text") << true;
    }
    void execScalarFailureIsReported()
    {
        QFETCH(bool, hideSql);
        const QString sql = QStringLiteral("select nosuchcolumn from user");
        QString got = QStringLiteral("stale");
        QVERIFY(!ExecScalar(sql, got, hideSql));
        // On failure the result is emptied too, so a caller that ignores the return value does not
        // go on with an old one.
        QCOMPARE(got, QString());
        QCOMPARE(MessageBox::shown().size(), 1);
        const auto box = MessageBox::shown().first();
        QCOMPARE(box.title, QStringLiteral("Hiba"));
        QCOMPARE(box.icon, MessageBox::Warning);
        QVERIFY(box.text.startsWith(QStringLiteral("A lekérdezés nem sikerült!\r\n\r\n")));
        // The two sides are compared as booleans: the text must end with the statement when
        // hideSql is false and must not when it is true.
        QCOMPARE(box.text.endsWith(QStringLiteral("\r\n\r\n") + sql), !hideSql);
        // Something has to follow the heading in both rows, so hiding the statement does not hide
        // the reason.
        QVERIFY(box.text.size() > QStringLiteral("A lekérdezés nem sikerült!\r\n\r\n").size());
    }

    // The core under ExecScalar shows nothing: its error carries what the
    // message needs, and the message is the one ExecScalar shows.
    void scalarTextThrowsWithoutShowing()
    {
        const QString sql = QStringLiteral("select nosuchcolumn from user");
        QString reason;
        try {
            scalarText(dmAdat->UniQuery, sql);
            // Reached only if nothing was thrown; it fails the test and returns.
            QFAIL("no QueryError");
        } catch (const QueryError &e) {
            QCOMPARE(e.sql(), sql);
            reason = e.message();
            QVERIFY(!reason.isEmpty());
            // The reason must not repeat the statement, or hiding the SQL text in the message box
            // would be of no use.
            QVERIFY(!reason.contains(sql));
        }
        // Checked before ExecScalar runs the same statement, so the one box counted below can only
        // come from that call.
        QVERIFY(MessageBox::shown().isEmpty());
        QString got;
        QVERIFY(!ExecScalar(sql, got));
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text, QStringLiteral("A lekérdezés nem sikerült!\r\n\r\n") +
                                                       reason + QStringLiteral("\r\n\r\n") + sql);
    }

    void fillComboSelectsSingleRow_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("selected");
        QTest::newRow("one row is selected")
            << "select kod from rendelo where kod = '02'" << QStringList{"02"} << 0;
        QTest::newRow("two rows, no selection")
            << "select kod from rendelo order by kod" << QStringList{"01", "02"} << -1;
        QTest::newRow("no rows") << "select kod from rendelo where kod = 'x'" << QStringList{} << -1;
    }
    void fillComboSelectsSingleRow()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, items);
        QFETCH(int, selected);
        QComboBox cb;
        cb.addItems({"old1", "old2"});
        // Starts from index 1, which no row expects, so a selection left over from the old items
        // cannot pass for the right one.
        cb.setCurrentIndex(1);
        // The old items are replaced, and a single result is selected at once because there is
        // nothing to choose. With two or none the index must be -1.
        FillFromQuery(&cb, sql);
        QStringList got;
        for (int i = 0; i < cb.count(); ++i)
            got << cb.itemText(i);
        QCOMPARE(got, items);
        QCOMPARE(cb.currentIndex(), selected);
    }

    void fillCheckListClearsChecks()
    {
        QListWidget clb;
        // The property marks the list widget as one with check boxes, and has to be set before it
        // is filled.
        clb.setProperty("checkList", true);
        FillFromQuery(&clb, QStringLiteral("select kod from rendelo order by kod"));
        QCOMPARE(clb.count(), 2);
        clb.item(1)->setCheckState(Qt::Checked);
        // The same query again: the count stays 2 and does not grow to 4, and the check set in
        // between is gone.
        FillFromQuery(&clb, QStringLiteral("select kod from rendelo order by kod"));
        QCOMPARE(clb.count(), 2);
        QCOMPARE(clb.item(1)->checkState(), Qt::Unchecked);
    }

    void fillFailureKeepsItemsAndReportsWithoutSql()
    {
        QComboBox cb;
        cb.addItems({"a", "b"});
        const QString sql = QStringLiteral("select nosuch from rendelo");
        // The query fails before the combo is touched, so a and b stay. The statement is kept out
        // of the message without the caller asking for it.
        FillFromQuery(&cb, sql);
        QCOMPARE(cb.count(), 2);
        QCOMPARE(MessageBox::shown().size(), 1);
        const auto box = MessageBox::shown().first();
        QCOMPARE(box.title, QStringLiteral("Hiba"));
        QCOMPARE(box.icon, MessageBox::Warning);
        QVERIFY(box.text.startsWith(QStringLiteral("A lekérdezés nem sikerült!\r\n\r\n")));
        QVERIFY(!box.text.contains(sql));
    }

    // A server's reply or a value from the database reaches a message box as data:
    // a link must not be clickable, an image must not be loaded.
    void messageBoxShowsPlainText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("link") << QStringLiteral(
            "FIGYELEM! Elérhető a program <a href=\"file:///etc\">1.2</a> verziója!");
        QTest::newRow("image") << QStringLiteral("<img src=\"/etc/hostname\">");
        // With Qt's automatic text format this would be taken for rich text and lose its tags.
        QTest::newRow("rich text guess") << QStringLiteral("<b>1.2</b>");
        QTest::newRow("plain") << QStringLiteral("Hibás jelszó!");
    }
    void messageBoxShowsPlainText()
    {
        QFETCH(QString, text);
        // The dialog is created but not shown, so nothing blocks the test; the caller owns it.
        const std::unique_ptr<QMessageBox> mb(
            MessageBox::createDialog(MessageBox::Warning, QStringLiteral("Új verzió elérhető"), text,
                                     MessageBox::Buttons(MessageBox::Yes) | MessageBox::No));
        QCOMPARE(mb->textFormat(), Qt::PlainText);
        QCOMPARE(mb->text(), text);
        // Qt gives this object name to the label inside a QMessageBox. The label does the drawing,
        // so its format and text are checked besides those of the box.
        const auto *label = mb->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), text);
        QCOMPARE(mb->windowTitle(), QStringLiteral("Új verzió elérhető"));
        QCOMPARE(mb->standardButtons(), QMessageBox::Yes | QMessageBox::No);
    }

    void cutFirst_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("rest");
        // This row and the next follow one entry through repeated cuts: what remains here is the
        // text that the second cut starts from.
        QTest::newRow("first cut") << "Felnőtt A,Felnőtt,01|02"
                                   << ","
                                   << "Felnőtt A"
                                   << "Felnőtt,01|02";
        QTest::newRow("second cut") << "Felnőtt,01|02"
                                    << ","
                                    << "Felnőtt"
                                    << "01|02";
        // Without a separator the whole text is the head and nothing remains, so the last field
        // needs no special treatment.
        QTest::newRow("no separator") << "01|02"
                                      << ","
                                      << "01|02"
                                      << "";
        QTest::newRow("empty text") << ""
                                    << ","
                                    << ""
                                    << "";
        QTest::newRow("separator first") << ",x"
                                         << ","
                                         << ""
                                         << "x";
        // The capital X is not a separator, so the cut comes at the fourth character, the small x.
        QTest::newRow("whole separator, case-sensitive") << "aXbxc"
                                                         << "x"
                                                         << "aXb"
                                                         << "c";
        QTest::newRow("longer separator") << "a||b|c"
                                          << "||"
                                          << "a"
                                          << "b|c";
    }
    void cutFirst()
    {
        QFETCH(QString, text);
        QFETCH(QString, separator);
        QFETCH(QString, head);
        QFETCH(QString, rest);
        // CutFirst returns the head and changes its argument to what remains, so text holds the
        // rest only after this call.
        QCOMPARE(CutFirst(text, separator), head);
        QCOMPARE(text, rest);
    }

    void quoteText_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "01"
                               << "'01'";
        QTest::newRow("one quote doubled") << "O'Neil"
                                           << "'O''Neil'";
        QTest::newRow("empty") << ""
                               << "''";
        // Each of the two quotes is doubled to make four, and the enclosing pair makes six.
        QTest::newRow("only quotes") << "''"
                                     << "''''''";
    }
    void quoteText()
    {
        QFETCH(QString, value);
        QFETCH(QString, quoted);
        QCOMPARE(QuoteText(value), quoted);
        // The length rule holds for every row: O'Neil has 6 characters and one quote, so 6 + 1 + 2
        // = 9.
        QCOMPARE(QuoteText(value).size(), value.size() + value.count(QLatin1Char('\'')) + 2);
    }

    void tabField_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::addColumn<QString>("nulKept");
        QTest::newRow("nothing to escape") << "Kovács Béla"
                                           << "Kovács Béla"
                                           << "Kovács Béla";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        QTest::newRow("escapes first, between and last")
            << QStringLiteral("\tA\\B\r\nC\n") << "\\tA\\\\B\\r\\nC\\n"
            << "\\tA\\\\B\\r\\nC\\n";
        QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << "a\\0b"
                             << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
        QTest::newRow("only escapes") << "\t\t"
                                      << "\\t\\t"
                                      << "\\t\\t";
    }

    void tabField()
    {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QFETCH(QString, nulKept);
        QCOMPARE(::tabField(text), escaped);
        QCOMPARE(::tabField(text, TabNul::Kept), nulKept);
    }

    void quotedValueCannotEscapeLiteral()
    {
        // A user name that tries to close the literal stays one literal.
        QString got;
        // If the value ended the literal early, the condition would be true for every user and the
        // count would be 4. Quoted, it is a name that nobody has.
        QVERIFY(ExecScalar(QStringLiteral("select count(*) from user where user = %1")
                               .arg(QuoteText(QStringLiteral("x' or '1'='1"))),
                           got));
        QCOMPARE(got, QStringLiteral("0"));
    }

    void formatSqlFillsInOrderWithoutRescanning()
    {
        // The first value itself contains %s. If filled-in text were scanned again, 7 would land
        // inside the quotes and not at %d.
        QCOMPARE(formatSql(QStringLiteral("a %s b %d c %s"), {"'%s'", "7", "x"}),
                 QStringLiteral("a '%s' b 7 c x"));
        // Too few values and too many are both errors, so a statement is not sent with a gap or
        // with a value dropped.
        QVERIFY_THROWS_EXCEPTION(DatabaseError, formatSql(QStringLiteral("%s %s"), {"a"}));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, formatSql(QStringLiteral("%s"), {"a", "b"}));
    }

    void queryRejectsWritesAndLeavesFileUnchanged()
    {
        // The file is hashed with no connection open, both here and at the end, so the two hashes
        // compare files at rest.
        DisconnectTestDatabase();
        const QByteArray before = fileHash(dbPath);
        ConnectTestDatabase(dbPath);
        QString v;
        QVERIFY(ExecScalar(QStringLiteral("select count(*) from user"), v));
        // The first three statements would change rows and the last two the schema; a read-only
        // connection has to refuse both kinds.
        for (const char *sql :
             {"delete from user", "update user set pass = 'x'", "insert into rendelo (kod) values ('99')",
              "drop table user", "create table t (x int)"}) {
            // Cleared on each pass so that the count of 1 belongs to this statement alone.
            MessageBox::clearShown();
            QVERIFY2(!ExecScalar(QLatin1String(sql), v), sql);
            QCOMPARE(MessageBox::shown().size(), 1);
        }
        // The refusals must leave the connection usable, and the surgery that was to be inserted
        // must not be counted.
        QVERIFY(ExecScalar(QStringLiteral("select count(*) from rendelo"), v));
        QCOMPARE(v, QStringLiteral("2"));
        DisconnectTestDatabase();
        QCOMPARE(fileHash(dbPath), before);
        // SQLite keeps a rollback journal under this name during a write transaction; one left
        // here would mean that a write had begun.
        QVERIFY(!QFile::exists(dbPath + QStringLiteral("-journal")));
    }

    void databasePassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("opens");
        // A file without a password accepts whatever is given, so the password only matters if one
        // is stored.
        QTest::newRow("no password, any opens") << ""
                                                << "whatever" << true;
        QTest::newRow("no password, empty opens") << ""
                                                  << "" << true;
        QTest::newRow("right password") << "m3062x"
                                        << "m3062x" << true;
        // The two differ in case alone, so the comparison has to be exact.
        QTest::newRow("wrong password") << "m3062x"
                                        << "M3062X" << false;
        QTest::newRow("empty password") << "m3062x"
                                        << "" << false;
    }
    void databasePassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, given);
        QFETCH(bool, opens);
        // init has already connected to the file without a password, so it is closed before
        // makeFixture removes and rebuilds it.
        DisconnectTestDatabase();
        makeFixture(stored);
        bool opened = true;
        try {
            ConnectTestDatabase(dbPath, given);
        } catch (const DatabaseError &) {
            opened = false;
        }
        QCOMPARE(opened, opens);
        // Only a salted hash is stored, never the password.
        QFile f(dbPath);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The empty password is left out because every byte array contains the empty one.
        QVERIFY(stored.isEmpty() || !f.readAll().contains(stored.toUtf8()));
    }

    // A password that opened the file once lets in that password only.
    void passwordCheckedBefore()
    {
        DisconnectTestDatabase();
        makeFixture(QStringLiteral("m3062x"));
        // Disconnects before each attempt, so the answer comes from a new connection and not from
        // one still open.
        auto opens = [&](const QString &given) {
            DisconnectTestDatabase();
            try {
                ConnectTestDatabase(dbPath, given);
            } catch (const DatabaseError &) {
                return false;
            }
            return true;
        };
        QVERIFY(opens(QStringLiteral("m3062x")));
        QVERIFY(!opens(QStringLiteral("M3062X")));
        QVERIFY(!opens(QString()));
        // The refused attempts in between must not undo the earlier success.
        QVERIFY(opens(QStringLiteral("m3062x")));
        // The same password against another entry is checked afresh.
        DisconnectTestDatabase();
        makeFixture(QStringLiteral("other"));
        QVERIFY(!opens(QStringLiteral("m3062x")));
        QVERIFY(opens(QStringLiteral("other")));
    }

    void connectionStringParameters_data()
    {
        QTest::addColumn<QString>("cs");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::newRow("as built")
            << "Provider Name=Access;Password=m3062x;Database=C:\\D\\a.mdb;Login Prompt=False"
            << "m3062x"
            << "C:\\D\\a.mdb";
        // Inside quotes a semicolon belongs to the value; cut there, the password would be a lone
        // quote and an a.
        QTest::newRow("semicolon in a quoted password")
            << "Provider Name=Access;Password=\"a;b\";Database=/x.db;Login Prompt=False"
            << "a;b"
            << "/x.db";
        // Two single quotes inside single quotes stand for one, so it''s is read as it's.
        QTest::newRow("single quotes, doubled inside") << "Password='it''s';Database=/x.db"
                                                       << "it's"
                                                       << "/x.db";
        // An empty value ends at its semicolon and does not run on into the next parameter.
        QTest::newRow("empty path") << "Provider Name=Access;Password=p;Database=;Login Prompt=False"
                                    << "p"
                                    << "";
        QTest::newRow("names without case") << "provider name=Access;PASSWORD=p;database=/y.db"
                                            << "p"
                                            << "/y.db";
    }
    void connectionStringParameters()
    {
        QFETCH(QString, cs);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QCOMPARE(connectStringValue(cs, QStringLiteral("Password")), password);
        QCOMPARE(connectStringValue(cs, QStringLiteral("Database")), database);
    }

    void odbcConnectionString_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain")
            << "C:\\Dentora\\dentora.mdb"
            << "m3062x"
            << "DRIVER={Microsoft Access Driver (*.mdb, "
               "*.accdb)};DBQ={C:\\Dentora\\dentora.mdb};PWD={m3062x};ReadOnly=1;Exclusive=0";
        // Braces keep the semicolons in the path and the password from ending the value. A closing
        // brace inside is doubled, so p}w; becomes {p}}w;}.
        QTest::newRow("braced values")
            << "C:\\A;B\\d.accdb"
            << "p}w;"
            << "DRIVER={Microsoft Access Driver (*.mdb, "
               "*.accdb)};DBQ={C:\\A;B\\d.accdb};PWD={p}}w;};ReadOnly=1;Exclusive=0";
    }
    void odbcConnectionString()
    {
        QFETCH(QString, path);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        QCOMPARE(OdbcHost::connectionString(path, password), expected);
    }

    void accessFileWithoutDriverFailsToConnect()
    {
        DisconnectTestDatabase();
        QFile f(seams->dir() + QStringLiteral("dentora.mdb"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file exists and can be read but holds plain text. Connecting must then fail with a
        // DatabaseError, the type that callers catch, and not with some other exception.
        f.write("not really access");
        // Closed first, so the content is on disk and the file is free when the connection is
        // tried.
        f.close();
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ConnectTestDatabase(f.fileName()));
    }
};

// The combo, list and message box tests create widgets, which need the QApplication that this
// macro sets up.
QTEST_MAIN(TestDataFoundation)
#include "test_data_foundation.moc"
