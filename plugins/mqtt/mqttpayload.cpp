/*
 * Turns MQTT payloads into numbers for signals, and JSON payloads into lists of paths a signal
 * could use. buildRouteTable() prepares the work by parsing each signal's path once and grouping
 * the results by topic; extractSignalValues() then needs one lookup per message and returns values
 * tagged with the signal's position, plus diagnostics for what failed. collectJsonLeaves() goes
 * the opposite way, from a document to path texts, and writes them in the syntax that
 * parseJsonPath() reads. Both directions share jsonValueToNumber(), so a value is listed as a leaf
 * under the same rule by which it can later be extracted. The functions keep no state between
 * calls.
 */
#include "mqttpayload.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace {

constexpr int PreviewChars = 120;
// Cuts the quoted string in a diagnostic; unlike payloadPreview(), the cut is not marked.
constexpr int DescribedStringChars = 60;
// The root has depth 0 and a value at depth 33 is dropped, so a listed path has at most 32
// segments. This also bounds the recursion of walkJsonLeaves().
constexpr int MaxLeafDepth = 33;

// Lets parseJsonPath() store the reason and return in one statement; error may be null.
std::optional<QList<JsonPathSegment>> refuse(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

// Meant for values that jsonValueToNumber() rejected, so whatever reaches the last line is a
// string that is not numeric.
QString describeValue(const QJsonValue &value)
{
    if (value.isNull())
        return QStringLiteral("null");
    if (value.isArray())
        return QStringLiteral("an array");
    if (value.isObject())
        return QStringLiteral("an object");
    return QStringLiteral("\"%1\"").arg(value.toString().left(DescribedStringChars));
}

} // namespace

// An empty list is a valid result and stands for the whole payload, while nullopt means a syntax
// error. For example, $.a[0]["b.c"] gives the key a, the index 0 and the key b.c.
std::optional<QList<JsonPathSegment>> parseJsonPath(const QString &input, QString *error)
{
    const QString text = input.trimmed();
    QList<JsonPathSegment> segments;
    if (text.isEmpty() || text == QLatin1String("$"))
        return segments;

    const qsizetype length = text.size();
    qsizetype pos = 0;
    bool atStart = true;
    // Reading at(1) is within bounds because a lone "$" has already returned. A "$" followed by
    // anything else is not a root sign, so "$abc" is read as a plain key.
    if (text.at(0) == QLatin1Char('$') && (text.at(1) == QLatin1Char('.') || text.at(1) == QLatin1Char('['))) {
        pos = 1;
        atStart = false;
    }

    // Reads up to the next '.' or '[' and moves pos only on success. Positions in the messages
    // count from 1 in the trimmed text: "a..b" reports an empty key at position 3.
    const auto readBareKey = [&](qsizetype from) -> std::optional<QString> {
        qsizetype end = from;
        while (end < length && text.at(end) != QLatin1Char('.') && text.at(end) != QLatin1Char('['))
            ++end;
        const QString key = text.mid(from, end - from);
        const qsizetype bracket = key.indexOf(QLatin1Char(']'));
        if (bracket >= 0) {
            refuse(error, QStringLiteral("unexpected ']' at position %1").arg(from + bracket + 1));
            return std::nullopt;
        }
        if (key.isEmpty()) {
            refuse(error, QStringLiteral("empty key at position %1").arg(from + 1));
            return std::nullopt;
        }
        pos = end;
        return key;
    };

    while (pos < length) {
        const QChar c = text.at(pos);
        if (c == QLatin1Char('[')) {
            if (pos + 1 >= length)
                return refuse(error, QStringLiteral("unterminated '['"));
            const QChar next = text.at(pos + 1);
            if (next == QLatin1Char('"') || next == QLatin1Char('\'')) {
                // The key ends at the first quote of the same kind, as there is no escape syntax;
                // dots and brackets inside it are ordinary characters.
                const qsizetype close = text.indexOf(next, pos + 2);
                if (close < 0)
                    return refuse(error, QStringLiteral("unterminated quote"));
                if (close + 1 >= length || text.at(close + 1) != QLatin1Char(']'))
                    return refuse(error, QStringLiteral("expected ']' after quoted key"));
                JsonPathSegment segment;
                segment.key = text.mid(pos + 2, close - pos - 2);
                if (segment.key.isNull())
                    segment.key = QLatin1String("");
                segments.append(segment);
                pos = close + 2;
            } else {
                const qsizetype close = text.indexOf(QLatin1Char(']'), pos + 1);
                if (close < 0)
                    return refuse(error, QStringLiteral("unterminated '['"));
                const QString inner = text.mid(pos + 1, close - pos - 1).trimmed();
                bool ok = false;
                // Blanks inside the brackets are allowed, so "[ 2 ]" is index 2. Negative numbers
                // must be refused here because resolveJsonPath() takes a negative index as the
                // mark of a key segment.
                const int index = inner.toInt(&ok, 10);
                if (!ok || index < 0) {
                    return refuse(error,
                                  QStringLiteral("array index must be a whole number of 0 or more, not '%1'").arg(inner));
                }
                JsonPathSegment segment;
                segment.index = index;
                segments.append(segment);
                pos = close + 1;
            }
        } else if (c == QLatin1Char('.')) {
            // After a leading "$" atStart is already false, so "$.a" passes while ".a" is refused.
            if (atStart)
                return refuse(error, QStringLiteral("a path cannot start with '.'"));
            const auto key = readBareKey(pos + 1);
            if (!key)
                return std::nullopt;
            segments.append(JsonPathSegment{*key, -1});
        } else {
            // Reached when text follows a closing bracket directly: "a[0]b" is refused with 'b' at
            // position 5.
            if (!atStart)
                return refuse(error, QStringLiteral("unexpected '%1' at position %2").arg(c).arg(pos + 1));
            const auto key = readBareKey(pos);
            if (!key)
                return std::nullopt;
            segments.append(JsonPathSegment{*key, -1});
        }
        atStart = false;
    }
    return segments;
}

// Rebuilds the table from scratch. Signals without a topic are skipped silently, those with a bad
// topic or path leave an error, and neither shifts the others, because a route stores the position
// in the full list and signalCount counts skipped signals too.
void buildRouteTable(MqttRouteTable &table, const QList<ComSignalConfig> &signalList)
{
    table.routes.clear();
    table.errors.clear();
    table.signalCount = int(signalList.size());
    for (int i = 0; i < signalList.size(); ++i) {
        const ComSignalConfig &signal = signalList.at(i);
        if (!signal.mqtt || !signal.mqtt->topic || signal.mqtt->topic->isEmpty())
            continue;
        const QString topic = *signal.mqtt->topic;
        const QString name = signal.dataSignal.name();
        // Routes are found by comparing the whole topic, so a wildcard filter would not match the
        // concrete topics of incoming messages.
        if (topic.contains(QLatin1Char('+')) || topic.contains(QLatin1Char('#'))) {
            table.errors.append(
                QStringLiteral("Signal '%1': topic '%2' contains a wildcard; a signal needs one exact topic").arg(name, topic));
            continue;
        }
        const QString pathText = signal.mqtt->jsonPath.value_or(QString()).trimmed();
        QString reason;
        const auto segments = parseJsonPath(pathText, &reason);
        if (!segments) {
            table.errors.append(QStringLiteral("Signal '%1': jsonPath '%2' is not valid (%3)").arg(name, pathText, reason));
            continue;
        }
        // Several signals may share a topic; their routes stay in signal order.
        table.routes[topic].append(MqttRoute{i, *segments, pathText});
    }
}

// An unknown topic gives an empty result without a diagnostic. One failing route does not stop the
// others, so values and diagnostics can come back together.
MqttExtractResult extractSignalValues(const MqttRouteTable &table, const QString &topic, const QByteArray &payload)
{
    MqttExtractResult result;
    const auto it = table.routes.constFind(topic);
    if (it == table.routes.constEnd())
        return result;

    // The flags are separate from the optionals because a failed parse leaves the optional empty
    // as well. Without them each further route would parse the payload again and, for JSON, repeat
    // the diagnostic.
    bool jsonParsed = false;
    std::optional<QJsonValue> document;
    bool plainParsed = false;
    std::optional<double> plainValue;
    for (const MqttRoute &route : *it) {
        if (!route.segments.isEmpty()) {
            if (!jsonParsed) {
                jsonParsed = true;
                QString reason;
                document = parseJsonPayload(payload, &reason);
                if (!document) {
                    result.diagnostics.append(
                        {QStringLiteral("json-invalid:") + topic,
                         QStringLiteral("Payload on topic '%1' is not a JSON object or array (%2): %3")
                             .arg(topic, reason, payloadPreview(payload, PreviewChars))});
                }
            }
            if (!document)
                continue;
            // A missing value and a non-numeric one at the same path share this key; the line
            // break separates topic and path.
            const QString key = QStringLiteral("json-path:") + topic + QLatin1Char('\n') + route.pathText;
            const auto found = resolveJsonPath(*document, route.segments);
            if (!found) {
                result.diagnostics.append({key, QStringLiteral("Nothing at '%1' in the payload on topic '%2': %3")
                                                    .arg(route.pathText, topic, payloadPreview(payload, PreviewChars))});
                continue;
            }
            const auto number = jsonValueToNumber(*found);
            if (!number) {
                result.diagnostics.append({key, QStringLiteral("Value at '%1' on topic '%2' is %3, not a number")
                                                    .arg(route.pathText, topic, describeValue(*found))});
                continue;
            }
            result.values.append({route.signalIndex, *number});
            continue;
        }
        if (!plainParsed) {
            plainParsed = true;
            plainValue = parsePlainValue(QString::fromUtf8(payload));
        }
        if (plainValue) {
            result.values.append({route.signalIndex, *plainValue});
        } else if (looksLikeJson(payload)) {
            result.diagnostics.append({QStringLiteral("payload-json:") + topic,
                                       QStringLiteral("Payload on topic '%1' is JSON but the signal has no jsonPath. "
                                                      "Discover the topic again to pick its fields: %2")
                                           .arg(topic, payloadPreview(payload, PreviewChars))});
        } else {
            result.diagnostics.append({QStringLiteral("payload-parse:") + topic,
                                       QStringLiteral("Could not parse payload for topic '%1': '%2'")
                                           .arg(topic, payloadPreview(payload, PreviewChars))});
        }
    }
    return result;
}

// The whole trimmed text must be a number in C notation: " 21.5 " gives 21.5, while "21,5" and "21
// C" give nullopt. TRUE in any letter case gives 1.
std::optional<double> parsePlainValue(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (ok)
        return value;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return 1.0;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return 0.0;
    return std::nullopt;
}

// Strings follow the plain payload rules, so "12" counts as 12; null, arrays and objects have no
// number.
std::optional<double> jsonValueToNumber(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::Bool:
        return value.toBool() ? 1.0 : 0.0;
    case QJsonValue::String:
        return parsePlainValue(value.toString());
    default:
        return std::nullopt;
    }
}

// Accepts only an object or array at the top level. A null error pointer is allowed, and on
// success the text is left untouched.
std::optional<QJsonValue> parseJsonPayload(const QByteArray &payload, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(payload, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    if (document.isObject())
        return QJsonValue(document.object());
    if (document.isArray())
        return QJsonValue(document.array());
    if (error)
        *error = QStringLiteral("not an object or array");
    return std::nullopt;
}

// Walks one level per segment: in {"a":[5,7]} the key a and the index 1 lead to 7. A member
// holding null counts as found, which lets the caller tell it from a missing one.
std::optional<QJsonValue> resolveJsonPath(const QJsonValue &root, const QList<JsonPathSegment> &segments)
{
    QJsonValue current = root;
    for (const JsonPathSegment &segment : segments) {
        if (segment.index < 0) {
            if (!current.isObject())
                return std::nullopt;
            const QJsonObject object = current.toObject();
            const auto member = object.constFind(segment.key);
            if (member == object.constEnd())
                return std::nullopt;
            current = *member;
        } else {
            if (!current.isArray())
                return std::nullopt;
            const QJsonArray array = current.toArray();
            // Needed because at() beyond the end yields an undefined value, which would otherwise
            // be returned as found.
            if (array.size() <= segment.index)
                return std::nullopt;
            current = array.at(segment.index);
        }
    }
    return current;
}

// Folding line breaks and runs of blanks keeps indented JSON on one line. A cut text is maxChars
// long plus the ellipsis.
QString payloadPreview(const QByteArray &payload, int maxChars)
{
    const QString text = QString::fromUtf8(payload).simplified();
    if (text.size() > maxChars)
        return text.left(maxChars) + QChar(0x2026);
    return text;
}

// Judges by the first byte that is not JSON white space and does not validate, so "{oops" counts;
// an empty payload does not.
bool looksLikeJson(const QByteArray &payload)
{
    for (const char c : payload) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        return c == '{' || c == '[';
    }
    return false;
}

QList<JsonLeaf> collectJsonLeaves(const QJsonValue &root, int limit)
{
    QList<JsonLeaf> leaves;
    walkJsonLeaves(root, QString(), 0, limit, leaves);
    return leaves;
}

// Goes depth first and appends only values that convert to a number:
// {"a":{"b":"12","c":null},"d":[true]} gives a.b with "12" and d[0] with "true". The shared list
// makes limit apply to the whole document.
void walkJsonLeaves(const QJsonValue &value, const QString &path, int depth, int limit, QList<JsonLeaf> &leaves)
{
    if (leaves.size() >= limit || depth >= MaxLeafDepth)
        return;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd() && leaves.size() < limit; ++it) {
            const QString memberPath = appendKeyToPath(path, it.key());
            // An empty path means the key cannot be written, so its whole subtree is left out;
            // going on would give its children paths that start at the root.
            if (memberPath.isEmpty())
                continue;
            walkJsonLeaves(it.value(), memberPath, depth + 1, limit, leaves);
        }
        return;
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size() && leaves.size() < limit; ++i)
            walkJsonLeaves(array.at(i), appendIndexToPath(path, int(i)), depth + 1, limit, leaves);
        return;
    }
    if (!jsonValueToNumber(value))
        return;
    // This text is for display: numbers are rounded to 12 significant digits, strings stay as
    // received.
    QString text;
    if (value.isBool())
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (value.isDouble())
        text = QString::number(value.toDouble(), 'g', 12);
    else
        text = value.toString();
    leaves.append({path, text});
}

// Writes a key so that parseJsonPath() reads the same key back: after a, the key b gives a.b and
// x.y gives a["x.y"]. An empty key, a lone "$" and keys with outer blanks need quotes too, since
// the parser would refuse, reinterpret or trim them.
QString appendKeyToPath(const QString &path, const QString &key)
{
    static const QString special = QStringLiteral(".[]'\"");
    bool bare = !key.isEmpty() && key != QLatin1String("$") && key == key.trimmed();
    for (qsizetype i = 0; bare && i < key.size(); ++i)
        bare = !special.contains(key.at(i));
    if (bare)
        return path.isEmpty() ? key : path + QLatin1Char('.') + key;
    const bool hasDouble = key.contains(QLatin1Char('"'));
    const bool hasSingle = key.contains(QLatin1Char('\''));
    // With no escape syntax, a key holding both kinds of quote has no written form; the empty
    // result tells the caller to skip it.
    if (hasDouble && hasSingle)
        return QString();
    const QChar quote = hasDouble ? QLatin1Char('\'') : QLatin1Char('"');
    return path + QLatin1Char('[') + quote + key + quote + QLatin1Char(']');
}

// With an empty path this gives "[0]", which the parser accepts as a start for documents whose
// root is an array.
QString appendIndexToPath(const QString &path, int index)
{
    return path + QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
}
