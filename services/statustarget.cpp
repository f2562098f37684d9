/*
 * Turns status targets into stored JSON and back, supplies the defaults of each preset, shortens
 * URLs for display and presents the target list to Qt views. A loaded target carries only the
 * stored fields; its runtime fields start at their defaults and can be changed through the
 * pointers the model hands out. Writing through such a pointer notifies no view, so refreshRow()
 * has to follow for that row. Ids are looked up by a linear search over the same list that the
 * rows index.
 */
#include "services/statustarget.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <cmath>

namespace Status {

namespace {

// Has to match the number of names in presetNames(); fromJson() uses the last index for a preset
// outside the range.
constexpr int PresetCount = 5;

const QString PlainTextTemplate = QStringLiteral(
        "{{event}} | {{host}} | Tandemix {{app.version}}\n"
        "uptime {{uptime}} | recording {{recording}} | {{com.status}} | log {{log.bytes}}\n"
        "{{message}}");

// The \n and \u00b7 stay escapes in the text: the receiving service reads them inside the JSON string.
const QString SlackTemplate = QStringLiteral(
        R"({"text": "*Tandemix* {{event}} on {{host}}\n{{message}}\nUptime {{uptime}} \u00b7 recording {{recording}} \u00b7 {{com.status}} \u00b7 log {{log.bytes}}"})");

const QString DiscordTemplate = QStringLiteral(
        R"({"content": "**Tandemix** {{event}} on {{host}}\n{{message}}\nUptime {{uptime}} - recording {{recording}} - {{com.status}} - log {{log.bytes}}"})");

const QString GenericJsonTemplate = QStringLiteral(
        "{\n"
        "  \"event\": \"{{event}}\",\n"
        "  \"message\": \"{{message}}\",\n"
        "  \"host\": \"{{host}}\",\n"
        "  \"timestamp\": \"{{timestamp}}\",\n"
        "  \"appVersion\": \"{{app.version}}\",\n"
        "  \"uptime\": \"{{uptime}}\",\n"
        "  \"recording\": \"{{recording}}\",\n"
        "  \"com\": \"{{com.status}}\",\n"
        "  \"logBytes\": \"{{log.bytes}}\"\n"
        "}");

// JSON numbers arrive as doubles, so 15 passes while 15.5, the text "15" and a missing value do
// not.
bool isWholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    return std::isfinite(number) && std::floor(number) == number;
}

} // namespace

QJsonObject StatusTarget::toJson() const
{
    // The keys have to match those fromJson() reads, or a field falls back to its default after a
    // reload.
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("enabled"), enabled},
        {QStringLiteral("preset"), preset},
        {QStringLiteral("method"), method},
        {QStringLiteral("headers"), QJsonObject::fromVariantMap(headers)},
        {QStringLiteral("bodyTemplate"), bodyTemplate},
        {QStringLiteral("intervalMinutes"), intervalMinutes},
    };
}

// Does not fail: a missing or mistyped field takes its default. An object without an id gives a
// target with an empty id, which targetsFromJsonText() drops.
StatusTarget StatusTarget::fromJson(const QJsonObject &object)
{
    StatusTarget target;
    target.id = object.value(QStringLiteral("id")).toString();
    target.name = object.value(QStringLiteral("name")).toString();
    target.bodyTemplate = object.value(QStringLiteral("bodyTemplate")).toString();
    const QJsonValue enabled = object.value(QStringLiteral("enabled"));
    // toBool() alone would turn a missing value into false; the type check makes it count as
    // enabled.
    target.enabled = enabled.isBool() ? enabled.toBool() : true;
    const QJsonValue preset = object.value(QStringLiteral("preset"));
    target.preset = isWholeNumber(preset) ? preset.toInt() : 0;
    const QJsonValue method = object.value(QStringLiteral("method"));
    target.method = method.isString() ? method.toString() : QStringLiteral("POST");
    target.headers = object.value(QStringLiteral("headers")).toObject().toVariantMap();
    const QJsonValue interval = object.value(QStringLiteral("intervalMinutes"));
    target.intervalMinutes = isWholeNumber(interval) ? interval.toInt() : 15;
    // An index outside the range becomes Custom, so 7 gives 4, while a missing or fractional one
    // has already become 0.
    if (target.preset < 0 || target.preset >= PresetCount)
        target.preset = PresetCount - 1;
    // Keeps the interval at one minute or more, so that the next due time lies after the current
    // one. A whole number too large for an int also ends up as 1, since toInt() gives 0 for it.
    if (target.intervalMinutes <= 0)
        target.intervalMinutes = 1;
    return target;
}

QStringList presetNames()
{
    return {QStringLiteral("Healthchecks.io"), QStringLiteral("Slack"), QStringLiteral("Discord"),
            QStringLiteral("Generic JSON"), QStringLiteral("Custom")};
}

QString defaultMethod(int)
{
    // The result does not depend on the preset, so the parameter has no name.
    return QStringLiteral("POST");
}

QString defaultContentType(int preset)
{
    // Goes with defaultBodyTemplate(): preset 0 has a plain text body, the others a JSON one.
    return preset == 0 ? QStringLiteral("text/plain; charset=utf-8") : QStringLiteral("application/json");
}

int defaultIntervalMinutes(int preset)
{
    // Slack and Discord get one heartbeat a day (24 * 60 = 1440 minutes).
    return preset == 1 || preset == 2 ? 1440 : 15;
}

QString defaultBodyTemplate(int preset)
{
    switch (preset) {
    case 0:
        return PlainTextTemplate;
    case 1:
        return SlackTemplate;
    case 2:
        return DiscordTemplate;
    // Generic JSON and Custom share this starting text, as does an index out of range.
    default:
        return GenericJsonTemplate;
    }
}

QString maskedUrl(const QString &url)
{
    if (url.isEmpty())
        return QString();
    const QUrl parsed(url, QUrl::TolerantMode);
    const QString host = parsed.host(QUrl::FullyDecoded);
    if (!parsed.isValid() || host.isEmpty())
        return QStringLiteral("(invalid URL)");
    // User info, port, path and query are not copied from the parsed URL; the ellipsis stands for
    // them.
    QString masked = QStringLiteral("%1://%2/").arg(parsed.scheme(), host) + QChar(0x2026);
    // The whole text is measured, scheme included: 16 characters show the last four, 15 show none.
    if (url.size() > 15)
        masked += url.right(4);
    return masked;
}

QString targetsToJsonText(const QList<StatusTarget> &targets)
{
    QJsonArray array;
    for (const StatusTarget &target : targets)
        array.append(target.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<StatusTarget> targetsFromJsonText(const QString &text)
{
    QList<StatusTarget> targets;
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const QJsonValue &element : array) {
        // An element that is not an object is read as an empty one, so it has no id and is dropped
        // as well.
        StatusTarget target = StatusTarget::fromJson(element.toObject());
        if (!target.id.isEmpty())
            targets.append(target);
    }
    return targets;
}

StatusTargetModel::StatusTargetModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int StatusTargetModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invalid root index has rows, and a row has no children.
    return parent.isValid() ? 0 : int(m_targets.size());
}

QVariant StatusTargetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_targets.size())
        return QVariant();
    const StatusTarget &target = m_targets.at(index.row());
    switch (role) {
    case IdRole:
        return target.id;
    case NameRole:
        return target.name;
    case EnabledRole:
        return target.enabled;
    case PresetRole:
        return target.preset;
    case MethodRole:
        return target.method;
    case HeadersRole:
        return target.headers;
    case BodyTemplateRole:
        return target.bodyTemplate;
    case IntervalMinutesRole:
        return target.intervalMinutes;
    case UrlMaskedRole:
        return target.urlMasked;
    case HasUrlRole:
        return target.hasUrl;
    case InFlightRole:
        return target.inFlight;
    case HasResultRole:
        return target.hasResult;
    case LastOkRole:
        return target.lastOk;
    case LastResultTextRole:
        return target.lastResultText;
    case LastAttemptTextRole:
        // 0 stands for no attempt yet and gives an empty text; other times are shown in local
        // time.
        return target.lastAttemptMs == 0
                ? QString()
                : QDateTime::fromMSecsSinceEpoch(target.lastAttemptMs).toString(QStringLiteral("HH:mm:ss"));
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> StatusTargetModel::roleNames() const
{
    return {
        {IdRole, "targetId"},
        {NameRole, "name"},
        {EnabledRole, "targetEnabled"},
        {PresetRole, "preset"},
        {MethodRole, "method"},
        {HeadersRole, "headers"},
        {BodyTemplateRole, "bodyTemplate"},
        {IntervalMinutesRole, "intervalMinutes"},
        {UrlMaskedRole, "urlMasked"},
        {HasUrlRole, "hasUrl"},
        {InFlightRole, "inFlight"},
        {HasResultRole, "hasResult"},
        {LastOkRole, "lastOk"},
        {LastResultTextRole, "lastResultText"},
        {LastAttemptTextRole, "lastAttemptText"},
    };
}

void StatusTargetModel::setTargets(QList<StatusTarget> targets)
{
    // Views drop all they know about the rows between these two calls, and pointers handed out
    // earlier no longer hold.
    beginResetModel();
    m_targets = std::move(targets);
    endResetModel();
}

void StatusTargetModel::addTarget(const StatusTarget &target)
{
    const int row = int(m_targets.size());
    // Qt needs the row range before the list changes. Appending puts the new record at the old
    // size, so first and last are both that number.
    beginInsertRows(QModelIndex(), row, row);
    m_targets.append(target);
    endInsertRows();
}

bool StatusTargetModel::removeTarget(const QString &id)
{
    const int row = indexOf(id);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    // Later rows move up by one, so row numbers looked up before this are out of date.
    m_targets.removeAt(row);
    endRemoveRows();
    return true;
}

// Gives the first match. Ids are not checked for duplicates on loading or adding, so a later row
// with the same id cannot be reached by id.
int StatusTargetModel::indexOf(const QString &id) const
{
    for (int row = 0; row < m_targets.size(); ++row) {
        if (m_targets.at(row).id == id)
            return row;
    }
    return -1;
}

StatusTarget *StatusTargetModel::find(const QString &id)
{
    // An unknown id gives row -1, which targetAt() turns into a null pointer that callers have to
    // check for.
    return targetAt(indexOf(id));
}

StatusTarget *StatusTargetModel::targetAt(int row)
{
    if (row < 0 || row >= m_targets.size())
        return nullptr;
    // Points into the list itself: use it at once and do not keep it, since adding, removing or
    // replacing targets can move the records.
    return &m_targets[row];
}

void StatusTargetModel::refreshRow(int row)
{
    if (row < 0 || row >= m_targets.size())
        return;
    const QModelIndex changed = index(row);
    // An empty role list means that any role may have changed, so views read the whole row again.
    emit dataChanged(changed, changed, {});
}

} // namespace Status
