// pontar-sql, run as a support person runs it.

#include "DialectFixture.h"
#include "ToolRun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

ToolRun pontarSql(const QStringList &args)
{
    return runTool(QStringLiteral(PONTAR_SQL_PATH), args);
}

} // namespace

class TestPontarSql : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_plain;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_plain = m_dir.filePath(QStringLiteral("host.db"));
        {
            DialectFixture f(m_plain, DialectFixture::Typed);
            const int p = f.patient(QStringLiteral("123456789"), QStringLiteral("Kovács\tÉva"),
                                    QStringLiteral("1980.05.10."));
            f.visit(p, QStringLiteral("2023.04.12."), QStringLiteral("01"));
            f.patient(QStringLiteral("987654321"), QStringLiteral("Nagy Béla"), QString());
        }
        // The file is opened read only: a write-protected copy works the same.
        QFile::setPermissions(m_plain,
                              QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }

    void printsRows()
    {
        const ToolRun r =
            pontarSql({QStringLiteral("--db"), m_plain,
                       QStringLiteral("select taj, nev, szuldatum, datevalue(szuldatum) as d, 7 / 2 as h, "
                                      "6 / 3 as w, not torolve as aktiv from betegtorzs order by taj")});
        QCOMPARE(r.errText(), QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outText(), QStringLiteral("taj\tnev\tszuldatum\td\th\tw\taktiv\n"
                                             "123456789\tKovács\\tÉva\t1980.05.10.\t1980.05.10.\t3.5\t2\t-1\n"
                                             "987654321\tNagy Béla\t\\N\t\\N\t3.5\t2\t-1\n"));
    }

    void printsTranslation()
    {
        const ToolRun r =
            pontarSql({QStringLiteral("--db"), m_plain, QStringLiteral("--translate"),
                       QStringLiteral("select nev from betegtorzs where nev = 'x' order by nev")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(
            r.outText(),
            QStringLiteral("SELECT \"betegtorzs\".\"nev\" AS \"nev\" FROM \"betegtorzs\" AS \"betegtorzs\" "
                           "WHERE \"betegtorzs\".\"nev\" = 'x' COLLATE access "
                           "ORDER BY \"betegtorzs\".\"nev\" COLLATE access\n"));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        const QString db = QStringLiteral("--db");
        QTest::newRow("not-select")
            << QStringList({db, QStringLiteral("@plain"), QStringLiteral("delete from user")})
            << QStringLiteral("Only a SELECT statement is accepted: 'delete' at position 1\n");
        QTest::newRow("bad-column") << QStringList({db, QStringLiteral("@plain"),
                                                    QStringLiteral("select x from user")})
                                    << QStringLiteral("Unknown column: 'x' at position 8\n");
        QTest::newRow("bad-value") << QStringList({db, QStringLiteral("@plain"),
                                                   QStringLiteral("select datevalue(nev) from betegtorzs")})
                                   << QStringLiteral(
                                          "Data type mismatch: 'Kovács\tÉva' is not a valid date\n");
        QTest::newRow("no-file") << QStringList({db, QStringLiteral("@missing"), QStringLiteral("select 1")})
                                 << QStringLiteral("Database file not found: @missing\n");
        QTest::newRow("no-sql")
            << QStringList({db, QStringLiteral("@plain")})
            << QStringLiteral("Usage: pontar-sql --db FILE [--password PW] [--translate] [--] \"SQL\"\n");
        QTest::newRow("no-db")
            << QStringList({QStringLiteral("select 1")})
            << QStringLiteral("Usage: pontar-sql --db FILE [--password PW] [--translate] [--] \"SQL\"\n");
    }

    // A cell may hold any character: each row stays one line, none is lost.
    void escapesCells()
    {
        const QString path = m_dir.filePath(QStringLiteral("cells.db"));
        {
            DialectFixture f(path, DialectFixture::Typed);
            f.patient(QStringLiteral("1"), QStringLiteral("x"), QString());
            f.patient(QStringLiteral("2"), QStringLiteral("x"), QString());
            f.patient(QStringLiteral("3"), QStringLiteral("utolsó"), QString());
            f.exec(QStringLiteral("update betegtorzs set nev = 'a' || char(0) || 'b' where taj = '1'"));
            f.exec(QStringLiteral("update betegtorzs set nev = 'c' || char(10) || 'd' || char(13) || 'e\\f' "
                                  "|| char(9) where taj = '2'"));
        }
        const ToolRun r = pontarSql(
            {QStringLiteral("--db"), path, QStringLiteral("select taj, nev from betegtorzs order by taj")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outText(), QStringLiteral("taj\tnev\n1\ta\\0b\n2\tc\\nd\\re\\\\f\\t\n3\tutolsó\n"));
    }

    // After "--" every argument is the SQL text, even one that looks like an option.
    void optionsEnd_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("plain") << QStringList{QStringLiteral("--"), QStringLiteral("select 1 as n")} << 0
                               << QStringLiteral("n\n1\n") << QString();
        QTest::newRow("text-like-an-option")
            << QStringList{QStringLiteral("--"), QStringLiteral("--translate")} << 1 << QString()
            << QStringLiteral("Only a SELECT statement is accepted: '-' at position 1\n");
        QTest::newRow("option-after-it")
            << QStringList{QStringLiteral("--"), QStringLiteral("select 1"), QStringLiteral("--translate")}
            << 1 << QString()
            << QStringLiteral("Usage: pontar-sql --db FILE [--password PW] [--translate] [--] \"SQL\"\n");
    }

    void optionsEnd()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const ToolRun r = pontarSql(QStringList{QStringLiteral("--db"), m_plain} + args);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.outText(), out);
        QCOMPARE(r.errText(), err);
    }

    // Without --password the tool takes the one of pontar-admin.ini beside it,
    // as the program and the other tools do.
    void passwordFromAdminSettings()
    {
        QTemporaryDir toolDir;
        QVERIFY(toolDir.isValid());
        const QString tool = toolDir.filePath(QStringLiteral("pontar-sql"));
        QVERIFY(QFile::copy(QStringLiteral(PONTAR_SQL_PATH), tool));
        QFile ini(toolDir.filePath(QStringLiteral("pontar-admin.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Connection]\r\npassword=gyogy-titok\r\n");
        ini.close();
        const QString path = m_dir.filePath(QStringLiteral("admin-password.db"));
        {
            DialectFixture f(path, DialectFixture::Typed);
            f.patient(QStringLiteral("111111111"), QStringLiteral("Titkos Tamás"),
                      QStringLiteral("1970.01.01."));
            f.setPassword(QStringLiteral("gyogy-titok"));
        }
        const ToolRun r =
            runTool(tool, {QStringLiteral("--db"), path, QStringLiteral("select nev from betegtorzs")});
        QCOMPARE(r.errText(), QString());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outText(), QStringLiteral("nev\nTitkos Tamás\n"));
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        const QString missing = m_dir.filePath(QStringLiteral("missing.db"));
        args.replaceInStrings(QStringLiteral("@plain"), m_plain);
        args.replaceInStrings(QStringLiteral("@missing"), missing);
        error.replace(QStringLiteral("@missing"), missing);
        const ToolRun r = pontarSql(args);
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.outText(), QString());
        QCOMPARE(r.errText(), error);
    }

    void password_data()
    {
        QTest::addColumn<QStringList>("password");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("right") << QStringList({QStringLiteral("--password"), QStringLiteral("ti;tok")}) << 0;
        QTest::newRow("wrong") << QStringList({QStringLiteral("--password"), QStringLiteral("titok")}) << 1;
        QTest::newRow("none") << QStringList() << 1;
    }

    void password()
    {
        QFETCH(QStringList, password);
        QFETCH(int, exitCode);
        const QString path = m_dir.filePath(QStringLiteral("password.db"));
        if (!QFile::exists(path)) {
            DialectFixture f(path, DialectFixture::Typed);
            f.patient(QStringLiteral("111111111"), QStringLiteral("Titkos Tamás"),
                      QStringLiteral("1970.01.01."));
            f.setPassword(QStringLiteral("ti;tok"));
        }
        const ToolRun r = pontarSql(QStringList({QStringLiteral("--db"), path}) + password +
                                    QStringList(QStringLiteral("select nev from betegtorzs")));
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 0)
            QCOMPARE(r.outText(), QStringLiteral("nev\nTitkos Tamás\n"));
        else
            QCOMPARE(r.errText(), QStringLiteral("Not a valid password.\n"));
    }

    // A file without a password opens with any.
    void passwordNotSet()
    {
        const ToolRun r =
            pontarSql({QStringLiteral("--db"), m_plain, QStringLiteral("--password"), QStringLiteral("bármi"),
                       QStringLiteral("select count(*) as n from betegtorzs")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.outText(), QStringLiteral("n\n2\n"));
    }
};

QTEST_GUILESS_MAIN(TestPontarSql)
#include "test_pontar_sql.moc"
