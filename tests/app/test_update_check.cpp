#include "TestSupport.h"

#include "app/UpdateCheck.h"
#include "data/platform/Clock.h"
#include "data/platform/Http.h"
#include "data/platform/Shell.h"
#include "data/settings/AdminSettings.h"
#include "data/settings/IniFile.h"
#include "ui/MessageBox.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Path of the version file below the Update/server address. The server matches it without the
// query string.
const QString VersionFile = QStringLiteral("/program_pontar/update/version.txt");
const QString CheckTitle = QStringLiteral("Új verzió ellenőrzése");
// Shown when the request itself fails: an error status, a time-out, a refused redirect or a reply
// that is too long. CheckFailedText below is for a reply that arrived but is not a version file.
const QString RequestFailedText = QStringLiteral("Az adatok ellenőrzése nem sikerült!");
const QString CheckFailedText = QStringLiteral(
    "Az új verzió ellenőrzése nem sikerült, valószínűleg Internet kapcsolódási probléma miatt.");
const QString FailedCheck = QStringLiteral("(failed check)"); // stands for CheckFailedText in the tables

// A web server on a loopback address answering from a table of canned replies
// by path (404 for any other path). A silent path takes the request and never
// answers.
class LoopbackHttpServer
{
public:
    explicit LoopbackHttpServer(const QHostAddress &address = QHostAddress::LocalHost)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { accept(); });
        // No port is given, so the system picks a free one and several servers can run side by
        // side. The result is kept for the tests to assert, since listening on an address may
        // fail.
        m_listening = m_server.listen(address);
    }

    bool listening() const { return m_listening; }
    // Ends without a slash, so that a path such as VersionFile can be appended directly.
    QString address() const
    {
        return QStringLiteral("http://%1:%2")
            .arg(m_server.serverAddress().toString())
            .arg(m_server.serverPort());
    }

    // head: the status ("200 OK") and any further header lines, each ending in CRLF.
    void on(const QString &path, const QByteArray &head, const QByteArray &body = QByteArray())
    {
        // Registering a path again replaces its earlier reply. The head is placed between the
        // protocol name and the Content-Length line, so one that lacks its final CRLF would run
        // into that header.
        m_replies[path] = {head, body, false};
    }
    void silent(const QString &path) { m_replies[path] = {QByteArray(), QByteArray(), true}; }
    // Sends the head at once, then chunk after chunk of body for as long as
    // the client listens: every interval ms, or as fast as the socket takes
    // them when interval is 0.
    void endless(const QString &path, const QByteArray &chunk, int interval)
    {
        // The head stays empty because serve writes a fixed one for this kind of reply, without a
        // Content-Length.
        m_replies[path] = {QByteArray(), chunk, false, true, interval};
    }
    // With Transfer-Encoding: chunked. Whole: body in chunks of chunkSize
    // bytes, then the last chunk. ManySmall: chunks of body for as long as
    // the client listens (every interval ms, or as fast as it takes them).
    // OneEndless: one chunk announced at size (hex), its bytes never ending.
    // EndlessSizeLine: a size line that never ends.
    enum class Chunked { Whole, ManySmall, OneEndless, EndlessSizeLine };
    // The size is used only by OneEndless and chunkSize only by Whole, where it must be above 0
    // because the loop in serve advances by it. Callers of the other modes may pass 0.
    void chunked(const QString &path, Chunked mode, const QByteArray &body, int chunkSize = 16,
                 int interval = 0, const QByteArray &size = "7fffffff")
    {
        m_replies[path] = {QByteArray(), body, false, false, interval, true, mode, chunkSize, size};
    }

    // The request targets received (path and query), in order.
    QStringList requests() const { return m_requests; }

private:
    // The functions above fill this by position, so the order of the fields matters: a field
    // inserted in the middle would shift their values. serve tests the flags in the order silent,
    // chunked, endless, and takes a reply with none of them as a plain one.
    struct Canned
    {
        QByteArray head;
        QByteArray body;
        bool silent = false;
        bool endless = false;
        int interval = 0;
        bool chunked = false;
        Chunked mode = Chunked::Whole;
        int chunkSize = 16;
        QByteArray size{};
    };

    // Writes more whenever the socket has taken most of what it had, or
    // every interval ms.
    static void keepWriting(QTcpSocket *socket, const QByteArray &piece, int interval)
    {
        if (interval == 0) {
            // A further piece is queued only while less than four pieces wait, for example below
            // 32768 bytes for pieces of 8192. The client so gets data as fast as it reads, without
            // the queue here growing endlessly. With the socket as context object, the connection
            // ends with the socket.
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [socket, piece] {
                if (socket->bytesToWrite() < 4 * piece.size())
                    socket->write(piece);
            });
            socket->write(piece);
        } else {
            // As a child of the socket the timer is deleted with it and cannot fire on a socket
            // that is gone.
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, piece] { socket->write(piece); });
            timer->start(interval);
        }
    }

    // One chunk of the chunked encoding: the length in hex, CRLF, the data, CRLF. The 17 bytes of
    // "Pontar|d|1.2|f|x\n" are announced as 11. Empty data would give the chunk that ends the
    // whole body, so an endless reply needs a piece that is not empty.
    static QByteArray chunk(const QByteArray &data)
    {
        return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
    }

    void accept()
    {
        // Several connections may be waiting when the signal comes, so all of them are taken. The
        // sockets are children of m_server and are deleted with it at the latest.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // One buffer per socket, since a request can arrive in several parts. The lambda holds
            // the shared pointer, which keeps the buffer alive between signals.
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                *received += socket->readAll();
                // The blank line ends the request head; until it has come there is nothing to
                // serve.
                if (!received->contains("\r\n\r\n"))
                    return;
                // The second word of the request line: "GET /any/file.txt?r=1 HTTP/1.1" gives
                // "/any/file.txt?r=1".
                const QByteArray target = received->left(received->indexOf("\r\n")).split(' ').value(1);
                // Without this, more data on the same socket would find the old blank line again
                // and serve the first request twice.
                received->clear();
                serve(socket, QString::fromLatin1(target));
            });
        }
    }

    void serve(QTcpSocket *socket, const QString &target)
    {
        // Recorded before the reply is looked up, so requests that are left unanswered or get a
        // 404 are counted too.
        m_requests << target;
        // The query is cut off for the lookup only, because it carries a time stamp that differs
        // from request to request. A path not in the table gets the 404 built here.
        const Canned reply = m_replies.value(target.section(QLatin1Char('?'), 0, 0),
                                             Canned{QByteArrayLiteral("404 Not Found\r\n"), "nincs", false});
        // The socket stays open, so the client meets a real time-out and not a closed connection.
        if (reply.silent)
            return;
        if (reply.chunked) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nTransfer-Encoding: chunked\r\n"
                          "Connection: close\r\n\r\n");
            switch (reply.mode) {
            case Chunked::Whole: {
                QByteArray all;
                // The last chunk may be shorter: 65536 bytes in chunks of 1000 make 65 full ones
                // and one of 536.
                for (qsizetype at = 0; at < reply.body.size(); at += reply.chunkSize)
                    all += chunk(reply.body.mid(at, reply.chunkSize));
                socket->write(all + "0\r\n\r\n");
                // Bytes still queued are sent before the connection closes, so the reply is not
                // cut short.
                socket->disconnectFromHost();
                break;
            }
            case Chunked::ManySmall:
                keepWriting(socket, chunk(reply.body), reply.interval);
                break;
            case Chunked::OneEndless:
                // Only the size line is written here; the data that follows never reaches a
                // closing CRLF or a next chunk unless the announced size is used up.
                socket->write(reply.size + "\r\n");
                keepWriting(socket, reply.body, reply.interval);
                break;
            case Chunked::EndlessSizeLine:
                // A 1 followed by nothing but zeros: every byte is a valid hex digit, and the CRLF
                // that would end the size line never comes.
                socket->write("1");
                keepWriting(socket, QByteArray(4096, '0'), reply.interval);
                break;
            }
            return;
        }
        if (reply.endless) {
            // With neither a Content-Length nor chunks, the client can tell the end of the body
            // only by the connection closing, which this reply does not do by itself.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n");
            keepWriting(socket, reply.body, reply.interval);
            return;
        }
        // The length is counted from the body, so even a redirect without one is complete and
        // needs no time-out to end.
        socket->write("HTTP/1.1 " + reply.head + "Content-Length: " + QByteArray::number(reply.body.size()) +
                      "\r\nConnection: close\r\n\r\n" + reply.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    bool m_listening = false;
    QHash<QString, Canned> m_replies;
    QStringList m_requests;
};

// Both texts go in with a single arg call, so a percent sign in the version is not taken for a
// place marker. The page appears twice in the text.
QString PromptText(const QString &version, const QString &page)
{
    return QStringLiteral("FIGYELEM! Elérhető a program %1 verziója!\r\n\r\n"
                          "Kérjük, töltse le a %2 oldalról, és telepítse!\r\n\r\n"
                          "Szeretné most letölteni az új verziót?\r\n\r\n"
                          "Ha igennel válaszol, a Windows megnyitja a %2 weboldalt, ahonnan "
                          "letöltheti az új verziót.")
        .arg(version, page);
}

// The boxes shown, as the tables write them: the version of each prompt, or
// FailedCheck.
QStringList ShownBoxes()
{
    // Each recorded box becomes one string, so a test can compare the whole sequence at once, its
    // order and number included.
    QStringList boxes;
    for (const MessageBox::Shown &box : MessageBox::shown()) {
        if (box.title == CheckTitle && box.text == CheckFailedText && box.icon == MessageBox::Warning) {
            boxes << FailedCheck;
            continue;
        }
        static const QRegularExpression prompt(
            QStringLiteral("^FIGYELEM! Elérhető a program (.*) verziója!"));
        const QRegularExpressionMatch m = prompt.match(box.text);
        // The version is taken from the box and the full text is then rebuilt from it. The
        // question mark stands in when the first line does not match, and the box is then reported
        // as unexpected.
        const QString version = m.hasMatch() ? m.captured(1) : QStringLiteral("?");
        const bool whole = box.title == QStringLiteral("Új verzió elérhető") &&
                           box.text == PromptText(version, AdminSettings::productPage()) &&
                           box.icon == MessageBox::Warning &&
                           box.buttons == (MessageBox::Buttons(MessageBox::Yes) | MessageBox::No);
        // A box that differs in title, text, icon or buttons is returned with its words, so the
        // failed compare shows what appeared.
        boxes << (whole ? version
                        : QStringLiteral("unexpected box: ") + box.title + QLatin1Char(' ') + box.text);
    }
    return boxes;
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private:
    // cleanup drops the server first and the seams after it, the reverse of the order in init.
    std::unique_ptr<TestSeams> seams;
    std::unique_ptr<LoopbackHttpServer> server;

    // key is "Section/name"; a null value removes the key. The file is written
    // as an administrator's editor would (the program only reads it).
    static void setAdmin(const QString &key, const QString &value)
    {
        // Split at the first slash: "Update/server" gives the section Update and the name server.
        const QString section = key.section(u'/', 0, 0);
        const QString name = key.section(u'/', 1);
        QVERIFY(IniFile::update(AdminSettings::filePath(), [&](IniFile &ini) {
            // The section is emptied and rebuilt from the copied entries without the named key,
            // whatever its letter case. No second entry of that name can remain beside the new
            // value, which goes last.
            QList<std::pair<QString, QString>> kept = ini.entries(section);
            ini.eraseSection(section);
            for (const auto &[k, v] : kept) {
                if (k.compare(name, Qt::CaseInsensitive) != 0)
                    ini.setValue(section, k, v);
            }
            // Null and empty differ here: an empty value is written as a key with nothing after
            // it, as the test that turns the check off needs.
            if (!value.isNull())
                ini.setValue(section, name, value);
            return true;
        }));
    }

    // The call under test is the argument, so it has finished before the first line here looks at
    // the boxes. True is expected because a failed request must not keep the program from
    // starting. A failing assert leaves only this helper, not the test that called it.
    void expectOnlyRequestFailed(bool started)
    {
        QVERIFY(started);
        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown box = MessageBox::shown().first();
        QCOMPARE(box.text, RequestFailedText);
        QCOMPARE(box.title, CheckTitle);
        QCOMPARE(box.icon, MessageBox::Warning);
        QCOMPARE(box.buttons, MessageBox::Buttons(MessageBox::Ok));
        QVERIFY(Shell::opened().isEmpty());
    }

private slots:
    void init()
    {
        // With this fixed time a request carries the stamp 20230515090507042, unless a test sets
        // the clock again.
        seams = std::make_unique<TestSeams>(QDateTime(QDate(2023, 5, 15), QTime(9, 5, 7, 42)));
        server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(server->listening());
        setAdmin(QStringLiteral("Update/server"), server->address());
        // Short, so that the replies which never end cost each row about half a second.
        setAdmin(QStringLiteral("Update/timeout"), QStringLiteral("500"));
    }
    void cleanup()
    {
        server.reset();
        seams.reset();
    }

    void replies_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("answers"); // Y or N per prompt, in order
        QTest::addColumn<QStringList>("boxes");
        // The value returned by CheckForUpdate. The rows expect false only where the user answered
        // Yes and the page was opened.
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("pagesOpened");

        const QStringList none;
        // 1.1 counts as the running version in these rows: a line that carries it brings no
        // question, and reading goes on.
        QTest::newRow("own version") << QByteArray("Pontar|2023.05.24|1.1|pontar.exe|x\r\n") << "" << none
                                     << true << 0;
        QTest::newRow("empty reply") << QByteArray() << "" << none << true << 0;
        QTest::newRow("blank lines only") << QByteArray("\r\n   \r\n\t\n \n") << "" << none << true << 0;
        // Versions are tested for being different, not for being higher, so 1.0 is offered to a
        // program at 1.1.
        QTest::newRow("older version is announced too")
            << QByteArray("Pontar|2023.01.10|1.0|pontar.exe|x") << "N" << QStringList{"1.0"} << true << 0;
        QTest::newRow("newer version, Yes")
            << QByteArray("Pontar|2023.09.01|1.2|pontar.exe|x") << "Y" << QStringList{"1.2"} << false << 1;
        QTest::newRow("blank lines and blanks around a line")
            << QByteArray("\n\n   Pontar|d|1.2|f|x  \n\n") << "N" << QStringList{"1.2"} << true << 0;
        QTest::newRow("compared as text: 1.10 is not 1.1")
            << QByteArray("Pontar|d|1.10|f|x") << "N" << QStringList{"1.10"} << true << 0;
        QTest::newRow("three fields are enough")
            << QByteArray("Pontar|d|1.2") << "N" << QStringList{"1.2"} << true << 0;
        QTest::newRow("own version among others") << QByteArray("Pontar|d|1.1|f|x\r\nPontar|d|1.3|f|x\r\n")
                                                  << "N" << QStringList{"1.3"} << true << 0;

        // One question per start: the user's answer ends the reading.
        const QByteArray two("Pontar|d|1.2|f|x\r\nPontar|d|1.3|f|x\r\n");
        // Two answers are queued though one question is expected. A second box would thus also be
        // answered and would show up in the list of boxes.
        QTest::newRow("two lines, No: asked once") << two << "NN" << QStringList{"1.2"} << true << 0;
        QTest::newRow("two lines, Yes: opened once") << two << "YY" << QStringList{"1.2"} << false << 1;
        // A thousand lines from 2.0 to 2.999, each differing from the running version. Only the
        // first may lead to a question, whatever the answer.
        QByteArray thousand;
        for (int i = 0; i < 1000; ++i)
            thousand += "Pontar|d|2." + QByteArray::number(i) + "|f|x\n";
        QTest::newRow("a thousand versions, No") << thousand << "NNN" << QStringList{"2.0"} << true << 0;
        QTest::newRow("a thousand versions, Yes") << thousand << "YYY" << QStringList{"2.0"} << false << 1;
        QTest::newRow("lines ended by CR alone")
            << QByteArray("Pontar|d|1.1|f|x\rPontar|d|1.3|f|x") << "N" << QStringList{"1.3"} << true << 0;

        // A non-blank line of fewer than three fields fails the check; the rest
        // of the reply is not read, and an earlier Yes still stands.
        QTest::newRow("short line") << QByteArray("Pontar|1.2") << "" << QStringList{FailedCheck} << true
                                    << 0;
        QTest::newRow("page instead of version file")
            << QByteArray("<html>\n<body>Bejelentkezés szükséges</body>\n</html>\n") << ""
            << QStringList{FailedCheck} << true << 0;
        // The valid line comes second and must not be offered, as the short line before it already
        // ended the reading.
        QTest::newRow("short line ends the reading")
            << QByteArray("Pontar\r\nPontar|d|1.2|f|x") << "" << QStringList{FailedCheck} << true << 0;
        QTest::newRow("short line after the answer is not read")
            << QByteArray("Pontar|d|1.2|f|x\r\nPontar|d\r\n") << "Y" << QStringList{"1.2"} << false << 1;

        // Only a version-like text is ever shown: anything else makes the
        // reply no version file.
        QTest::newRow("blanks around the version field")
            << QByteArray("Pontar|d| 1.2 |f|x") << "N" << QStringList{"1.2"} << true << 0;
        QTest::newRow("four numbers")
            << QByteArray("Pontar|d|2.0.13.4|f|x") << "N" << QStringList{"2.0.13.4"} << true << 0;
        // The whole reply is 60015 bytes, below the 64 KB limit, so it is the version field that
        // must be refused here and not the length of the reply.
        QTest::newRow("60 KB version field")
            << QByteArray("Pontar|d|1.") + QByteArray(60 * 1000, '2') + "|f|x"
            << "" << QStringList{FailedCheck} << true << 0;
        QTest::newRow("text posing as a message")
            << QByteArray("Pontar|d|1.2 - hívja a 06 1 234 5678 számot|f|x") << "" << QStringList{FailedCheck}
            << true << 0;
        QTest::newRow("a link") << QByteArray("Pontar|d|http://x.example|f|x") << ""
                                << QStringList{FailedCheck} << true << 0;
        QTest::newRow("letters") << QByteArray("Pontar|d|1.2 béta|f|x") << "" << QStringList{FailedCheck}
                                 << true << 0;
        QTest::newRow("empty field") << QByteArray("Pontar|d||f|x") << "" << QStringList{FailedCheck} << true
                                     << 0;
        QTest::newRow("five numbers")
            << QByteArray("Pontar|d|1.2.3.4.5|f|x") << "" << QStringList{FailedCheck} << true << 0;
        QTest::newRow("dot at the end")
            << QByteArray("Pontar|d|1.2.|f|x") << "" << QStringList{FailedCheck} << true << 0;
        // The first line is the running version and passes silently; the markup in the second
        // line's version field then fails the check.
        QTest::newRow("line breaks inside stay lines")
            << QByteArray("Pontar|d|1.1|f|x\nPontar|d|<b>1.3</b>|f|x") << "" << QStringList{FailedCheck}
            << true << 0;

        // The third field holds a proper version, so it is offered. The page opened on Yes must
        // still be the one from the settings, not an address out of the other fields.
        QTest::newRow("addresses in the reply are never opened")
            << QByteArray("http://evil.example/a|https://evil.example/b|1.2|https://evil.example/c|d") << "Y"
            << QStringList{"1.2"} << false << 1;
    }
    void replies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, answers);
        QFETCH(QStringList, boxes);
        QFETCH(bool, started);
        QFETCH(int, pagesOpened);
        server->on(VersionFile, "200 OK\r\nContent-Type: text/plain\r\n", reply);
        // The answers must be queued before the call, since CheckForUpdate returns only after the
        // user has been asked.
        for (const QChar answer : answers)
            MessageBox::setNextAnswer(answer == QLatin1Char('Y') ? MessageBox::Yes : MessageBox::No);

        QCOMPARE(CheckForUpdate(), started);
        QCOMPARE(ShownBoxes(), boxes);
        // A list of pagesOpened copies of the product page: 0 gives an empty list, so nothing may
        // have been opened.
        QCOMPARE(Shell::opened(), QStringList(pagesOpened, AdminSettings::productPage()));
        // Exactly one request, so a bad reply is not fetched again.
        QCOMPARE(server->requests().size(), 1);
    }

    void promptText_data()
    {
        QTest::addColumn<QString>("setting"); // [Maker] productpage, null = not set
        QTest::addColumn<QString>("text");
        // The full text is written out here and not taken from PromptText, so that a mistake in
        // that helper cannot hide one in the program.
        QTest::newRow("default product page")
            << QString()
            << QStringLiteral(
                   "FIGYELEM! Elérhető a program 1.2 verziója!\r\n\r\nKérjük, töltse le a "
                   "https://www.meridon.example/pontar oldalról, és telepítse!\r\n\r\nSzeretné most "
                   "letölteni az új verziót?\r\n\r\nHa igennel válaszol, a Windows megnyitja a "
                   "https://www.meridon.example/pontar weboldalt, ahonnan letöltheti az új verziót.");
        QTest::newRow("product page set by the administrator")
            << QStringLiteral("https://letoltes.example/pontar")
            << QStringLiteral("FIGYELEM! Elérhető a program 1.2 verziója!\r\n\r\nKérjük, töltse le a "
                              "https://letoltes.example/pontar oldalról, és telepítse!\r\n\r\nSzeretné most "
                              "letölteni az új verziót?\r\n\r\nHa igennel válaszol, a Windows megnyitja a "
                              "https://letoltes.example/pontar weboldalt, ahonnan letöltheti az új verziót.");
    }
    void promptText()
    {
        QFETCH(QString, setting);
        QFETCH(QString, text);
        // With a null setting the key is not touched and the built-in product page applies.
        if (!setting.isNull())
            setAdmin(QStringLiteral("Maker/productpage"), setting);
        server->on(VersionFile, "200 OK\r\n", "Pontar|2023.09.01|1.2|pontar.exe|x");
        MessageBox::setNextAnswer(MessageBox::Yes);

        QVERIFY(!CheckForUpdate());
        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown box = MessageBox::shown().first();
        QCOMPARE(box.text, text);
        QCOMPARE(box.title, QStringLiteral("Új verzió elérhető"));
        QCOMPARE(box.icon, MessageBox::Warning);
        QCOMPARE(box.buttons, MessageBox::Buttons(MessageBox::Yes) | MessageBox::No);
        QCOMPARE(Shell::opened(), QStringList{AdminSettings::productPage()});
    }

    void characterSet_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("reply");
        // The accented letter tells the encodings apart: it is the two bytes C3 A1 in UTF-8 and
        // the single byte E1 in ISO-8859-1.
        const QString line = QStringLiteral("Pontár|d|1.2|f|x");
        QTest::newRow("none named: UTF-8") << QByteArray("text/plain") << line.toUtf8();
        QTest::newRow("UTF-8 with a byte order mark")
            << QByteArray("text/plain") << "\xEF\xBB\xBF" + line.toUtf8();
        QTest::newRow("ISO-8859-1 named") << QByteArray("text/plain; charset=ISO-8859-1") << line.toLatin1();
        QTest::newRow("quoted name") << QByteArray("text/plain;charset=\"utf-8\"") << line.toUtf8();
        // A name that is not recognised must fall back to UTF-8 and not fail the request.
        QTest::newRow("unknown name: UTF-8")
            << QByteArray("text/plain; charset=x-nincs-ilyen") << line.toUtf8();
    }
    void characterSet()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, reply);
        server->on(VersionFile, "200 OK\r\nContent-Type: " + contentType + "\r\n", reply);
        // The text may keep or drop the byte order mark; removing it here accepts both.
        QCOMPARE(HttpGetText(server->address() + VersionFile).remove(QChar(0xFEFF)),
                 QStringLiteral("Pontár|d|1.2|f|x"));
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void requestAddress_data()
    {
        QTest::addColumn<QString>("setting"); // [Update] server, %1 = the test server's port
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("stamp");
        const QString plain = QStringLiteral("http://127.0.0.1:%1");
        QTest::newRow("morning, small fields padded")
            << plain << QDateTime(QDate(2023, 5, 15), QTime(9, 5, 7, 42))
            << QStringLiteral("20230515090507042");
        QTest::newRow("hours run to 23") << plain << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999))
                                         << QStringLiteral("20241231235959999");
        // The slash at the end of the setting must not double the one that begins the path; the
        // exact compare of the request would show it.
        QTest::newRow("server set with a closing slash")
            << QStringLiteral("http://127.0.0.1:%1/") << QDateTime(QDate(2023, 1, 2), QTime(0, 0))
            << QStringLiteral("20230102000000000");
        // Without a scheme the address must be read as http.
        QTest::newRow("server set without its scheme")
            << QStringLiteral("127.0.0.1:%1") << QDateTime(QDate(2023, 1, 2), QTime(0, 0))
            << QStringLiteral("20230102000000000");
    }
    void requestAddress()
    {
        QFETCH(QString, setting);
        QFETCH(QDateTime, now);
        QFETCH(QString, stamp);
        Clock::setFixed(now);
        // The port changes with each run, so it is taken from the server's address and put into
        // the row's setting.
        setAdmin(QStringLiteral("Update/server"), setting.arg(QUrl(server->address()).port()));
        // The running version, so no question comes up and the request alone is checked.
        server->on(VersionFile, "200 OK\r\n", "Pontar|d|1.1|f|x");

        QVERIFY(CheckForUpdate());
        // Year, month, day, hour, minute, second and milliseconds, padded to 4+2+2+2+2+2+3 = 17
        // digits. The pattern below checks that length apart from the row's value.
        QCOMPARE(server->requests(), QStringList{VersionFile + QStringLiteral("?r=") + stamp});
        QVERIFY(
            QRegularExpression(QStringLiteral("\\?r=\\d{17}$")).match(server->requests().first()).hasMatch());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void httpGetTextAppendsTheStamp()
    {
        server->on(QStringLiteral("/any/file.txt"), "200 OK\r\n", "első sor\nmásodik sor\n");
        QCOMPARE(HttpGetText(server->address() + QStringLiteral("/any/file.txt")),
                 QStringLiteral("első sor\nmásodik sor\n"));
        QCOMPARE(server->requests(), QStringList{QStringLiteral("/any/file.txt?r=20230515090507042")});
        QVERIFY(MessageBox::shown().isEmpty());

        // The server answers 404 here. HttpGetText then returns an empty text and shows the box
        // itself, without CheckForUpdate being involved.
        QCOMPARE(HttpGetText(server->address() + QStringLiteral("/missing.txt")), QString());
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text, RequestFailedText);
    }

    void requestFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not found") << "404";
        QTest::newRow("server error") << "500";
        QTest::newRow("no answer in time") << "silent";
        QTest::newRow("nothing listening") << "closed";
        QTest::newRow("redirect to another host") << "offhost";
        QTest::newRow("redirect to another port of the same host") << "otherport";
        QTest::newRow("redirect to the same host and port over https") << "otherscheme";
        QTest::newRow("redirect without a target") << "nolocation";
        QTest::newRow("redirects in a circle") << "circle";
    }
    void requestFailures()
    {
        QFETCH(QString, kind);
        // Where a redirect may lead. For the port case it shares the address of the main server
        // and differs only by port; otherwise it has a loopback address of its own.
        LoopbackHttpServer otherHost(QHostAddress(
            QString::fromLatin1(kind == QLatin1String("otherport") ? "127.0.0.1" : "127.0.0.2")));
        if (kind == QLatin1String("500")) {
            // The body is a valid version line, so only the status can make the check fail.
            server->on(VersionFile, "500 Internal Server Error\r\n", "Pontar|d|1.2|f|x");
        } else if (kind == QLatin1String("silent")) {
            server->silent(VersionFile);
        } else if (kind == QLatin1String("closed")) {
            // A port that was free a moment ago; nothing listens on it once probe is gone.
            QTcpServer probe;
            // Listening for a moment yields a port number that is free. The probe is destroyed at
            // the end of this branch, so connecting to that port is refused.
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            setAdmin(QStringLiteral("Update/server"),
                     QStringLiteral("http://127.0.0.1:%1").arg(probe.serverPort()));
        } else if (kind == QLatin1String("offhost") || kind == QLatin1String("otherport")) {
            // Asserted only where the second server is needed; the other rows do not depend on its
            // address being available.
            QVERIFY(otherHost.listening());
            // A version that would be offered if the redirect were followed, so a mistake would be
            // seen in the boxes too.
            otherHost.on(VersionFile, "200 OK\r\n", "Pontar|d|1.2|f|x");
            server->on(VersionFile, "302 Found\r\nLocation: " + otherHost.address().toLatin1() +
                                        VersionFile.toLatin1() + "\r\n");
        } else if (kind == QLatin1String("otherscheme")) {
            QByteArray to = server->address().toLatin1() + VersionFile.toLatin1();
            // Host and port stay the same and only the scheme changes, which must be enough to
            // refuse the redirect.
            to.replace("http://", "https://");
            server->on(VersionFile, "302 Found\r\nLocation: " + to + "\r\n");
        } else if (kind == QLatin1String("nolocation")) {
            // The body holds a valid version line, which must not be read from a redirect that has
            // no Location.
            server->on(VersionFile, "302 Found\r\n", "Pontar|d|1.2|f|x");
        } else if (kind == QLatin1String("circle")) {
            // The path redirects to itself, so only a limit on the number of redirects ends this.
            server->on(VersionFile, "302 Found\r\nLocation: " + VersionFile.toLatin1() + "\r\n");
        }

        expectOnlyRequestFailed(CheckForUpdate());
        // The second server must not even be contacted; ignoring its answer would not be enough.
        QVERIFY(otherHost.requests().isEmpty());
        if (kind == QLatin1String("otherscheme"))
            QCOMPARE(server->requests().size(), 1);
        if (kind == QLatin1String("circle"))
            QCOMPARE(server->requests().size(), 6); // the request and five redirects
    }

    // A reply that keeps coming is given up at the time-out, not later: the
    // reply is read as it arrives, so nothing queues behind the abort.
    void timeoutEndsEveryReply_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("silent") << "silent";
        QTest::newRow("a line at a time") << "drip";
        QTest::newRow("a small chunk at a time") << "chunks";
        QTest::newRow("one chunk, a byte at a time") << "onechunk";
    }
    void timeoutEndsEveryReply()
    {
        QFETCH(QString, kind);
        // The dripping replies send one small piece every 20 ms, about 50 in the 1000 ms allowed.
        // That is far below the size limit, so the time-out alone can end them.
        if (kind == QLatin1String("silent"))
            server->silent(VersionFile);
        else if (kind == QLatin1String("drip"))
            server->endless(VersionFile, "\n", 20);
        else if (kind == QLatin1String("chunks"))
            server->chunked(VersionFile, LoopbackHttpServer::Chunked::ManySmall, "\n", 0, 20);
        else
            server->chunked(VersionFile, LoopbackHttpServer::Chunked::OneEndless, "\n", 0, 20, "8000");
        QElapsedTimer clock;
        clock.start();
        // Called directly with its own time-out, so the 500 ms from the settings plays no part.
        const Http::Reply reply = Http::get(server->address() + VersionFile, 1000);
        const qint64 took = clock.elapsed();
        QVERIFY(!reply.ok);
        QCOMPARE(reply.error, QStringLiteral("no reply within 1000 ms"));
        // The pieces that did arrive are thrown away and not handed over as a partial body.
        QVERIFY(reply.body.isEmpty());
        // Room for a busy machine; the fault was twice the time-out and more.
        QVERIFY2(took < 1000 + 800, qPrintable(QString::number(took)));
    }

    // The reply is read up to 64 KB; more, or a reply still coming when the
    // time-out ends, is a failed request and nothing of it is shown.
    void boundedReply_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("bytes");  // of a whole reply: a version line, then blank lines
        QTest::addColumn<bool>("shown"); // the version was offered
        // 64 * 1024 = 65536 bytes: the 17 of the version line and 65519 line feeds. The next row
        // adds a single byte and must fail, which pins the limit down.
        QTest::newRow("64 KB exactly") << "whole" << 64 * 1024 << true;
        QTest::newRow("one byte more") << "whole" << 64 * 1024 + 1 << false;
        QTest::newRow("a megabyte") << "whole" << 1024 * 1024 << false;
        QTest::newRow("endless") << "endless" << 0 << false;
        QTest::newRow("endless, a line at a time past the time-out") << "drip" << 0 << false;
        QTest::newRow("chunked, whole") << "chunked" << 1000 << true;
        // Only the data counts towards the limit. The size lines make the bytes on the wire exceed
        // 64 KB, yet the reply must be accepted.
        QTest::newRow("chunked, 64 KB exactly") << "chunked" << 64 * 1024 << true;
        QTest::newRow("chunked, one byte more") << "chunked" << 64 * 1024 + 1 << false;
        QTest::newRow("many small chunks, endless") << "manysmall" << 0 << false;
        QTest::newRow("many small chunks past the time-out") << "manysmalldrip" << 0 << false;
        QTest::newRow("one endless chunk") << "oneendless" << 0 << false;
        // Announced as 8000 hex, which is 32768 bytes, so the announced size gives no ground for
        // refusal.
        QTest::newRow("one endless chunk, announced within the limit") << "oneendlesssmall" << 0 << false;
        QTest::newRow("a size line without end") << "endlesssize" << 0 << false;
    }
    void boundedReply()
    {
        QFETCH(QString, kind);
        QFETCH(int, bytes);
        QFETCH(bool, shown);
        // In most endless replies this line comes first, so a check that used the part already
        // received would offer 1.2 and fail the row.
        const QByteArray line("Pontar|d|1.2|f|x\n");
        if (kind == QLatin1String("whole"))
            server->on(VersionFile, "200 OK\r\n", line + QByteArray(bytes - line.size(), '\n'));
        else if (kind == QLatin1String("endless"))
            server->endless(VersionFile, line + QByteArray(8192, '\n'), 0);
        else if (kind == QLatin1String("drip"))
            server->endless(VersionFile, line, 100);
        else if (kind == QLatin1String("chunked"))
            server->chunked(VersionFile, LoopbackHttpServer::Chunked::Whole,
                            line + QByteArray(bytes - line.size(), '\n'), 1000);
        else if (kind == QLatin1String("manysmall"))
            server->chunked(VersionFile, LoopbackHttpServer::Chunked::ManySmall, line);
        else if (kind == QLatin1String("manysmalldrip"))
            server->chunked(VersionFile, LoopbackHttpServer::Chunked::ManySmall, "\n", 0, 100);
        else if (kind == QLatin1String("oneendless"))
            server->chunked(VersionFile, LoopbackHttpServer::Chunked::OneEndless, QByteArray(8192, '\n'));
        else if (kind == QLatin1String("oneendlesssmall"))
            // Within the limit, but it never ends: the time-out ends it.
            server->chunked(VersionFile, LoopbackHttpServer::Chunked::OneEndless, "\n", 0, 100, "8000");
        else
            server->chunked(VersionFile, LoopbackHttpServer::Chunked::EndlessSizeLine, QByteArray());

        if (shown) {
            // No answer is queued for the question. True is expected all the same, so an
            // unprepared box must not count as Yes.
            QVERIFY(CheckForUpdate());
            QCOMPARE(ShownBoxes(), QStringList{QStringLiteral("1.2")});
        } else {
            expectOnlyRequestFailed(CheckForUpdate());
        }
    }

    void redirectOnTheSameHostIsFollowed()
    {
        // Only the path goes into the Location header, so it must be resolved against the server
        // first asked.
        const QString moved = QStringLiteral("/program_pontar/update/v2/version.txt");
        server->on(VersionFile, "301 Moved Permanently\r\nLocation: " + moved.toLatin1() + "\r\n");
        server->on(moved, "200 OK\r\n", "Pontar|d|1.2|f|x");
        QVERIFY(CheckForUpdate());
        QCOMPARE(ShownBoxes(), QStringList{QStringLiteral("1.2")});
        QCOMPARE(server->requests().size(), 2);
        // The redirect target is requested exactly as given, without a time stamp added to it.
        QCOMPARE(server->requests().at(1), moved);
    }

    void emptyServerTurnsTheCheckOff_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
    }
    void emptyServerTurnsTheCheckOff()
    {
        QFETCH(QString, setting);
        // A differing version is ready, so a request sent in spite of the empty setting would be
        // noticed in the boxes as well.
        server->on(VersionFile, "200 OK\r\n", "Pontar|d|1.2|f|x");
        setAdmin(QStringLiteral("Update/server"), setting);
        QVERIFY(CheckForUpdate());
        QVERIFY(server->requests().isEmpty());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void timeoutSetting_data()
    {
        QTest::addColumn<QString>("setting"); // null = not set
        QTest::addColumn<int>("ms");
        // 5000 ms is the default, and the rows with zero and with text fall back to it too. A
        // value above 30000 is cut to 30000 instead.
        QTest::newRow("not set") << QString() << 5000;
        QTest::newRow("set") << "2500" << 2500;
        QTest::newRow("zero would wait for ever") << "0" << 5000;
        QTest::newRow("not a number") << "öt másodperc" << 5000;
        QTest::newRow("30 s is kept") << "30000" << 30000;
        QTest::newRow("longer is cut to 30 s") << "600000" << 30000;
    }
    void timeoutSetting()
    {
        QFETCH(QString, setting);
        QFETCH(int, ms);
        // init has already set 500, so the null row must remove the key for the default to appear.
        setAdmin(QStringLiteral("Update/timeout"), setting);
        QCOMPARE(AdminSettings::updateTimeoutMs(), ms);
    }
};

// A QCoreApplication is enough here: sockets and timers need an event loop, but no window is
// created.
QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
