/*
 * Fetches a URL with a blocking GET: get() opens a new socket for each hop, waits in a local event
 * loop and feeds the arriving bytes to a ReplyReader, whose state decides when the wait ends. The
 * reader goes from Head through Body to Done or Failed; feed() appends to m_pending and step()
 * consumes what it can, so a reply may be cut at any byte. When the connection closes, finish()
 * must follow the last feed(), because a body without a length has no other end. A single timer
 * spans all hops.
 */
#include "data/platform/Http.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

#include <algorithm>
#include <cctype>
#include <memory>

namespace Http {

namespace {

// The loop starts at 1 to skip the media type: text/html; charset="ISO-8859-2" gives ISO-8859-2
// without the quotes. With no such parameter the result is empty, and text() then decodes as
// UTF-8.
QByteArray charsetOf(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        if (part.left(8).toLower() != "charset=")
            continue;
        QByteArray name = part.mid(8).trimmed();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        return name;
    }
    return QByteArray();
}

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80);
}

// A redirect may only move within the same server: the same scheme, host and port.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && defaultPort(a) == defaultPort(b);
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Decimal digits only, as a length must be; -1 for anything else.
qint64 decimal(QByteArrayView text)
{
    // Eighteen digits stay below 10^18, which fits a qint64, so the sum below cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return -1;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The fully encoded parts are plain ASCII, so toLatin1() loses nothing, and a line break in the
// URL cannot split the request. The fragment is not sent.
QByteArray requestFor(const QUrl &url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without its brackets, but the Host header needs them to tell the
    // address from the port.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    // The reader does not decompress, hence "identity"; "close" makes the server end the
    // connection, which also ends a body sent without a length.
    return "GET " + target + " HTTP/1.1\r\nHost: " + host +
           "\r\nUser-Agent: Pontar\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n";
}

} // namespace

QString Reply::text() const
{
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8.decode(body);
}

// ---------------------------------------------------------------- reader

ReplyReader::ReplyReader(qint64 maxBody) : m_maxBody(maxBody) {}

// Drops the partial body, so a failed reply never offers half a file. The status and headers stay,
// and get() still reports the status.
ReplyReader::State ReplyReader::fail(const QString &why)
{
    m_state = State::Failed;
    m_error = why;
    m_pending.clear();
    m_body.clear();
    return m_state;
}

ReplyReader::State ReplyReader::failTooLong()
{
    m_tooLong = true;
    return fail(QStringLiteral("reply longer than %1 bytes").arg(m_maxBody));
}

QByteArray ReplyReader::header(const QByteArray &name) const
{
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return QByteArray();
}

// Takes the status line and headers up to and including the last header's line break; the empty
// piece split() leaves after that break is skipped. Clearing the list first keeps the headers of a
// "100 Continue" out of the final reply.
bool ReplyReader::parseHead(QByteArrayView head)
{
    m_headers.clear();
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    QByteArray statusLine = lines.value(0);
    if (statusLine.endsWith('\r'))
        statusLine.chop(1);
    // "HTTP/1.1 200 OK"
    const QList<QByteArray> parts = statusLine.split(' ');
    if (parts.size() < 2 || !parts.at(0).startsWith("HTTP/1.") || parts.at(1).size() != 3)
        return false;
    const qint64 status = decimal(parts.at(1));
    // decimal() gives -1 for a code such as "2x0", so this one test refuses both non-digits and
    // codes below 100.
    if (status < 100)
        return false;
    m_status = int(status);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const qsizetype colon = line.indexOf(':');
        // Refuses a line without a colon (-1) as well as one with an empty name (0).
        if (colon <= 0)
            return false;
        m_headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return true;
}

ReplyReader::State ReplyReader::feed(QByteArrayView bytes)
{
    // Both end states are final: bytes that come later are ignored and not stored.
    if (m_state == State::Done || m_state == State::Failed)
        return m_state;
    m_pending.append(bytes);
    return step();
}

ReplyReader::State ReplyReader::step()
{
    while (m_state == State::Head) {
        // The match starts at the line break of the last header line, so three bytes are skipped
        // here and two for bare line feeds. The earlier of the two matches wins, since a later one
        // may lie in the body.
        qsizetype end = m_pending.indexOf("\n\r\n");
        qsizetype skip = 3;
        const qsizetype bare = m_pending.indexOf("\n\n");
        if (bare >= 0 && (end < 0 || bare < end)) {
            end = bare;
            skip = 2;
        }
        if (end < 0) {
            // Without this test a server that never sends the blank line could make m_pending grow
            // without limit.
            if (m_pending.size() > MaxHeadBytes)
                return fail(QStringLiteral("reply head longer than %1 bytes").arg(MaxHeadBytes));
            return m_state;
        }
        if (end + skip > MaxHeadBytes)
            return fail(QStringLiteral("reply head longer than %1 bytes").arg(MaxHeadBytes));
        if (!parseHead(QByteArrayView(m_pending).first(end + 1)))
            return fail(QStringLiteral("not an HTTP reply"));
        m_pending.remove(0, end + skip);
        if (m_status < 200)
            continue; // "100 Continue" and the like: the reply proper follows
        // The order of the cases matters: 204 and 304 have no body whatever their headers say, and
        // a transfer coding takes precedence over Content-Length. With neither header, the body
        // runs to the close.
        const QByteArray coding = header("Transfer-Encoding").toLower();
        const QByteArray length = header("Content-Length");
        if (m_status == 204 || m_status == 304) {
            m_framing = Framing::None;
        } else if (!coding.isEmpty()) {
            if (coding.trimmed() != "chunked")
                return fail(QStringLiteral("unsupported transfer coding"));
            m_framing = Framing::Chunked;
        } else if (!length.isNull()) {
            m_remaining = decimal(length);
            if (m_remaining < 0)
                return fail(QStringLiteral("invalid Content-Length"));
            // Fails on the announced length, before any of the body is stored: with a limit of
            // 65536, a length of 65537 ends here.
            if (m_remaining > m_maxBody)
                return failTooLong();
            m_framing = Framing::Length;
        } else {
            m_framing = Framing::Close;
        }
        m_state = State::Body;
        // With no body to wait for, the reply is whole now; staying in Body would wait for bytes
        // that need not come.
        if (m_framing == Framing::None || (m_framing == Framing::Length && m_remaining == 0))
            m_state = State::Done;
    }
    if (m_state != State::Body)
        return m_state;

    switch (m_framing) {
    case Framing::None:
        break;
    case Framing::Close:
        // The sum is tested before appending, so m_body never passes the limit.
        if (m_body.size() + m_pending.size() > m_maxBody)
            return failTooLong();
        m_body += m_pending;
        m_pending.clear();
        break;
    case Framing::Length: {
        const qsizetype take = qsizetype(std::min<qint64>(m_remaining, m_pending.size()));
        m_body += QByteArrayView(m_pending).first(take);
        m_remaining -= take;
        m_pending.remove(0, take);
        if (m_remaining == 0)
            m_state = State::Done; // anything after the body is not ours
        m_pending.clear();
        break;
    }
    case Framing::Chunked:
        // The parts follow each other as Size, Data, DataEnd and Size again, until a size of 0
        // leads to Trailer. "4\r\nPont\r\n0\r\n\r\n" reads size 4, takes "Pont", checks the empty
        // rest of its line, reads size 0 and ends at the blank line, with "Pont" as the body.
        while (m_state == State::Body) {
            if (m_chunkPart == ChunkPart::Data) {
                const qsizetype take = qsizetype(std::min<qint64>(m_remaining, m_pending.size()));
                m_body += QByteArrayView(m_pending).first(take);
                m_remaining -= take;
                m_pending.remove(0, take);
                // The chunk goes on in the next feed(); m_remaining and m_chunkPart keep the
                // place.
                if (m_remaining > 0)
                    return m_state;
                m_chunkPart = ChunkPart::DataEnd;
                continue;
            }
            const qsizetype newline = m_pending.indexOf('\n');
            if (newline < 0) {
                if (m_pending.size() > MaxLineBytes)
                    return fail(QStringLiteral("chunk line longer than %1 bytes").arg(MaxLineBytes));
                return m_state;
            }
            if (newline > MaxLineBytes)
                return fail(QStringLiteral("chunk line longer than %1 bytes").arg(MaxLineBytes));
            QByteArray line = m_pending.left(newline);
            m_pending.remove(0, newline + 1);
            // Counted over all trailer lines, because the limit on a single line would not stop an
            // endless run of short ones.
            if (m_chunkPart == ChunkPart::Trailer)
                m_trailerBytes += newline + 1;
            if (line.endsWith('\r'))
                line.chop(1);
            if (m_chunkPart == ChunkPart::DataEnd) {
                if (!line.isEmpty())
                    return fail(QStringLiteral("chunk not ended by a line break"));
                m_chunkPart = ChunkPart::Size;
            } else if (m_chunkPart == ChunkPart::Size) {
                // Anything after a semicolon is a chunk extension and is ignored: "1a;x=y" means
                // 26 bytes.
                const qsizetype semicolon = line.indexOf(';');
                const QByteArray hex = (semicolon >= 0 ? line.left(semicolon) : line).trimmed();
                // Sixteen hex digits fill exactly 64 bits. The digits are checked one by one
                // because toULongLong() with base 16 would also accept a "0x" prefix.
                bool ok = !hex.isEmpty() && hex.size() <= 16;
                for (char c : hex)
                    ok = ok && std::isxdigit(static_cast<unsigned char>(c));
                const qulonglong size = ok ? hex.toULongLong(&ok, 16) : 0;
                if (!ok)
                    return fail(QStringLiteral("invalid chunk size"));
                // A chunk announced longer than the room left fails now, not when it has come.
                if (size > qulonglong(m_maxBody - m_body.size()))
                    return failTooLong();
                // The unsigned comparison above has already refused sizes beyond the limit, so
                // this cast cannot turn a value like ffffffffffffffff negative.
                m_remaining = qint64(size);
                m_chunkPart = size == 0 ? ChunkPart::Trailer : ChunkPart::Data;
            } else {
                // Trailer lines are only counted and dropped; they are not added to the headers.
                if (m_trailerBytes > MaxHeadBytes)
                    return fail(QStringLiteral("reply trailer longer than %1 bytes").arg(MaxHeadBytes));
                if (line.isEmpty()) {
                    m_state = State::Done;
                    m_pending.clear();
                }
            }
        }
        break;
    }
    return m_state;
}

// Done and Failed pass through unchanged, so a second call is harmless; get() may make one from
// the error handler and another from the disconnect handler.
ReplyReader::State ReplyReader::finish()
{
    if (m_state == State::Body && m_framing == Framing::Close)
        m_state = State::Done;
    else if (m_state == State::Head || m_state == State::Body)
        return fail(QStringLiteral("connection closed before the reply was whole"));
    return m_state;
}

// ---------------------------------------------------------------- request

Reply get(const QString &url, int timeoutMs, qint64 maxBytes)
{
    Reply result;
    QUrl current(url);
    // Kept unchanged while current moves on, so every redirect is measured against the address
    // first asked for.
    const QUrl first = current;
    QEventLoop loop;
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // Started once, outside the loop, so redirects share the time and do not renew it.
    timer.start(timeoutMs);

    for (int redirects = 0;; ++redirects) {
        const QString scheme = current.scheme().toLower();
        std::unique_ptr<QTcpSocket> socket;
        if (scheme == QLatin1String("http")) {
            socket = std::make_unique<QTcpSocket>();
        } else if (scheme == QLatin1String("https")) {
#if QT_CONFIG(ssl)
            if (QSslSocket::supportsSsl())
                socket = std::make_unique<QSslSocket>();
#endif
        }
        // The socket is still null for a scheme other than http and https, and for https when Qt
        // has no TLS support.
        if (!socket || current.host().isEmpty()) {
            result.error = QStringLiteral("cannot fetch %1").arg(current.toDisplayString());
            return result;
        }
        // A system proxy must not stand between the program and this machine.
        if (isLoopback(current.host()))
            socket->setProxy(QNetworkProxy::NoProxy);
        // Qt's own buffer stays small: the reader takes the bytes as they come.
        socket->setReadBufferSize(64 * 1024);

        // Each hop needs its own reader, since one that has reached Done takes no more bytes.
        ReplyReader reader(maxBytes);
        QString socketError;
        const QByteArray request = requestFor(current);
        // Stops as soon as the reader reaches an end state, so neither an overlong reply nor bytes
        // after the body are read on.
        const auto readSome = [&] {
            while (socket->bytesAvailable() > 0 && reader.state() != ReplyReader::State::Done &&
                   reader.state() != ReplyReader::State::Failed)
                reader.feed(socket->read(64 * 1024));
            if (reader.state() == ReplyReader::State::Done || reader.state() == ReplyReader::State::Failed)
                loop.quit();
        };
        QObject::connect(socket.get(), &QTcpSocket::readyRead, &loop, readSome);
        QObject::connect(socket.get(), &QTcpSocket::disconnected, &loop, [&] {
            // The remaining bytes must be read before finish(), which would otherwise fail a reply
            // whose end is still in the socket's buffer.
            readSome();
            reader.finish();
            loop.quit();
        });
        QObject::connect(socket.get(), &QAbstractSocket::errorOccurred, &loop,
                         [&](QAbstractSocket::SocketError e) {
                             // The server closing the connection is the normal end after
                             // "Connection: close", so the reader judges whether the reply is
                             // whole. Any other error keeps its text for the result.
                             if (e == QAbstractSocket::RemoteHostClosedError) {
                                 readSome();
                                 reader.finish();
                             } else {
                                 socketError = socket->errorString();
                             }
                             loop.quit();
                         });
        const int port = defaultPort(current);
#if QT_CONFIG(ssl)
        if (auto *ssl = qobject_cast<QSslSocket *>(socket.get())) {
            // The request waits for the finished handshake, not just for the connection, so it
            // goes out encrypted.
            QObject::connect(ssl, &QSslSocket::encrypted, &loop, [&] { socket->write(request); });
            ssl->connectToHostEncrypted(current.host(), quint16(port));
        } else
#endif
        {
            QObject::connect(socket.get(), &QTcpSocket::connected, &loop, [&] { socket->write(request); });
            socket->connectToHost(current.host(), quint16(port));
        }
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The handlers must go before abort(), which can emit disconnected: finish() would then
        // turn a body cut short, but read up to the close, into a whole one.
        socket->disconnect(&loop);
        socket->abort();

        result.status = reader.status();
        // Tested before the reader's state, so that a time-out is reported as such and not as an
        // incomplete reply.
        if (timedOut) {
            result.error = QStringLiteral("no reply within %1 ms").arg(timeoutMs);
            return result;
        }
        if (reader.state() != ReplyReader::State::Done) {
            // The reader's own reason comes first, then the socket's, then a general text when
            // neither has one.
            result.error = reader.state() == ReplyReader::State::Failed ? reader.error()
                           : socketError.isEmpty()                      ? QStringLiteral("no whole reply")
                                                                        : socketError;
            return result;
        }
        const QByteArray location = reader.header("Location");
        if (isRedirect(reader.status()) && !location.isEmpty()) {
            // A relative target such as "/new" is completed from the current address before the
            // origins are compared.
            const QUrl to = current.resolved(QUrl::fromEncoded(location));
            // The count starts at 0, so five redirects are followed and the sixth is refused.
            if (!sameOrigin(to, first) || redirects >= 5) {
                result.error = QStringLiteral("redirect refused");
                return result;
            }
            current = to;
            continue;
        }
        if (result.status < 200 || result.status > 299) {
            // A redirect without a target, or anything else that is not the file.
            result.error = QStringLiteral("HTTP status %1").arg(result.status);
            return result;
        }
        // Set only here, after every check; on the other ways out ok stays false and the body
        // empty.
        result.ok = true;
        result.body = reader.body();
        result.charset = charsetOf(reader.header("Content-Type"));
        return result;
    }
}

} // namespace Http
