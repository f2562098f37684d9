/*
 * Composes a status ping and judges its reply, without keeping state between calls. On the way
 * out, the content type is settled first, because it decides both a request header and how values
 * are escaped in the body; the facts become named variables, which are then put into the target's
 * template. On the way back, a reply is reduced to its operation, error code and HTTP status, and
 * these give a success flag with a short text.
 */
#include "services/statusping.h"

#include "services/statustarget.h"

#include <QCoreApplication>
#include <QMetaEnum>

#include <algorithm>

namespace Status {

namespace {

// Free functions have no tr() of their own; the context named here is where the translations of
// these texts are looked up.
QString tr(const char *text)
{
    return QCoreApplication::translate("Status::StatusReporter", text);
}

QString verbOf(QNetworkAccessManager::Operation operation)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation:
        return QStringLiteral("HEAD");
    case QNetworkAccessManager::GetOperation:
        return QStringLiteral("GET");
    case QNetworkAccessManager::PutOperation:
        return QStringLiteral("PUT");
    case QNetworkAccessManager::PostOperation:
        return QStringLiteral("POST");
    case QNetworkAccessManager::DeleteOperation:
        return QStringLiteral("DELETE");
    default:
        return QStringLiteral("another method");
    }
}

} // namespace

QString eventText(PingEvent event)
{
    switch (event) {
    case PingEvent::Started:
        return QStringLiteral("started");
    case PingEvent::Heartbeat:
        return QStringLiteral("heartbeat");
    case PingEvent::ShuttingDown:
        return QStringLiteral("shutting down");
    case PingEvent::Test:
        return QStringLiteral("test");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn about an enumerator without a case.
    return QString();
}

QUrl pingUrl(const QString &urlText, int preset, PingEvent event)
{
    QString text = urlText.trimmed();
    if (text.isEmpty())
        return QUrl();
    // Trailing slashes go first, so a path ending in "abc/" becomes "abc/start" and not
    // "abc//start". Other events and presets use the URL as entered.
    if (event == PingEvent::Started && preset == 0) {
        while (text.endsWith(QLatin1Char('/')))
            text.chop(1);
        text += QStringLiteral("/start");
    }
    return QUrl(text, QUrl::TolerantMode);
}

QString contentTypeFor(int preset, const QVariantMap &headers)
{
    // Map keys differ by case, so several spellings of the header can be present; the first in key
    // order is taken.
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
        if (it.key().compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0)
            return it.value().toString();
    }
    return defaultContentType(preset);
}

QString formatUptime(qint64 elapsedMs)
{
    // Both divisions round down: 3725000 ms gives 1 hour and 62 - 60 = 2 minutes, shown as "1h
    // 2m", and anything under a minute is "0m".
    const qint64 hours = elapsedMs / 3600000;
    const qint64 minutes = elapsedMs / 60000 - 60 * hours;
    if (elapsedMs < 3600000)
        return QStringLiteral("%1m").arg(minutes);
    return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
}

QString formatByteCount(qint64 bytes)
{
    // Units are steps of 1024, so 1536 bytes read "1.5 KB". The unit is chosen before rounding:
    // 1048575 bytes still read "1024.0 KB".
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < 1048576)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024.0, 0, 'f', 1);
    if (bytes < 1073741824)
        return QStringLiteral("%1 MB").arg(double(bytes) / 1048576.0, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / 1073741824.0, 0, 'f', 2);
}

qint64 totalLogBytes(const QVariantMap &fileLogStats)
{
    qint64 total = 0;
    // An entry that is not a map, or has no "bytes", adds 0.
    for (const QVariant &entry : fileLogStats)
        total += entry.toMap().value(QStringLiteral("bytes")).toLongLong();
    return total;
}

QString escapeJsonText(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            escaped += QLatin1String("\\\"");
            break;
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\b':
            escaped += QLatin1String("\\b");
            break;
        case '\f':
            escaped += QLatin1String("\\f");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        case '\t':
            escaped += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                escaped += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    return escaped;
}

QVariantMap templateVariables(PingEvent event, const QString &message, const PingFacts &facts)
{
    // The event and the yes/no of "recording" are the same in every language, so a receiver can
    // match on them, while "com.status" is translated.
    return {
        {QStringLiteral("app.version"), facts.appVersion},
        {QStringLiteral("com.status"), facts.comBusy ? tr("com connected") : tr("com idle")},
        {QStringLiteral("event"), eventText(event)},
        {QStringLiteral("host"), facts.host},
        {QStringLiteral("log.bytes"), formatByteCount(facts.logBytes)},
        {QStringLiteral("message"), message},
        {QStringLiteral("recording"), facts.recording ? QStringLiteral("yes") : QStringLiteral("no")},
        {QStringLiteral("timestamp"), facts.now.toString(Qt::ISODate)},
        {QStringLiteral("uptime"), formatUptime(facts.uptimeMs)},
    };
}

QByteArray renderBody(const QString &bodyTemplate, const QString &contentType, const QVariantMap &variables)
{
    // Matches any type that contains "json", such as "application/problem+json". For other types
    // the values go in unescaped.
    const bool json = contentType.contains(QLatin1String("json"), Qt::CaseInsensitive);
    QString body = bodyTemplate;
    // QVariantMap iterates in ascending key order, which is the substitution order.
    for (auto it = variables.constBegin(); it != variables.constEnd(); ++it) {
        const QString value = it.value().toString();
        body.replace(QStringLiteral("{{%1}}").arg(it.key()), json ? escapeJsonText(value) : value);
    }
    return body.toUtf8();
}

QNetworkRequest buildPingRequest(const QUrl &url, const QString &contentType, const QVariantMap &headers,
                                 bool shutdown)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // In milliseconds; a ping sent at shutdown gets less time because the program's exit waits for
    // it.
    request.setTransferTimeout(shutdown ? 3000 : 8000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
        const bool isContentType = it.key().compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0;
        // The type passed in already takes the target's own header into account. At shutdown that
        // header is set again, which replaces the earlier one and does not send it twice.
        if (isContentType && !shutdown)
            continue;
        request.setRawHeader(it.key().toUtf8(), it.value().toString().toUtf8());
    }
    return request;
}

PingResult resultFor(QNetworkReply::NetworkError error, int httpStatus)
{
    if (error == QNetworkReply::NoError) {
        // Success needs a 2xx status as well as no error; a reply without any status arrives here
        // as 0 and fails.
        if (httpStatus >= 200 && httpStatus <= 299)
            return {true, tr("%1 OK").arg(httpStatus)};
        return {false, tr("HTTP %1").arg(httpStatus)};
    }
    // Qt reports such a status as an error too, and the number says more than the error's name: a
    // 404 reads "HTTP 404".
    if (httpStatus >= 400)
        return {false, tr("HTTP %1").arg(httpStatus)};
    switch (error) {
    case QNetworkReply::TimeoutError:
    // A request that exceeds its transfer timeout is aborted, which can show as a cancelled
    // operation, so both read the same.
    case QNetworkReply::OperationCanceledError:
        return {false, tr("Timed out")};
    case QNetworkReply::ConnectionRefusedError:
        return {false, tr("Connection refused")};
    case QNetworkReply::HostNotFoundError:
        return {false, tr("Host not found")};
    case QNetworkReply::SslHandshakeFailedError:
        return {false, tr("TLS handshake failed")};
    // Qt's error for a redirect that the same-origin policy refuses.
    case QNetworkReply::InsecureRedirectError:
        return {false, tr("Redirected to another host")};
    default:
        break;
    }
    // An error code without a name in the enumeration is shown as its number.
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return {false, tr("Network error (%1)").arg(name ? QString::fromLatin1(name) : QString::number(int(error)))};
}

PingResult classifyReply(const QNetworkReply *reply, QNetworkAccessManager::Operation sent)
{
    if (reply->error() == QNetworkReply::NoError && reply->operation() != sent)
        return {false, tr("Redirect changed the request to %1").arg(verbOf(reply->operation()))};
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return resultFor(reply->error(), status);
}

} // namespace Status
