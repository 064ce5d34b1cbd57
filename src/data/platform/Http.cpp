#include "data/platform/Http.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace Http {

namespace {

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

Reply get(const QString &url, int timeoutMs, qint64 maxBytes)
{
    Reply result;
    const QUrl target(url);

    QNetworkAccessManager manager;
    // A system proxy must not stand between the program and this machine.
    if (isLoopback(target.host()))
        manager.setProxy(QNetworkProxy::NoProxy);

    QNetworkRequest request(target);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    QNetworkReply *reply = manager.get(request);

    bool timedOut = false;
    bool refusedRedirect = false;
    bool tooLong = false;
    QByteArray body;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl &to) {
        const bool sameHost = to.host().compare(target.host(), Qt::CaseInsensitive) == 0;
        const bool downgrade =
            target.scheme() == QLatin1String("https") && to.scheme() != QLatin1String("https");
        if (sameHost && !downgrade) {
            emit reply->redirectAllowed();
        } else {
            refusedRedirect = true;
            reply->abort();
        }
    });
    // Read as it arrives, so that an endless reply costs no more than the limit.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        body += reply->read(maxBytes + 1 - body.size());
        if (body.size() > maxBytes) {
            tooLong = true;
            reply->abort();
        }
    });
    QObject::connect(&timer, &QTimer::timeout, reply, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (timedOut) {
        result.error = QStringLiteral("no reply within %1 ms").arg(timeoutMs);
    } else if (refusedRedirect) {
        result.error = QStringLiteral("redirect refused");
    } else if (tooLong) {
        result.error = QStringLiteral("reply longer than %1 bytes").arg(maxBytes);
    } else if (reply->error() != QNetworkReply::NoError) {
        result.error = reply->errorString();
    } else if (result.status < 200 || result.status > 299) {
        // A redirect without a target, or anything else that is not the file.
        result.error = QStringLiteral("HTTP status %1").arg(result.status);
    } else {
        body += reply->read(maxBytes + 1 - body.size());
        if (body.size() > maxBytes) {
            result.error = QStringLiteral("reply longer than %1 bytes").arg(maxBytes);
            return result;
        }
        result.ok = true;
        result.body = body;
        result.charset = charsetOf(reply->rawHeader("Content-Type"));
    }
    return result;
}

} // namespace Http
