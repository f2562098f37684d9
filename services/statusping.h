#pragma once

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// How one status ping is composed and how its reply is read. Pure functions: the reporter
// gathers the facts, these turn them into a request and a result.
namespace Status {

enum class PingEvent { Started = 0, Heartbeat = 1, ShuttingDown = 2, Test = 3 };

/// What a ping body reports about the running program.
struct PingFacts
{
    QString appVersion;
    QString host;
    bool recording = false;
    bool comBusy = false;
    qint64 logBytes = 0;
    qint64 uptimeMs = 0;
    QDateTime now;
};

struct PingResult
{
    bool ok = false;
    QString text;
};

/// The fixed text of the "event" variable.
QString eventText(PingEvent event);
/// Where a ping goes: the trimmed URL, or for a Healthchecks.io start its "/start" endpoint.
QUrl pingUrl(const QString &urlText, int preset, PingEvent event);
/// A "Content-Type" header of the target (any case) wins over the preset's type.
QString contentTypeFor(int preset, const QVariantMap &headers);
QString formatUptime(qint64 elapsedMs);
QString formatByteCount(qint64 bytes);
/// Sum of the "bytes" entries of the recording statistics, one map per interface.
qint64 totalLogBytes(const QVariantMap &fileLogStats);
/// Escapes a value for the inside of a JSON string.
QString escapeJsonText(const QString &text);
QVariantMap templateVariables(PingEvent event, const QString &message, const PingFacts &facts);
/// Substitutes the variables in ascending name order; unknown placeholders stay.
QByteArray renderBody(const QString &bodyTemplate, const QString &contentType, const QVariantMap &variables);
/// Redirects are followed only to the same scheme, host and port: the URL and header values are
/// credentials of the target's own host, and a redirect elsewhere fails instead.
QNetworkRequest buildPingRequest(const QUrl &url, const QString &contentType, const QVariantMap &headers,
                                 bool shutdown);
/// The result text comes from the code only: error strings of the network layer can hold the URL.
PingResult resultFor(QNetworkReply::NetworkError error, int httpStatus);
/// A reply whose redirect turned the sent operation into another (a POST into a GET) did not
/// deliver the ping as built and is a failure, whatever its status.
PingResult classifyReply(const QNetworkReply *reply, QNetworkAccessManager::Operation sent);

} // namespace Status
