#pragma once

#include "core/comsignalconfig.h"

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Turning MQTT messages into signal values: the jsonPath grammar, the per-topic route table built
// from a signal list, the extraction of one message's values with keyed diagnostics, and the JSON
// leaf walk of topic discovery. Plain functions and values; used on the MQTT manager thread.

// One step of a jsonPath: a member key (index -1) or an array index (key null).
struct JsonPathSegment
{
    QString key;
    int index = -1;

    friend bool operator==(const JsonPathSegment &a, const JsonPathSegment &b)
    {
        return a.key == b.key && a.key.isNull() == b.key.isNull() && a.index == b.index;
    }
};

// How one signal is fed from its topic.
struct MqttRoute
{
    int signalIndex = 0;
    QList<JsonPathSegment> segments; // empty: the payload is a plain value
    QString pathText;                // the trimmed jsonPath, for messages and limiter keys
};

struct MqttRouteTable
{
    QHash<QString, QList<MqttRoute>> routes; // exact topic -> routes in signal-list order
    QStringList errors;                      // one sentence per refused signal
    int signalCount = 0;                     // every signal of the list
};

struct MqttSignalValue
{
    int signalIndex = 0;
    double value = 0.0;
};

struct MqttDiagnostic
{
    QString key; // rate-limiter key
    QString message;
};

struct MqttExtractResult
{
    QList<MqttSignalValue> values;
    QList<MqttDiagnostic> diagnostics;
};

// A leaf found by the discovery walk: a jsonPath that resolves to it and its preview text.
struct JsonLeaf
{
    QString path;
    QString text;
};

// The steps of a jsonPath, or nothing with the reason in *error. "" and "$" have no steps.
std::optional<QList<JsonPathSegment>> parseJsonPath(const QString &text, QString *error = nullptr);
// Replaces the table with the routes of the list's signals that have an exact topic.
void buildRouteTable(MqttRouteTable &table, const QList<ComSignalConfig> &signalList);
// The values of every route of the message's topic, and what went wrong, in order.
MqttExtractResult extractSignalValues(const MqttRouteTable &table, const QString &topic, const QByteArray &payload);
// A C-locale number, or true/false in any case.
std::optional<double> parsePlainValue(const QString &text);
// Numbers, booleans and strings that parsePlainValue takes.
std::optional<double> jsonValueToNumber(const QJsonValue &value);
// An object or an array, or nothing with the reason in *error.
std::optional<QJsonValue> parseJsonPayload(const QByteArray &payload, QString *error = nullptr);
// The value at the path (any type), or nothing.
std::optional<QJsonValue> resolveJsonPath(const QJsonValue &root, const QList<JsonPathSegment> &segments);
// The payload as simplified text, cut to maxChars with an ellipsis.
QString payloadPreview(const QByteArray &payload, int maxChars);
// The first byte after spaces, tabs and line ends is "{" or "[".
bool looksLikeJson(const QByteArray &payload);

// Up to limit numeric leaves, depth-first in document order, at most 32 steps below the root.
QList<JsonLeaf> collectJsonLeaves(const QJsonValue &root, int limit);
void walkJsonLeaves(const QJsonValue &value, const QString &path, int depth, int limit, QList<JsonLeaf> &leaves);
// The path with one member step; a null string when the key holds both quote characters.
QString appendKeyToPath(const QString &path, const QString &key);
QString appendIndexToPath(const QString &path, int index);
