// Rows held for the Access snapshot: the order they are loaded in (SQLite's
// order of values, text without regard to ASCII case where asked) and the
// insert that puts them in at the rowids the batch gives.

#include "data/host/SnapshotRows.h"

#include <QScopeGuard>
#include <QtTest>
#include <cstring>
#include <limits>
#include <sqlite3.h>
#include <variant>

namespace {

using Cell = std::variant<std::monostate, qint64, double, QByteArray>;

void fill(SnapshotRows &rows, const QList<QList<Cell>> &cells)
{
    for (const QList<Cell> &row : cells) {
        rows.addRow();
        for (int c = 0; c < row.size(); ++c) {
            const Cell &v = row[c];
            if (const auto *i = std::get_if<qint64>(&v)) {
                rows.setInteger(c, *i);
            } else if (const auto *d = std::get_if<double>(&v)) {
                rows.setReal(c, *d);
            } else if (const auto *t = std::get_if<QByteArray>(&v)) {
                char *out = rows.textBuffer(size_t(t->size()));
                std::memcpy(out, t->constData(), size_t(t->size()));
                rows.commitText(c, size_t(t->size()));
            }
        }
    }
}

} // namespace

using Rows = QList<QList<Cell>>;
Q_DECLARE_METATYPE(Rows)

class TestSnapshotRows : public QObject
{
    Q_OBJECT

private slots:
    void sortedAsSqliteOrders_data()
    {
        QTest::addColumn<Rows>("rows");
        QTest::addColumn<QList<quint32>>("expected");
        const Cell null;
        auto t = [](const char *s) { return Cell(QByteArray(s)); };
        auto i = [](qint64 v) { return Cell(v); };
        // (code without regard to case, visit, tooth), as the code index orders.
        QTest::newRow("codes, visits, teeth")
            << Rows{{t("ta100"), i(5), t("11")},  {t("TB131"), i(2), t("21")}, {t("TA100"), i(3), null},
                    {null, i(9), t("x")},         {t("ta100"), i(3), t("12")}, {t("Ta100"), i(3), t("")},
                    {t("ta100"), i(-4), t("11")}, {t("ta10"), null, t("11")}}
            << QList<quint32>{3, 7, 6, 2, 5, 4, 0, 1};
        // Codes too long to be read as numbers, visits too far apart to be
        // counted out: the same order by the slower way.
        QTest::newRow("long codes, far visits")
            << Rows{{t("ta100-long"), i(std::numeric_limits<qint64>::max()), t("11")},
                    {t("TB131-long"), i(2), t("21")},
                    {t("TA100-LONG"), i(3), null},
                    {null, i(9), t("x")},
                    {t("ta100-long"), i(3), t("12")},
                    {t("Ta100-long"), i(3), t("")},
                    {t("ta100-long"), i(std::numeric_limits<qint64>::min()), t("11")},
                    {t("ta100-lon"), null, t("11")}}
            << QList<quint32>{3, 7, 6, 2, 5, 4, 0, 1};
        // Numbers of both kinds compare by value and come before text; a real
        // that is not a number is Null, as SQLite stores it.
        QTest::newRow("whole and real numbers, then text")
            << Rows{{t("3")},
                    {Cell(2.5)},
                    {i(3)},
                    {null},
                    {i(2)},
                    {Cell(-0.5)},
                    {Cell(std::numeric_limits<double>::quiet_NaN())}}
            << QList<quint32>{3, 6, 5, 4, 1, 2, 0};
        // Bytes beyond ASCII keep their order; only A-Z fold.
        QTest::newRow("accented letters")
            << Rows{{t("\xc3\x89va")}, {t("eva")}, {t("Zoe")}, {t("\xc3\xa9va")}}
            << QList<quint32>{1, 2, 0, 3};
    }

    void sortedAsSqliteOrders()
    {
        QFETCH(Rows, rows);
        QFETCH(QList<quint32>, expected);
        const int columns = int(rows.first().size());
        SnapshotRows batch(columns);
        fill(batch, rows);
        std::vector<SnapshotRows::OrderColumn> order;
        for (int c = 0; c < columns; ++c)
            order.push_back({c, c == 0});
        batch.sortBy(order);
        const QList<quint32> got(batch.order().begin(), batch.order().end());
        QCOMPARE(got, expected);
    }

    // Values go in with their kinds, at the rowids given; a key met twice is
    // SQLite's constraint error, not a row lost.
    void insertsAtTheGivenRowids()
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        const auto closeDb = qScopeGuard([db] { sqlite3_close(db); });
        QCOMPARE(sqlite3_exec(db,
                              "create table keyed (id integer primary key, v); create table plain (a, b);",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        {
            SnapshotInsert plain(db, QStringLiteral("plain"), {QStringLiteral("a"), QStringLiteral("b")}, -1);
            SnapshotRows rows(2);
            fill(rows, {{Cell(qint64(-1)), Cell(QByteArray("é"))}, {Cell(1.5), Cell()}});
            rows.setRowid(0, 1);
            rows.setRowid(1, 2);
            QCOMPARE(plain.insert(rows), SQLITE_DONE);
            // Rowids the table would not give are refused.
            rows.setRowid(1, 9);
            QVERIFY(plain.insert(rows) != SQLITE_DONE);
        }
        sqlite3_stmt *st = nullptr;
        QCOMPARE(sqlite3_prepare_v2(db, "select rowid, typeof(a), a, typeof(b), b from plain order by rowid",
                                    -1, &st, nullptr),
                 SQLITE_OK);
        QStringList got;
        while (sqlite3_step(st) == SQLITE_ROW)
            got << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(sqlite3_column_int64(st, 0))
                       .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 1))),
                            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))),
                            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))),
                            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 4))));
        sqlite3_finalize(st);
        QCOMPARE(got.mid(0, 2),
                 (QStringList{QStringLiteral("1 integer -1 text é"), QStringLiteral("2 real 1.5 null ")}));

        SnapshotInsert keyed(db, QStringLiteral("keyed"), {QStringLiteral("id"), QStringLiteral("v")}, 0);
        SnapshotRows rows(2);
        fill(rows, {{Cell(qint64(7)), Cell(QByteArray("a"))}, {Cell(qint64(7)), Cell(QByteArray("b"))}});
        rows.setRowid(0, 7);
        rows.setRowid(1, 7);
        QCOMPARE(keyed.insert(rows) & 0xff, SQLITE_CONSTRAINT);
    }
};

QTEST_GUILESS_MAIN(TestSnapshotRows)
#include "test_snapshot_rows.moc"
