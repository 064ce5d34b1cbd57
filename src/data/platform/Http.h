#pragma once

#include <QByteArray>
#include <QString>

// One HTTP GET, waited for on the calling thread (the update check runs before
// any window exists). Redirects are followed only on the same host and never
// from https down to http; a request that has not finished within the time-out
// (redirects and the whole body included) is abandoned and counts as failed, as
// does a body longer than maxBytes.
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

} // namespace Http
