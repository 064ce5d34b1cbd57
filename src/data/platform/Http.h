#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <utility>

// One HTTP GET, waited for on the calling thread (the update check runs before
// any window exists). Redirects are followed only to the same scheme, host and
// port; a request that has not finished within the time-out (redirects and
// the whole body included) is abandoned and counts as failed, as does a body
// longer than maxBytes, whatever its framing (a length, chunks, or up to the
// close): the reply is read by our own bounded reader, so nothing buffers more.
namespace Http {

constexpr int DefaultTimeoutMs = 5000;
constexpr qint64 DefaultMaxBytes = 64 * 1024;

struct Reply
{
    bool ok = false; // a reply arrived with a success status
    int status = 0;  // the HTTP status, 0 when no reply arrived
    QByteArray body;
    QByteArray charset; // as the server named it, empty when it named none
    QString error;      // why the request failed, for diagnostics only

    // The body as text: in the server's character set when it names one Qt
    // knows, UTF-8 otherwise.
    QString text() const;
};

Reply get(const QString &url, int timeoutMs = DefaultTimeoutMs, qint64 maxBytes = DefaultMaxBytes);

// Reads one HTTP/1.x reply from the bytes of a connection as they arrive. It
// keeps at most maxBody bytes of body and a bounded head; whatever comes
// beyond ends the reading as failed at once.
class ReplyReader
{
public:
    enum class State { Head, Body, Done, Failed };
    static constexpr qsizetype MaxHeadBytes = 16 * 1024;
    static constexpr qsizetype MaxLineBytes = 1024; // a chunk's size line, a trailer line

    explicit ReplyReader(qint64 maxBody);
    State feed(QByteArrayView bytes);
    // The connection closed: a body that runs to the close ends here; any
    // other reply that is not whole has failed.
    State finish();

    State state() const { return m_state; }
    int status() const { return m_status; }
    QByteArray header(const QByteArray &name) const; // the first, name without regard to case
    const QByteArray &body() const { return m_body; }
    QString error() const { return m_error; }
    bool tooLong() const { return m_tooLong; }

private:
    enum class Framing { Length, Chunked, Close, None };
    enum class ChunkPart { Size, Data, DataEnd, Trailer };
    State fail(const QString &why);
    State failTooLong();
    bool parseHead(QByteArrayView head);
    State step();

    qint64 m_maxBody;
    State m_state = State::Head;
    QByteArray m_pending; // bytes not read yet: never more than a head or a line
    int m_status = 0;
    QList<std::pair<QByteArray, QByteArray>> m_headers;
    Framing m_framing = Framing::None;
    ChunkPart m_chunkPart = ChunkPart::Size;
    qint64 m_remaining = 0; // of the length, or of the chunk
    qsizetype m_trailerBytes = 0;
    QByteArray m_body;
    QString m_error;
    bool m_tooLong = false;
};

} // namespace Http
