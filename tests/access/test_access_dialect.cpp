// The Access dialect on the embedded database: expressions with the values
// Access gives, the Access rules for texts, dates, Yes/No and Null, the names
// of result columns, and the refusal of anything but one supported SELECT.

#include "DialectFixture.h"

#include "access/AccessCollation.h"
#include "access/AccessDialect.h"
#include "access/DatabaseError.h"
#include "data/host/HostSchema.h"
#include "data/host/SqliteHost.h"

#include <QTemporaryDir>
#include <QtTest>
#include <clocale>
#include <sqlite3.h>

class TestAccessDialect : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DialectFixture> m_db[2];

    SqliteHost &host(int form = 0) { return m_db[form]->host(); }

    // The single value of "select <expression>", as the program shows it.
    QString evaluate(const QString &expression)
    {
        const QStringList rows =
            resultRows(host().select(QStringLiteral("select ") + expression + QStringLiteral(" as v")));
        return rows.value(0);
    }

    static QString failure(const std::function<void()> &run)
    {
        try {
            run();
        } catch (const DatabaseError &e) {
            return e.message();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The run under the Hungarian locale must really have its decimal comma.
        if (qEnvironmentVariableIsSet("PONTAR_TEST_DECIMAL_COMMA")) {
#ifdef Q_OS_WIN
            // The C runtime starts in the C locale there; take the user's, as Qt does elsewhere.
            std::setlocale(LC_ALL, "");
#endif
            QCOMPARE(QString::fromLatin1(std::localeconv()->decimal_point), QStringLiteral(","));
        }
        for (int form = 0; form < 2; ++form) {
            auto &f = m_db[form];
            f = std::make_unique<DialectFixture>(m_dir.filePath(QStringLiteral("db%1.db").arg(form)),
                                                 DialectFixture::Form(form));
            const int p1 =
                f->patient(QStringLiteral("1"), QStringLiteral("Kovács Éva"), QStringLiteral("1980.01.01."));
            const int p2 = f->patient(QStringLiteral("2"), QStringLiteral("KOVÁCS ÉVA"), QString());
            const int p3 = f->patient(QStringLiteral("3"), QStringLiteral("kovacs eva"), QString(), true);
            f->patient(QStringLiteral("4"), QStringLiteral("Zsolt"), QStringLiteral("1990.05.05."));
            const int v1 = f->visit(p1, QStringLiteral("2023.04.01."), QStringLiteral("01"));
            const int v2 = f->visit(p2, QStringLiteral("2023.04.02."), QStringLiteral("01"));
            f->visit(p3, QStringLiteral("2023.04.03."), QStringLiteral("01"));
            f->visit(99, QStringLiteral("2023.04.04."), QStringLiteral("01"));
            // Codes in every form the collation holds equal to 'TA100' or
            // 'sk1' (the long s and the Kelvin sign fold to s and k), and
            // near misses.
            for (const QString &code :
                 {QStringLiteral("TA100"), QStringLiteral("ta100"), QStringLiteral("tA100"),
                  QStringLiteral("SK1"), QStringLiteral("sk1"), QStringLiteral("\u017Fk1"),
                  QStringLiteral("S\u212A1"), QStringLiteral("\u017F\u212A1")})
                f->care(v1, code);
            for (const QString &code :
                 {QStringLiteral("TA101"), QStringLiteral("TA1000"), QStringLiteral("ta100 "),
                  QStringLiteral("TA10"), QStringLiteral("sk"), QStringLiteral("s\u212A2")})
                f->care(v2, code);
            f->care(v2, QString());
            f->exec(QStringLiteral("update vegzettbeav set beavkod = null where beavkod = ''"));
            // With statistics the translation counts rows through an index
            // for its hints: the program's own (codes without regard to
            // case) or, in the plain form, a binary one another tool made.
            if (form == DialectFixture::Plain)
                f->exec(QStringLiteral("create index ix_plain_beavkod on vegzettbeav (beavkod)"));
            f->exec(QStringLiteral("analyze"));
        }
    }

    // ---- expressions

    void expressions_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("value");
        auto row = [](const char *name, const char *expression, const char *value) {
            QTest::newRow(name) << QString::fromUtf8(expression) << QString::fromUtf8(value);
        };
        // & joins texts, Null counting as ''; + adds
        row("concat-null", "'a' & null & 'b'", "ab");
        row("concat-only-null", "null & null", "");
        row("concat-number", "'x' & 5", "x5");
        row("concat-decimal", "'x' & 2.5", "x2,5");
        row("concat-comparison", "'x' & (1 < 2)", "x-1");
        row("concat-date", "'d: ' & DateSerial(2023, 4, 5)", "d: 2023.04.05.");
        row("semicolon-in-text", "'a;b'", "a;b");
        row("plus", "2 + 3", "5");
        row("plus-null", "2 + null", "\\N");
        row("plus-texts", "'a' + 'b'", "ab");
        row("plus-number-text", "'2' + 3", "5");
        row("minus", "10 - 2.5", "7.5");
        row("divide", "7 / 2", "3.5");
        row("divide-whole", "6 / 3", "2");
        row("int-divide", "7 \\ 2", "3");
        row("mod", "7 mod 3", "1");
        row("power", "2 ^ 3", "8");
        row("power-before-sign", "-2 ^ 2", "-4");
        // comparisons are -1 / 0 as numbers
        row("true", "(1 < 2)", "-1");
        row("false", "(2 < 1)", "0");
        row("null-comparison", "(1 < null)", "\\N");
        row("comparison-added", "1 + (1 < 2)", "0");
        row("true-literal", "true", "-1");
        row("not-true", "not (1 < 2)", "0");
        row("not-number", "not 5", "-6");
        row("and-comparisons", "(1 < 2) and (2 < 3)", "-1");
        row("and-numbers", "5 and 3", "1");
        row("or-numbers", "5 or 3", "7");
        row("is-null", "(null is null)", "-1");
        // texts without regard to case, accented capitals included
        row("text-case", "('ÁRVÍZTŰRŐ tükörfúrógép' = 'árvíztűrő TÜKÖRFÚRÓGÉP')", "-1");
        row("text-accent", "('e' = 'é')", "0");
        row("text-cs-after-c", "('cukor' < 'csaba')", "-1");
        row("text-o-umlaut", "('Ödön' > 'Oszkár')", "-1");
        row("text-a-acute", "('ág' < 'b')", "-1");
        row("text-in", "('ABC' in ('x', 'abc'))", "-1");
        row("text-not-in", "('ABC' not in ('x', 'abc'))", "0");
        row("text-between", "('b' between 'A' and 'C')", "-1");
        row("text-dates", "('2023.04.05' < '2023.04.05.')", "-1");
        // iif evaluates only the branch it returns
        row("iif-guard", "iif(isnull(null), '', cstr(null))", "");
        row("iif-true", "iif(1 < 2, 'a', cstr(null))", "a");
        row("iif-null-condition", "iif(null, 1, 2)", "2");
        row("isnull", "isnull(null)", "-1");
        row("isnull-empty", "isnull('')", "0");
        row("cstr-number", "cstr(12)", "12");
        row("cstr-date", "cstr(DateSerial(2023, 4, 5))", "2023.04.05.");
        row("left", "left('abcdef', 3)", "abc");
        row("left-accents", "left('árvíz', 2)", "ár");
        row("left-null", "left(null, 2)", "\\N");
        row("left-number", "left(12345, 2)", "12");
        row("left-long", "left('ab', 13)", "ab");
        // dates
        row("datevalue-10", "datevalue('2023.04.05')", "2023.04.05.");
        row("datevalue-11", "datevalue('2023.04.05.')", "2023.04.05.");
        row("datevalue-iso", "datevalue('2023-04-05')", "2023.04.05.");
        row("datevalue-short-date", "datevalue('2023. 04. 05.')", "2023.04.05.");
        row("datevalue-slashes", "datevalue('2023/04/05')", "2023.04.05.");
        row("datevalue-leap", "datevalue('2024.02.29')", "2024.02.29.");
        row("datevalue-null", "datevalue(null)", "\\N");
        row("dateserial", "DateSerial(2023, 4, 5)", "2023.04.05.");
        row("dateserial-feb-29", "DateSerial(2023, 2, 29)", "2023.03.01.");
        row("dateserial-leap", "DateSerial(2024, 2, 29)", "2024.02.29.");
        row("dateserial-month-13", "DateSerial(2023, 13, 1)", "2024.01.01.");
        row("dateserial-month-0", "DateSerial(2023, 0, 1)", "2022.12.01.");
        row("dateserial-day-0", "DateSerial(2023, 3, 0)", "2023.02.28.");
        row("dateserial-day-32", "DateSerial(2023, 1, 32)", "2023.02.01.");
        row("dateserial-null", "DateSerial(null, 1, 1)", "\\N");
        row("year", "Year('2023.04.05.')", "2023");
        row("month", "Month('2023-04-05')", "4");
        row("day", "Day(datevalue('2023.04.05'))", "5");
        row("datediff-years", "DateDiff('yyyy', '2022.12.31.', '2023.01.01.')", "1");
        row("datediff-birthday-ahead", "DateDiff('yyyy', '2005.06.15.', '2023.06.14.')", "18");
        row("datediff-days", "DateDiff('d', '2023.01.01.', '2023.03.01.')", "59");
        row("datediff-null", "DateDiff('yyyy', null, '2023.01.01.')", "\\N");
        row("age-day-before",
            "DateDiff('yyyy', '2005.06.15.', '2023.06.14.') + ('2023.06.14.' < "
            "DateSerial(Year('2023.06.14.'), Month('2005.06.15.'), Day('2005.06.15.')))",
            "17");
        row("age-birthday",
            "DateDiff('yyyy', '2005.06.15.', '2023.06.15.') + ('2023.06.15.' < "
            "DateSerial(Year('2023.06.15.'), Month('2005.06.15.'), Day('2005.06.15.')))",
            "18");
        row("age-leap-birthday",
            "DateDiff('yyyy', '2004.02.29.', '2022.02.28.') + ('2022.02.28.' < "
            "DateSerial(Year('2022.02.28.'), Month('2004.02.29.'), Day('2004.02.29.')))",
            "17");
        row("dateadd", "dateadd('d', -183, '2023.04.12.')", "2022.10.11.");
        row("dateadd-over-month", "dateadd('d', 1, DateSerial(2023, 2, 28))", "2023.03.01.");
        row("dateadd-month-end", "dateadd('m', 1, '2023.01.31.')", "2023.02.28.");
        row("date-minus-date", "DateSerial(2023, 4, 5) - DateSerial(2023, 1, 1)", "94");
        row("format-date", "format(DateSerial(2023, 4, 5), 'yyyy.mm.dd.')", "2023.04.05.");
        row("format-text-10", "format('2023.04.05', 'yyyy.mm.dd.')", "2023.04.05.");
        row("format-text-iso", "format('2023-04-05', 'yyyy.mm.dd.')", "2023.04.05.");
        row("format-not-a-date", "format('abc', 'yyyy.mm.dd.')", "abc");
        row("format-null", "format(null, 'yyyy.mm.dd.')", "\\N");
        row("date-literal", "#2023-04-05#", "2023.04.05.");
        row("date-literal-us", "#4/5/2023#", "2023.04.05.");
        // a text compared with a date is read as a date first
        row("text-vs-date", "('2023.04.05.' > dateadd('d', -1, '2023.04.05.'))", "-1");
        row("text-10-vs-date", "('2023.04.05' = datevalue('2023.04.05.'))", "-1");
        row("text-iso-vs-date", "('2023-04-05' < DateSerial(2023, 4, 6))", "-1");
        row("date-in-texts", "(DateSerial(2023, 4, 5) in ('2023.04.04.', '2023.04.05.'))", "-1");
        // a text becomes a number the same way under any locale
        row("text-comma-number", "'1,5' + 1", "2.5");
        row("text-point-number", "'1.5' + 1", "2.5");
        row("text-plus-sign", "'+2' * 2", "4");
        row("text-beyond-64-bits", "'9223372036854775808' + 0", "9.22337203685478e+18");
        // a text literal's %1 is the text's own, not a placeholder
        row("percent-in-literal", "left('ab' & '%1', 3)", "ab%");
        row("percent-in-concat", "'%1' & '%2' & 5", "%1%25");
        // Xor binds looser than Or: Not, And, Or, Xor
        row("xor-after-or", "true or false xor true", "0");
        row("xor-after-or-bracketed", "true or (false xor true)", "-1");
        row("xor-after-and", "false xor true and false", "0");
        row("xor-bits", "5 xor 3", "6");
        row("xor-bits-chain", "5 xor 3 xor 1", "7");
        row("xor-null", "5 xor null", "\\N");
        row("xor-truth-chain", "true xor true xor true", "-1");
        // each step of a chain decides on bits or truth values from the left
        row("and-mixed-chain", "1 and true and 2", "0");
        row("or-mixed-chain", "false or 2 or 4", "6");
        // precedence kept where the brackets go
        row("minus-bracketed", "10 - (4 - 3)", "9");
        row("minus-chain", "10 - 4 - 3", "3");
        row("double-sign", "- -1", "1");
        row("power-sign", "-2 ^ 2", "-4");
        row("concat-of-sum", "1 + 2 & 3", "33");
        row("comparison-of-sums", "(1 + 2 = 3) = true", "-1");
        row("not-of-comparison", "not 1 > 2", "-1");
    }

    // Texts built by programs: long chains and deep nesting, each well inside
    // the limits, give Access's values.
    void longTexts_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("value");
        auto repeat = [](const char *first, const char *each, int n) {
            QString t = QString::fromLatin1(first);
            for (int i = 1; i < n; ++i)
                t += QString::fromLatin1(each);
            return t;
        };
        QTest::newRow("200-term-sum") << repeat("1", " + 1", 200) << QStringLiteral("200");
        QTest::newRow("200-term-product") << repeat("1", " * 1", 200) << QStringLiteral("1");
        QTest::newRow("3000-term-and") << repeat("true", " and true", 3000) << QStringLiteral("-1");
        QTest::newRow("3000-term-or")
            << repeat("false", " or false", 2999) + QStringLiteral(" or true") << QStringLiteral("-1");
        QTest::newRow("31-term-xor") << repeat("1", " xor 1", 31) << QStringLiteral("1");
        QTest::newRow("1000-term-xor") << repeat("1", " xor 1", 1000) << QStringLiteral("0");
        QTest::newRow("20-brackets") << QString(20, QLatin1Char('(')) + QStringLiteral("7") +
                                            QString(20, QLatin1Char(')'))
                                     << QStringLiteral("7");
    }

    void longTexts()
    {
        QFETCH(QString, expression);
        QFETCH(QString, value);
        QCOMPARE(evaluate(expression), value);
    }

    // A HAVING of thousands of terms, as a report generator writes it: SQLite
    // takes it, though its own tree may be at most 1000 deep.
    void longHaving()
    {
        QString having = QStringLiteral("count(*) > 0");
        for (int i = 1; i < 8000; ++i)
            having += QStringLiteral(" and count(*) > 0");
        const QueryResult r =
            host().select(QStringLiteral("select count(*) as n from eset having ") + having);
        QCOMPARE(resultRows(r), QStringList{QStringLiteral("4")});
    }

    // Only the brackets SQLite's precedence needs: no chain nests.
    void brackets_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("sqlite");
        auto row = [](const char *expression, const char *sqlite) {
            QTest::newRow(expression) << QString::fromUtf8(expression) << QString::fromUtf8(sqlite);
        };
        row("1 + 2 + 3", "1 + 2 + 3");
        row("1 + (2 + 3)", "1 + (2 + 3)");
        row("1 + 2 * 3", "1 + 2 * 3");
        row("(1 + 2) * 3", "(1 + 2) * 3");
        row("1 - (2 - 3)", "1 - (2 - 3)");
        row("- -1", "-(-1)");
        row("-(1 + 2)", "-(1 + 2)");
        row("1 & 2", "acc_str(1) || acc_str(2)");
        row("1 < 2 and 2 < 3 and 3 < 4", "-(1 < 2 AND 2 < 3 AND 3 < 4)");
        row("1 < 2 or 2 < 3 and 3 < 4", "-(1 < 2 OR 2 < 3 AND 3 < 4)");
        row("(1 < 2 or 2 < 3) and 3 < 4", "-((1 < 2 OR 2 < 3) AND 3 < 4)");
        row("not 1 < 2", "-(NOT 1 < 2)");
        row("1 xor 2 xor 3", "acc_xor(1, 2, 3)");
        row("1 = 1 xor 2 = 2", "-((1 = 1) <> 0 <> ((2 = 2) <> 0))");
        row("1 and 2 or 4", "1 & 2 | 4");
        row("1 or 2 and 4", "1 | (2 & 4)");
    }

    void brackets()
    {
        QFETCH(QString, expression);
        QFETCH(QString, sqlite);
        const QString sql = host().translate(QStringLiteral("select ") + expression);
        QCOMPARE(sql, QStringLiteral("SELECT ") + sqlite + QStringLiteral(" AS \"Expr1000\""));
    }

    // No text may crash the parser or the translation: nesting past the limit
    // is refused with the place it happens.
    void tooDeep_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        auto nested = [](const char *open, const char *inner, const char *close, int n) {
            QString t;
            for (int i = 0; i < n; ++i)
                t += QString::fromLatin1(open);
            t += QString::fromLatin1(inner);
            for (int i = 0; i < n; ++i)
                t += QString::fromLatin1(close);
            return QStringLiteral("select ") + t;
        };
        const QString deep = QStringLiteral("The statement is nested too deeply (at most 256 levels)");
        QTest::newRow("3000-brackets") << nested("(", "1", ")", 3000) << deep;
        QTest::newRow("4000-cstr") << nested("cstr(", "1", ")", 4000) << deep;
        QTest::newRow("4000-iif") << nested("iif(true, 1, ", "1", ")", 4000) << deep;
        QTest::newRow("5000-signs") << nested("-", "1", "", 5000) << deep;
        QTest::newRow("5000-not") << nested("not ", "true", "", 5000) << deep;
        QTest::newRow("20000-plus") << nested("", "1", " + 1", 20000) << deep;
        QTest::newRow("2000-power") << nested("", "2", " ^ 1", 2000) << deep;
        QTest::newRow("300-derived") << QStringLiteral("select * from ") +
                                            QString(300, QLatin1Char('('))
                                                .replace(QStringLiteral("("),
                                                         QStringLiteral("(select * from ")) +
                                            QStringLiteral("user") + QString(300, QLatin1Char(')'))
                                     << deep;
        QTest::newRow("3000-from-brackets")
            << QStringLiteral("select * from ") + QString(3000, QLatin1Char('(')) + QStringLiteral("user") +
                   QString(3000, QLatin1Char(')'))
            << deep;
        QString tables = QStringLiteral("select 1 from user u0");
        for (int i = 1; i < 40; ++i)
            tables += QStringLiteral(", user u%1").arg(i);
        QTest::newRow("40-tables") << tables
                                   << QStringLiteral("Too many tables in the FROM clause (at most 32)");
    }

    void tooDeep()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        const QString error = failure([&] { host().translate(sql); });
        QVERIFY2(error.startsWith(message), qPrintable(error.left(200)));
    }

    void expressions()
    {
        QFETCH(QString, expression);
        QFETCH(QString, value);
        QCOMPARE(evaluate(expression), value);
    }

    // Failures that Access reports while running, here with the value named.
    void expressionErrors_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("message");
        auto row = [](const char *name, const char *expression, const char *message) {
            QTest::newRow(name) << QString::fromUtf8(expression) << QString::fromUtf8(message);
        };
        row("cstr-null", "cstr(null)", "Invalid use of Null");
        row("datevalue-bad-month", "datevalue('2023.13.05')", "'2023.13.05' is not a valid date");
        row("datevalue-feb-29", "datevalue('2023.02.29')", "'2023.02.29' is not a valid date");
        row("datevalue-empty", "datevalue('')", "'' is not a valid date");
        row("text-vs-date", "('rossz' > DateSerial(2023, 1, 1))", "'rossz' is not a valid date");
        row("datediff-text", "DateDiff('yyyy', 'x', '2023.01.01.')", "'x' is not a valid date");
        row("plus-text", "'x' + 3", "'x' is not a number");
        row("divide-by-zero", "1 / 0", "Division by zero");
        row("left-negative", "left('abc', -1)", "Invalid procedure call");
        // range-checked: Access's errors, never a crash or a wrapped value
        row("intdiv-overflow", "-9223372036854775808 \\ -1", "Overflow");
        row("intdiv-beyond-long", "2147483648 \\ 2", "Overflow");
        row("mod-overflow", "1e300 mod -1", "Overflow");
        row("intdiv-zero", "5 \\ 0.4", "Division by zero");
        row("mod-zero", "5 mod 0", "Division by zero");
        row("divide-overflow", "1e300 / 1e-300", "Overflow");
        row("add-overflow", "1e308 + '1e308'", "Overflow");
        row("year-huge", "year(1e300)", "Overflow");
        row("month-huge", "month(-1e18)", "Overflow");
        row("datediff-huge", "DateDiff('d', 1e300, 0)", "Overflow");
        row("dateserial-huge-year", "DateSerial(1e300, 1, 1)", "Overflow");
        row("dateserial-huge-day", "DateSerial(2023, 1, 40000)", "Overflow");
        row("dateserial-beyond-9999", "DateSerial(9999, 13, 1)", "Invalid procedure call");
        row("dateadd-huge", "dateadd('m', 1e18, '2023.01.01.')", "Invalid procedure call");
        row("dateadd-days-beyond", "dateadd('d', 3000000, '2023.01.01.')", "Invalid procedure call");
        row("format-huge", "format(1e300, 'yyyy')", "Overflow");
        row("left-huge", "left('abc', 9223372036854775808)", "Overflow");
        row("percent-kept", "'%1x' + 3", "'%1x' is not a number");
    }

    void expressionErrors()
    {
        QFETCH(QString, expression);
        QFETCH(QString, message);
        const QString error = failure([&] { evaluate(expression); });
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    // ---- collation

    void hungarianOrder()
    {
        QStringList names = {QStringLiteral("Zsófia"), QStringLiteral("zoltán"), QStringLiteral("Cukor"),
                             QStringLiteral("Csaba"),  QStringLiteral("ödön"),   QStringLiteral("Oszkár"),
                             QStringLiteral("Ádám"),   QStringLiteral("adam"),   QStringLiteral("Bálint"),
                             QStringLiteral("Győző"),  QStringLiteral("Gábor"),  QStringLiteral("Szabó"),
                             QStringLiteral("Sándor"), QStringLiteral("Ősz"),    QStringLiteral("Üveges"),
                             QStringLiteral("Ujvári"), QStringLiteral("123")};
        std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
            const QByteArray x = a.toUtf8(), y = b.toUtf8();
            return accsql::compareText({x.constData(), size_t(x.size())}, {y.constData(), size_t(y.size())}) <
                   0;
        });
        QCOMPARE(names,
                 QStringList({QStringLiteral("123"), QStringLiteral("adam"), QStringLiteral("Ádám"),
                              QStringLiteral("Bálint"), QStringLiteral("Cukor"), QStringLiteral("Csaba"),
                              QStringLiteral("Gábor"), QStringLiteral("Győző"), QStringLiteral("Oszkár"),
                              QStringLiteral("ödön"), QStringLiteral("Ősz"), QStringLiteral("Sándor"),
                              QStringLiteral("Szabó"), QStringLiteral("Ujvári"), QStringLiteral("Üveges"),
                              QStringLiteral("zoltán"), QStringLiteral("Zsófia")}));
    }

    // Texts without letters take a shorter way; the order must stay the
    // collation's own, where letters and a NUL weigh more than the rest.
    void letterFreeOrder_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("order");
        auto row = [](const char *name, QByteArray a, QByteArray b, int order) {
            QTest::newRow(name) << a << b << order;
        };
        row("dates", "2025.03.14.", "2026.01.02.", -1);
        row("day-without-zero", "2025.3.1.", "2025.03.14.", 1);
        row("prefix-first", "2025.03.14", "2025.03.14.", -1);
        row("blank-before-digit", "2025 ", "20250", -1);
        row("digits-before-letters", "2025.99", "2025.a", -1);
        row("digit-before-accented", "9", "\xc3\xa1", -1);
        row("nul-after-digits", QByteArray("1\0", 2), "19", 1);
        row("equal", "0123", "0123", 0);
    }

    void letterFreeOrder()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, order);
        const int r =
            accsql::compareText({a.constData(), size_t(a.size())}, {b.constData(), size_t(b.size())});
        const int back =
            accsql::compareText({b.constData(), size_t(b.size())}, {a.constData(), size_t(a.size())});
        QCOMPARE((r > 0) - (r < 0), order);
        QCOMPARE((back > 0) - (back < 0), -order);
    }

    // ---- Access rules on stored rows, in both database forms

    void storedRows_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("rows");
        for (int form = 0; form < 2; ++form) {
            const QByteArray tag(form == 0 ? "typed-" : "plain-");
            auto row = [&](const char *name, const char *sql, const QStringList &rows) {
                QTest::newRow(tag + name) << form << QString::fromUtf8(sql) << rows;
            };
            // Kovács Éva and KOVÁCS ÉVA are one name; kovacs eva is another.
            row("distinct", "select count(*) from (select distinct nev from betegtorzs)",
                {QStringLiteral("3")});
            row("group-by", "select count(*) from betegtorzs group by nev order by count(*)",
                {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2")});
            row("order-by", "select nev from betegtorzs where azonosito <> 2 order by nev",
                {QStringLiteral("kovacs eva"), QStringLiteral("Kovács Éva"), QStringLiteral("Zsolt")});
            row("distinct-grouped",
                "select count(*) from (select distinct nev, count(*) as n from betegtorzs group by nev)",
                {QStringLiteral("3")});
            row("distinct-over-groups",
                "select count(*) from (select distinct count(*) as n from betegtorzs group by nev)",
                {QStringLiteral("2")});
            row("max-min", "select max(nev), min(nev) from betegtorzs", {QStringLiteral("Zsolt|kovacs eva")});
            row("count-skips-null", "select count(szuldatum), count(*) from betegtorzs",
                {QStringLiteral("2|4")});
            row("count-distinct-null-once",
                "select count(*) from (select distinct szuldatum from betegtorzs)", {QStringLiteral("3")});
            row("in-any-case", "select taj from betegtorzs where nev in ('KOVÁCS éva') order by taj",
                {QStringLiteral("1"), QStringLiteral("2")});
            row("not-in-any-case", "select count(*) from betegtorzs where not (nev in ('KOVÁCS éva', 'x'))",
                {QStringLiteral("2")});
            row("in-trailing-blank-differs", "select count(*) from betegtorzs where nev in ('Kovács Éva ')",
                {QStringLiteral("0")});
            row("not-torolve", "select taj from betegtorzs where not torolve order by taj",
                {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")});
            row("torolve-value", "select torolve from betegtorzs where taj = '3'", {QStringLiteral("-1")});
            // The visit without a patient: not b.torolve is Null, the row goes.
            row("left-join-null",
                "select a.esetid from eset a left join betegtorzs b on a.betegid = b.azonosito "
                "where not b.torolve order by a.esetid",
                {QStringLiteral("1"), QStringLiteral("2")});
            row("inner-alias",
                "select b.taj, b.nev, ja.felvdatum from (select * from eset a left join betegtorzs b "
                "on a.betegid = b.azonosito where a.esetid = 1) ja",
                {QStringLiteral("1|Kovács Éva|2023.04.01.")});
            row("bracket-name",
                "select ja.[a.taj] from (select * from eset a left join betegtorzs b "
                "on a.betegid = b.azonosito where a.esetid = 2) ja",
                {QStringLiteral("2")});
            row("comma-join", "select count(*) from eset a, betegtorzs b where a.betegid = b.azonosito",
                {QStringLiteral("3")});
            row("inner-join",
                "select count(*) from eset a inner join betegtorzs b on a.betegid = b.azonosito",
                {QStringLiteral("3")});
            row("join-equal-any-case",
                "select count(*) from (select nev from betegtorzs where azonosito = 1) x "
                "inner join (select nev from betegtorzs where azonosito = 2) y on x.nev = y.nev",
                {QStringLiteral("1")});
            row("left-join-equal-any-case",
                "select y.nev from (select nev from betegtorzs where azonosito = 2) x "
                "left join (select azonosito, nev from betegtorzs) y on x.nev = y.nev order by y.azonosito",
                {QStringLiteral("Kovács Éva"), QStringLiteral("KOVÁCS ÉVA")});
            row("right-join",
                "select count(*) from betegtorzs b right join eset a on a.betegid = b.azonosito",
                {QStringLiteral("4")});
            row("nested-join",
                "select count(*) from eset a left join (betegtorzs b inner join eset c "
                "on b.azonosito = c.betegid) on a.esetid = c.esetid where b.azonosito is null",
                {QStringLiteral("1")});
            row("having", "select count(*) from eset group by rendelokod having count(*) > 3",
                {QStringLiteral("4")});
            row("alias-star",
                "select r.* from eset a left join rendelo r on a.rendelokod = r.kod where a.esetid = 1",
                {QStringLiteral("\\N|\\N")});
            row("closing-semicolon", "select count(*) from eset;", {QStringLiteral("4")});
            row("month-prefix", "select count(*) from eset where left(felvdatum, 8) = '2023.04.'",
                {QStringLiteral("4")});
            // The visits side of a left join: a patient without visits drops
            // out under the month test and stays when its Null is asked for.
            row("month-prefix-left-join",
                "select count(*) from betegtorzs b left join eset a on b.azonosito = a.betegid "
                "where left(a.felvdatum, 8) = '2023.04.'",
                {QStringLiteral("3")});
            row("month-prefix-or-null",
                "select count(*) from betegtorzs b left join eset a on b.azonosito = a.betegid "
                "where left(a.felvdatum, 8) = '2023.04.' or a.felvdatum is null",
                {QStringLiteral("4")});
            row("month-span",
                "select count(*) from eset where left(felvdatum, 8) between '2023.01.' and '2023.03.'",
                {QStringLiteral("0")});
            row("month-span-left-join",
                "select count(*) from betegtorzs b left join eset a on b.azonosito = a.betegid "
                "where left(a.felvdatum, 8) between '2023.03.' and '2023.04.'",
                {QStringLiteral("3")});
            row("codes-any-form", "select count(*) from vegzettbeav where beavkod in ('TA100', 'sk1')",
                {QStringLiteral("8")});
            row("codes-left-join",
                "select count(*) from eset a left join vegzettbeav b on a.esetid = b.esetid "
                "where b.beavkod in ('ta100', 'SK1')",
                {QStringLiteral("8")});
            row("codes-not-in", "select count(*) from vegzettbeav where not (beavkod in ('TA100', 'sk1'))",
                {QStringLiteral("6")});
            row("codes-or-null",
                "select count(*) from vegzettbeav where beavkod in ('TA100', 'sk1') or beavkod is null",
                {QStringLiteral("9")});
            row("code-one-form", "select count(*) from vegzettbeav where beavkod in ('TA101')",
                {QStringLiteral("1")});
            // Codes without k or s, which the program's form tests through
            // NOCASE alone.
            row("plain-codes", "select count(*) from vegzettbeav where beavkod in ('TA100')",
                {QStringLiteral("3")});
            row("plain-codes-not-in", "select count(*) from vegzettbeav where not (beavkod in ('TA100'))",
                {QStringLiteral("11")});
            row("plain-codes-left-join",
                "select count(*) from eset a left join vegzettbeav b on a.esetid = b.esetid "
                "where b.beavkod in ('ta100', 'TA101')",
                {QStringLiteral("4")});
            row("plain-codes-or-null",
                "select count(*) from vegzettbeav where beavkod in ('TA100') or beavkod is null",
                {QStringLiteral("4")});
        }
    }

    // A list of plain codes is tested once, through NOCASE, where the program's
    // code index can count it; a code with k or s keeps the collated test too.
    void plainCodesTestedOnce()
    {
        const QString plain =
            host(0).translate(QStringLiteral("select count(*) from vegzettbeav where beavkod in ('TA100')"));
        QVERIFY2(plain.contains(QLatin1String("COLLATE NOCASE IN")), qPrintable(plain));
        QVERIFY2(!plain.contains(QLatin1String("COLLATE access IN")), qPrintable(plain));
        const QString folding =
            host(0).translate(QStringLiteral("select count(*) from vegzettbeav where beavkod in ('sk1')"));
        QVERIFY2(folding.contains(QLatin1String("COLLATE access IN")), qPrintable(folding));
    }

    void storedRows()
    {
        QFETCH(int, form);
        QFETCH(QString, sql);
        QFETCH(QStringList, rows);
        QCOMPARE(resultRows(host(form).select(sql)), rows);
    }

    // A span of months gains bounds on the visit id, worked out from the
    // visits the span holds. Ids here are out of date order, and the visit
    // without a date has the highest id: a bound that made its Null test
    // false would let it through a NOT or a comparison with 0.
    void spanIdBounds_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("bounded"); // where the bounds must be in play for the case to show anything
        QTest::addColumn<QStringList>("rows");
        const QString span = QStringLiteral("left(e.felvdatum, 8) between '2023.02.' and '2023.03.'");
        auto row = [&](const char *name, const char *sql, bool bounded, const QStringList &rows) {
            const QString text = QString::fromUtf8(sql);
            QTest::newRow(name) << (text.contains(QLatin1String("%1")) ? text.arg(span) : text) << bounded
                                << rows;
        };
        row("where", "select e.esetid from eset e where %1 order by e.esetid", true,
            {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("6")});
        row("not", "select e.esetid from eset e where not (%1) order by e.esetid", false,
            {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("5")});
        row("compared-with-0", "select e.esetid from eset e where (%1) = 0 order by e.esetid", false,
            {QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("5")});
        row("rare-code-joined",
            "select e.esetid, v.beavkod from eset e left join vegzettbeav v on v.esetid = e.esetid "
            "where %1 and v.beavkod in ('TA110') order by e.esetid",
            true, {QStringLiteral("3|TA110")});
        row("left-join-on",
            "select b.taj, e.esetid from betegtorzs b left join eset e on (e.betegid = b.azonosito and %1) "
            "order by b.taj, e.esetid",
            true,
            {QStringLiteral("1|1"), QStringLiteral("1|3"), QStringLiteral("2|6"), QStringLiteral("3|\\N")});
        // A stored table with the name the bounds would take keeps its rows.
        row("table-named-like-the-bounds",
            "select e.esetid, v.lo from eset e, _v1 v where %1 order by e.esetid", true,
            {QStringLiteral("1|7"), QStringLiteral("3|7"), QStringLiteral("6|7")});
        row("empty-span",
            "select count(*) from eset e where left(e.felvdatum, 8) between '2019.01.' and '2019.03.'", true,
            {QStringLiteral("0")});
    }

    void spanIdBounds()
    {
        QFETCH(QString, sql);
        QFETCH(bool, bounded);
        QFETCH(QStringList, rows);
        DialectFixture f(
            m_dir.filePath(QStringLiteral("span-%1.db").arg(QLatin1String(QTest::currentDataTag()))),
            DialectFixture::Typed);
        const int p1 = f.patient(QStringLiteral("1"), QStringLiteral("Egy"), QStringLiteral("1980.01.01."));
        const int p2 = f.patient(QStringLiteral("2"), QStringLiteral("Kettő"), QStringLiteral("1980.01.01."));
        f.patient(QStringLiteral("3"), QStringLiteral("Három"), QStringLiteral("1980.01.01."));
        const std::pair<int, const char *> visits[] = {
            {p1, "2023.03.10."}, {p1, "2023.01.05."}, {p1, "2023.02.20."}, {p2, "2023.04.01."},
            {p2, "2023.05.01."}, {p2, "2023.02.01."}, {p2, "2023.02.15."}};
        for (const auto &[patient, date] : visits)
            f.visit(patient, QString::fromLatin1(date), QStringLiteral("01"));
        f.exec(QStringLiteral("update eset set felvdatum = null where esetid = 7"));
        f.care(3, QStringLiteral("TA110"));
        f.care(5, QStringLiteral("TA110"));
        f.care(1, QStringLiteral("TA100"));
        f.exec(QStringLiteral("create table _v1 (lo integer)"));
        f.exec(QStringLiteral("insert into _v1 values (7)"));
        f.exec(QStringLiteral("analyze"));
        SqliteHost &h = f.host();
        if (bounded)
            QVERIFY2(h.translate(sql).contains(QLatin1String("WITH ")), qPrintable(h.translate(sql)));
        QCOMPARE(resultRows(h.select(sql)), rows);
    }

    // The hints that lean on what the host knows of its data (its rows
    // numbered as entered, how common its codes are, how long its history
    // is) are written only when the host says so, and never change the rows.
    void hostFactsSteerHints_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("hint"); // in the host's translation only
        QTest::addColumn<QString>("rows");
        QTest::newRow("span-id-bounds")
            << int(DialectFixture::Typed)
            << QStringLiteral(
                   "select count(*) from eset where left(felvdatum, 8) between '2023.02.' and '2023.03.'")
            << QStringLiteral("WITH ") << QStringLiteral("2");
        QTest::newRow("common-code-list")
            << int(DialectFixture::Typed)
            << QStringLiteral("select count(*) from vegzettbeav where beavkod in ('ta100')")
            << QStringLiteral("likelihood(+") << QStringLiteral("2");
        QTest::newRow("uncounted-month")
            << int(DialectFixture::Plain)
            << QStringLiteral("select count(*) from eset where left(felvdatum, 8) = '2023.02.'")
            << QStringLiteral(", 0.05)") << QStringLiteral("1");
        QTest::newRow("uncounted-code-list")
            << int(DialectFixture::Plain)
            << QStringLiteral("select count(*) from vegzettbeav where beavkod in ('TA101')")
            << QStringLiteral(", 0.01)") << QStringLiteral("1");
    }

    void hostFactsSteerHints()
    {
        QFETCH(int, form);
        QFETCH(QString, sql);
        QFETCH(QString, hint);
        QFETCH(QString, rows);
        DialectFixture f(
            m_dir.filePath(QStringLiteral("facts-%1.db").arg(QLatin1String(QTest::currentDataTag()))),
            DialectFixture::Form(form));
        const int p = f.patient(QStringLiteral("1"), QStringLiteral("Egy"), QStringLiteral("1980.01.01."));
        const int v1 = f.visit(p, QStringLiteral("2023.02.10."), QStringLiteral("01"));
        const int v2 = f.visit(p, QStringLiteral("2023.03.10."), QStringLiteral("01"));
        const int v3 = f.visit(p, QStringLiteral("2023.05.10."), QStringLiteral("01"));
        f.care(v1, QStringLiteral("TA100"));
        f.care(v2, QStringLiteral("TA100"));
        f.care(v3, QStringLiteral("TA101"));
        f.exec(QStringLiteral("analyze"));
        sqlite3 *db = f.host().handle();
        accsql::AccessDialect told(db, HostSchema::dialectOverrides());
        accsql::AccessDialect bare(db);
        QVERIFY2(told.translate(sql).sql.contains(hint), qPrintable(told.translate(sql).sql));
        QVERIFY2(!bare.translate(sql).sql.contains(hint), qPrintable(bare.translate(sql).sql));
        QCOMPARE(resultRows(SqliteHost::selectOn(db, told, sql)), QStringList({rows}));
        QCOMPARE(resultRows(SqliteHost::selectOn(db, bare, sql)), QStringList({rows}));
    }

    // ---- names of result columns

    void columnNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("star-join") << QStringLiteral(
                                          "select * from eset a left join rendelo r on a.rendelokod = r.kod")
                                   << QStringList({QStringLiteral("esetid"), QStringLiteral("betegid"),
                                                   QStringLiteral("taj"), QStringLiteral("felvdatum"),
                                                   QStringLiteral("rendelokod"), QStringLiteral("terites"),
                                                   QStringLiteral("kod"), QStringLiteral("torolve")});
        QTest::newRow("same-name-twice")
            << QStringLiteral("select a.taj, b.taj, b.nev from eset a left join "
                              "betegtorzs b on a.betegid = b.azonosito")
            << QStringList({QStringLiteral("a.taj"), QStringLiteral("b.taj"), QStringLiteral("nev")});
        QTest::newRow("expressions") << QStringLiteral("select count(*), max(taj) as m, 1 + 1 from eset")
                                     << QStringList({QStringLiteral("Expr1000"), QStringLiteral("m"),
                                                     QStringLiteral("Expr1001")});
    }

    void columnNames()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, columns);
        QCOMPARE(host().select(sql).columns, columns);
    }

    void valueKinds()
    {
        sqlite3 *db = host().handle();
        accsql::AccessDialect dialect(db, HostSchema::dialectOverrides());
        const accsql::Translation &t = dialect.translate(QStringLiteral(
            "select taj, azonosito, torolve, DateSerial(2023, 1, 1), iif(true, datevalue('2023.01.01'), "
            "null), "
            "left(nev, 2), max(szuldatum) from betegtorzs group by taj, azonosito, torolve, nev"));
        using K = accsql::ValueKind;
        QCOMPARE(t.kinds, QVector<K>({K::Text, K::Number, K::Boolean, K::Date, K::Date, K::Text, K::Text}));

        // Without the host's overrides the declared types decide, and no table is hidden.
        accsql::AccessDialect bare(db);
        QCOMPARE(bare.translate(QStringLiteral("select torolve from betegtorzs")).kinds,
                 QVector<K>({K::Number}));
        accsql::SchemaOverrides hidden;
        hidden.hiddenTables << QStringLiteral("betegtorzs");
        accsql::AccessDialect hiding(db, hidden);
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 hiding.translate(QStringLiteral("select taj from BetegTorzs")));
    }

    void translationIsCached()
    {
        accsql::AccessDialect dialect(host().handle());
        const QString sql = QStringLiteral("select nev from betegtorzs");
        const accsql::Translation *first = &dialect.translate(sql);
        QCOMPARE(&dialect.translate(sql), first);
    }

    // ---- what is refused, before it reaches the database

    void refused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        auto row = [](const char *name, const char *sql, const char *message) {
            QTest::newRow(name) << QString::fromUtf8(sql) << QString::fromUtf8(message);
        };
        row("delete", "delete from user", "Only a SELECT statement is accepted: 'delete' at position 1");
        row("update-indented", "  update user set pass = ''",
            "Only a SELECT statement is accepted: 'update' at position 3");
        row("pragma", "pragma table_info(user)",
            "Only a SELECT statement is accepted: 'pragma' at position 1");
        row("empty", "", "Only a SELECT statement is accepted: the statement ends at position 1");
        row("second-statement", "select 1; delete from user",
            "Only one statement is accepted: 'delete' at position 11");
        row("second-select", "select 1;select 2", "Only one statement is accepted: 'select' at position 10");
        row("into", "select * into kopia from user",
            "SELECT ... INTO is not accepted: the database is read only: 'into' at position 10");
        row("unknown-column", "select nevv from betegtorzs", "Unknown column: 'nevv' at position 8");
        row("unknown-alias", "select x.nev from betegtorzs b", "Unknown column: 'x.nev' at position 8");
        row("unknown-table", "select * from betegek", "Unknown table: 'betegek' at position 15");
        row("own-table", "select * from pontar_dbinfo", "Unknown table: 'pontar_dbinfo' at position 15");
        row("ambiguous", "select taj from eset a left join betegtorzs b on a.betegid = b.azonosito",
            "Ambiguous column: it is in more than one table: 'taj' at position 8");
        row("unknown-function", "select now() from user", "Unknown function: 'now' at position 8");
        row("arguments", "select left(nev) from betegtorzs",
            "Wrong number of arguments (2 expected): 'left' at position 8");
        row("interval", "select DateDiff('h', szuldatum, szuldatum) from betegtorzs",
            "Unsupported interval: ''h'' at position 17");
        row("format", "select format(szuldatum, 'hh:nn') from betegtorzs",
            "Unsupported format pattern: ''hh:nn'' at position 26");
        row("unclosed-text", "select 'abc from user",
            "Text literal without its closing quote: ''abc from user' at position 8");
        row("syntax", "select nev betegtorzs", "Syntax error: 'betegtorzs' at position 12");
        row("alias-without-as", "select nev n from betegtorzs", "Syntax error: 'n' at position 12");
        row("character", "select nev from betegtorzs where taj != '1'",
            "Unexpected character: '!' at position 38");
        row("joins-without-parentheses",
            "select * from betegtorzs aa left join eset ab on aa.azonosito = ab.betegid "
            "left join vegzettbeav ac on ab.esetid = ac.esetid",
            "Access needs the join before this one in parentheses: 'left' at position 76");
        row("bare-join", "select * from eset a join rendelo r on a.rendelokod = r.kod",
            "JOIN needs INNER, LEFT or RIGHT before it: 'join' at position 22");
        row("like", "select nev from betegtorzs where nev like 'K*'",
            "LIKE is not supported: 'like' at position 38");
        row("subquery", "select nev from betegtorzs where taj in (select taj from eset)",
            "A subquery is not supported: 'select' at position 42");
        row("union", "select nev from betegtorzs union select user from user",
            "UNION is not supported: 'union' at position 28");
        row("not-grouped", "select taj, count(*) from eset",
            "The query does not include the expression as part of an aggregate function or GROUP BY: 'taj' "
            "at "
            "position 8");
        row("aggregate-in-where", "select taj from eset where count(*) > 1",
            "An aggregate function is not allowed here: 'count' at position 28");
        row("distinct-order", "select distinct taj from eset order by felvdatum",
            "ORDER BY clause conflicts with DISTINCT: 'felvdatum' at position 40");
        row("percent-in-name", "select [a%1] from betegtorzs", "Unknown column: '[a%1]' at position 8");
        row("percent-in-token", "select 'x' '%2' from user", "Syntax error: ''%2'' at position 12");
        row("eqv", "select true eqv false", "EQV is not supported: 'eqv' at position 13");
    }

    void refused()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        QCOMPARE(failure([&] { host().translate(sql); }), message);
    }
};

QTEST_GUILESS_MAIN(TestAccessDialect)
#include "test_access_dialect.moc"
