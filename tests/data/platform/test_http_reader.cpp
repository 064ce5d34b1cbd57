/*
 * Feeds prepared HTTP replies to Http::ReplyReader and compares the state, status, body and
 * over-limit flag it ends with. Each row runs through a fresh reader three times: whole, one byte
 * at a time and in pieces of seven. All three runs must give the same result, so an answer can't
 * depend on where the network splits the bytes. finish() stands for the server closing and is
 * called only for rows that say so, after the last byte.
 */
#include "data/platform/Http.h"

#include <QtTest>

// The update check's reply on the wire, read by the bounded reader: whole, and
// again a byte at a time, as a slow or hostile server would hand it over.
class TestHttpReader : public QObject
{
    Q_OBJECT

private slots:
    void replies_data()
    {
        QTest::addColumn<QByteArray>("wire");
        QTest::addColumn<bool>("closed");   // the server closes after the bytes
        QTest::addColumn<QString>("state"); // done, failed, reading
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("tooLong");
        const QByteArray ok("HTTP/1.1 200 OK\r\n");
        // Ends with the blank line that closes the head, so the rows append their first chunk size
        // directly.
        const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
        // The limit in these rows is 16 bytes.
        QTest::newRow("length") << ok + "Content-Length: 5\r\n\r\nhello" << false << "done" << 200
                                << QByteArray("hello") << false;
        QTest::newRow("length, bytes after it ignored")
            << ok + "Content-Length: 2\r\n\r\nhello" << false << "done" << 200 << QByteArray("he") << false;
        QTest::newRow("length at the limit") << ok + "Content-Length: 16\r\n\r\n" + QByteArray(16, 'x')
                                             << false << "done" << 200 << QByteArray(16, 'x') << false;
        // 17 is one over the limit of 16, and the row sends no body byte: the announced length
        // alone must end the reading.
        QTest::newRow("length over the limit fails before the body")
            << ok + "Content-Length: 17\r\n\r\n"
            << false << "failed" << 200 << QByteArray() << true;
        // The number is above 18446744073709551615, the largest 64-bit value, so it counts as a
        // malformed length and tooLong stays false.
        QTest::newRow("huge length") << ok + "Content-Length: 99999999999999999999\r\n\r\n"
                                     << false << "failed" << 200 << QByteArray() << false;
        // Five of nine bytes came before the close. The body is then empty, not the partial
        // "hello".
        QTest::newRow("length, closed early")
            << ok + "Content-Length: 9\r\n\r\nhello" << true << "failed" << 200 << QByteArray() << false;
        // With neither a length nor chunks the body ends where the connection does, so only
        // finish() can turn this into "done". The head also uses bare LF line ends.
        QTest::newRow("to the close") << QByteArray("HTTP/1.0 200 OK\n\nhello") << true << "done" << 200
                                      << QByteArray("hello") << false;
        // The server has not closed here; the seventeenth byte is enough to fail.
        QTest::newRow("to the close, over the limit")
            << ok + "\r\n" + QByteArray(17, 'x') << false << "failed" << 200 << QByteArray() << true;
        // What follows the ";" on a size line is skipped. The second chunk's 6 counts the leading
        // space of " world", giving 5 + 6 = 11 bytes in all.
        QTest::newRow("chunks") << chunked + "5\r\nhello\r\n6;name=v\r\n world\r\n0\r\n\r\n"
                                << false << "done" << 200 << QByteArray("hello world") << false;
        QTest::newRow("chunks with a trailer") << chunked + "2\r\nhi\r\n0\r\nX-Check: 1\r\n\r\n"
                                               << false << "done" << 200 << QByteArray("hi") << false;
        QTest::newRow("chunks with bare LF") << chunked + "2\nhi\n0\n\n"
                                             << false << "done" << 200 << QByteArray("hi") << false;
        // Each chunk is one byte, so the limit has to be held against the running total: the
        // seventeenth chunk breaks it.
        QTest::newRow("many small chunks over the limit") << chunked + QByteArray("1\r\nx\r\n").repeated(17)
                                                          << false << "failed" << 200 << QByteArray() << true;
        // ffffffff announces 4294967295 bytes. The size line is refused at once, without waiting
        // for the data.
        QTest::newRow("one chunk announced over the limit")
            << chunked + "ffffffff\r\nxx" << false << "failed" << 200 << QByteArray() << true;
        // Sixteen hex digits fill 64 bits and this has more. A size that wrapped round could look
        // small and pass the limit.
        QTest::newRow("chunk size past 64 bits") << chunked + "fffffffffffffffffffff\r\n"
                                                 << false << "failed" << 200 << QByteArray() << false;
        QTest::newRow("chunk size not hex") << chunked + "1g\r\nx\r\n"
                                            << false << "failed" << 200 << QByteArray() << false;
        QTest::newRow("chunk size negative") << chunked + "-1\r\nx\r\n"
                                             << false << "failed" << 200 << QByteArray() << false;
        // The size line must have a bound of its own, or a server that never ends it would keep
        // the reader collecting.
        QTest::newRow("size line without end")
            << chunked + "1" + QByteArray(2000, '0') << false << "failed" << 200 << QByteArray() << false;
        // After the two bytes "hi" a line break is due, and the X in its place fails the reply.
        QTest::newRow("chunk without its line break") << chunked + "2\r\nhiX\r\n0\r\n\r\n"
                                                      << false << "failed" << 200 << QByteArray() << false;
        // 4000 lines of 6 bytes make 24000 bytes with no closing blank line, so the trailer needs
        // a bound too.
        QTest::newRow("endless trailer") << chunked + "0\r\n" + QByteArray("X: y\r\n").repeated(4000) << false
                                         << "failed" << 200 << QByteArray() << false;
        QTest::newRow("chunks, closed early")
            << chunked + "5\r\nhel" << true << "failed" << 200 << QByteArray() << false;
        // The one row that ends while still reading: the three bytes received so far can already
        // be seen in the body.
        QTest::newRow("chunks still coming")
            << chunked + "5\r\nhel" << false << "reading" << 200 << QByteArray("hel") << false;
        QTest::newRow("another transfer coding")
            << ok + "Transfer-Encoding: gzip\r\n\r\nxx" << false << "failed" << 200 << QByteArray() << false;
        // No head was completed, so there is no status to expect; replies() skips the status check
        // for a failed row with 0.
        QTest::newRow("head without end")
            << ok + "X: " + QByteArray(20000, 'y') << false << "failed" << 0 << QByteArray() << false;
        QTest::newRow("not HTTP") << QByteArray("<html>\r\n\r\n") << false << "failed" << 0 << QByteArray()
                                  << false;
        // The interim 100 reply is passed over, and the status reported is that of the second
        // head.
        QTest::newRow("continue first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") + ok + "Content-Length: 2\r\n\r\nhi" << false
            << "done" << 200 << QByteArray("hi") << false;
        QTest::newRow("redirect without a body")
            << QByteArray("HTTP/1.1 302 Found\r\nLocation: /v2\r\nContent-Length: 0\r\n\r\n") << false
            << "done" << 302 << QByteArray() << false;
        // A 204 has no body by definition, so the blank line completes it without a length or a
        // close.
        QTest::newRow("no content") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << false << "done" << 204
                                    << QByteArray() << false;
        QTest::newRow("closed before any reply")
            << QByteArray() << true << "failed" << 0 << QByteArray() << false;
    }
    void replies()
    {
        QFETCH(QByteArray, wire);
        QFETCH(bool, closed);
        QFETCH(QString, state);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, tooLong);
        const auto stateName = [](Http::ReplyReader::State s) {
            switch (s) {
            case Http::ReplyReader::State::Done:
                return QStringLiteral("done");
            case Http::ReplyReader::State::Failed:
                return QStringLiteral("failed");
            default:
                return QStringLiteral("reading");
            }
        };
        // One more than the size keeps the step above zero even for the empty row; std::min cuts
        // the last piece to what is left.
        for (const qsizetype piece : {wire.size() + 1, qsizetype(1), qsizetype(7)}) {
            Http::ReplyReader reader(16);
            // Feeding goes on after the reader has reached its end. In "length, bytes after it
            // ignored", fed bytewise, "llo" arrives after "he" has completed the body and must
            // change nothing.
            for (qsizetype at = 0; at < wire.size(); at += piece)
                reader.feed(QByteArrayView(wire).sliced(at, std::min(piece, wire.size() - at)));
            if (closed)
                reader.finish();
            QCOMPARE(stateName(reader.state()), state);
            if (state != QLatin1String("failed") || status != 0)
                QCOMPARE(reader.status(), status);
            QCOMPARE(reader.body(), body);
            QCOMPARE(reader.tooLong(), tooLong);
            QVERIFY(reader.body().size() <= 16);
        }
    }
};

QTEST_GUILESS_MAIN(TestHttpReader)
#include "test_http_reader.moc"
