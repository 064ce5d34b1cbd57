// Values of the column types none of the files Access wrote here holds, and
// the edges of Access's date: written byte by byte as Jet stores them.

#include "data/host/JetValues.h"

#include <QtTest>
#include <cstring>

namespace {

QByteArray le(quint64 v, int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char(i < 8 ? v >> (8 * i) : 0)); // a shift of 64 is undefined
    return b;
}

QByteArray dateBytes(double days)
{
    QByteArray b(8, '\0');
    std::memcpy(b.data(), &days, 8);
    return b;
}

} // namespace

class TestJetValues : public QObject
{
    Q_OBJECT

private slots:
    void valuesAsText_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("large number")
            << int(jet::BigInt) << 0 << le(quint64(-1234567890123LL), 8) << "-1234567890123";
        QTest::newRow("large number, largest")
            << int(jet::BigInt) << 0 << le(0x7fffffffffffffffULL, 8) << "9223372036854775807";
        // ASCII digits: days since 0001-01-01 (693,593 of them to 1899-12-30), ':', seconds of
        // the day, 7 digits of a second.
        QTest::newRow("extended date")
            << int(jet::ExtDateTime) << 0 << QByteArray("0000000000000693595:0000000432004999999\0\0\0", 42)
            << "1900-01-01 12:00:00";
        QTest::newRow("extended date, half a second up")
            << int(jet::ExtDateTime) << 0 << QByteArray("0000000000000000000:0000000863995000000\0\0\0", 42)
            << "0001-01-02 00:00:00";
        QTest::newRow("extended date, Access's last")
            << int(jet::ExtDateTime) << 0 << QByteArray("0000000000003652058:0000000863990000000\0\0\0", 42)
            << "9999-12-31 23:59:59";
        // Before 1899-12-30 the fraction is still the time of day, forward.
        QTest::newRow("date before 1899")
            << int(jet::DateTime) << 0 << dateBytes(-1.25) << "1899-12-29 06:00:00";
        QTest::newRow("date, last half second rounds to the next day")
            << int(jet::DateTime) << 0 << dateBytes(45000 + 86399.6 / 86400) << "2023-03-16 00:00:00";
        QTest::newRow("date, Access's first")
            << int(jet::DateTime) << 0 << dateBytes(-657434) << "0100-01-01 00:00:00";
        QTest::newRow("currency, negative") << int(jet::Money) << 0 << le(quint64(-123400), 8) << "-12.3400";
        QTest::newRow("currency, smallest")
            << int(jet::Money) << 0 << le(0x8000000000000000ULL, 8) << "-922337203685477.5808";
        // A sign byte, then 32-bit words, each little-endian, the most significant first.
        QTest::newRow("decimal below one")
            << int(jet::Numeric) << 4 << QByteArray("\x80", 1) + le(0, 12) + le(5, 4) << "-0.0005";
        QTest::newRow("decimal of 28 digits")
            << int(jet::Numeric) << 0
            << QByteArray("\x00", 1) + le(0, 4) + le(0x204fce5e, 4) + le(0x3e250261, 4) + le(0x0fffffff, 4)
            << "9999999999999999999999999999";
        QTest::newRow("single, shortest") << int(jet::Float) << 0 << le(0x3dcccccd, 4) << "0.1";
        QTest::newRow("double, large") << int(jet::Double) << 0 << le(0x4415af1d78b58c40ULL, 8) << "1e+20";
        QTest::newRow("GUID") << int(jet::Guid) << 0
                              << QByteArray::fromHex("33221100554477668899aabbccddeeff")
                              << "{00112233-4455-6677-8899-AABBCCDDEEFF}";
        QTest::newRow("text with a tab, a line and a backslash") << int(jet::Text) << 0
                                                                 << QByteArray("\xff\xfe"
                                                                               "a\tb\nc\\d\re",
                                                                               11)
                                                                 << "a\\tb\\nc\\\\d\\re";
        // A Memo kept in the row: its length with the in-row flag, 8 bytes, the text.
        QTest::newRow("memo in the row") << int(jet::Memo) << 0
                                         << le(0x80000000u | 5, 4) + le(0, 8) +
                                                QByteArray("\xff\xfe"
                                                           "Fog",
                                                           5) +
                                                "!"
                                         << "Fog";
        QTest::newRow("memo longer than its row")
            << int(jet::Memo) << 0 << le(0x80000000u | 40, 4) + le(0, 8) + QByteArray("abcd")
            << "damaged: a long value of table t is cut short";
        QTest::newRow("extended date that is no number")
            << int(jet::ExtDateTime) << 0 << QByteArray("00000000000006935x5:0000000432004999999\0\0\0", 42)
            << "damaged: a value of t.c is not a date";
        QTest::newRow("text cut inside a character")
            << int(jet::Text) << 0 << QByteArray("A\0B", 3) << "A\xEF\xBF\xBD";
        // Compressed: a 00 switches between single bytes and two-byte units
        // where a character would begin; one that is a unit's high half is the unit's.
        QTest::newRow("compressed text switching to two-byte units and back")
            << int(jet::Text) << 0 << QByteArray("\xff\xfeNu\x00\x50\x01s\x00\x3d\xd8\x01\xde\x00lla", 17)
            << QStringLiteral("NuŐs\U0001F601lla");
        QTest::newRow("compressed text cut inside a two-byte unit") << int(jet::Text) << 0
                                                                    << QByteArray("\xff\xfe"
                                                                                  "A\x00\x50\x01\x50",
                                                                                  7)
                                                                    << QStringLiteral("AŐ\uFFFD");
    }

    void valuesAsText()
    {
        QFETCH(int, type);
        QFETCH(int, scale);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        jet::TableDef table;
        table.name = QStringLiteral("t");
        jet::Column column;
        column.name = QStringLiteral("c");
        column.type = type;
        column.scale = scale;
        const jet::Field field{reinterpret_cast<const unsigned char *>(bytes.constData()), int(bytes.size()),
                               false};
        jet::MemoryPages none(nullptr, 0);
        QString got;
        try {
            got = QString::fromStdString(jet::valueText(none, table, column, field));
        } catch (const jet::Damaged &e) {
            got = QStringLiteral("damaged: ") + e.why;
        }
        QCOMPARE(got, text);
    }
};

QTEST_MAIN(TestJetValues)
#include "test_jet_values.moc"
