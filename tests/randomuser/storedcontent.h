#pragma once

// What the session database and the settings file hold of what a user edits, item by item, each
// item with the thing it belongs to: the name and the log folder row of a session, the settings and
// the signal list of an interface, the name of a dashboard and which dashboard a session shows, and a
// widget with its signal bindings; a key of a settings view, a status target of the stored list, the
// dashboard background. A thing is a path from its session or settings view down ("s2", "d7", "w31"
// or "s2", "iDemo" or "vnotifications", "t<id>"), so that what a form names (a session, an
// interface, a dashboard, a settings view) covers what lies beneath it. Keys of the settings file
// that no form edits (the window's geometry, the session on show, what the program notes of its
// runs) are the program's own and not read.

#include "storage/sqlitedataaccess.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSettings>
#include <QSqlRecord>
#include <QStringList>

#include <optional>

namespace StoredContent {

/// A thing a form can name or an item can belong to, from its session down; empty for nothing.
using Thing = QStringList;

inline Thing session(int id) { return {QStringLiteral("s%1").arg(id)}; }
inline Thing interface(int sessionId, const QString &name) { return session(sessionId) << QStringLiteral("i") + name; }
inline Thing dashboard(int sessionId, int id) { return session(sessionId) << QStringLiteral("d%1").arg(id); }
/// A page of the settings area, by the id it is registered with ("notifications").
inline Thing settingsView(const QString &id) { return {QStringLiteral("v") + id}; }
inline Thing settingsKey(const QString &view, const QString &key) { return settingsView(view) << QStringLiteral("k") + key; }
inline Thing statusTarget(const QString &id) { return settingsView(QStringLiteral("notifications")) << QStringLiteral("t") + id; }
/// The canvas background, chosen in the dashboard page's toolbar.
inline Thing background() { return {QStringLiteral("bdashboard")}; }

/// The thing that holds this one (a session for its interfaces and dashboards); empty for a session.
inline Thing holder(const Thing &thing) { return thing.mid(0, thing.size() - 1); }

/// Whether one thing lies within the other (or is it): a session's dashboard within the session.
inline bool within(const Thing &a, const Thing &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const qsizetype common = std::min(a.size(), b.size());
    return a.mid(0, common) == b.mid(0, common);
}

/// "interface \"Demo\" of session 2 \"Bench\"": the names of sessions as `sessionNames` has them.
inline QString describe(const Thing &thing, const QHash<int, QString> &sessionNames = {})
{
    if (thing.isEmpty())
        return QStringLiteral("nothing");
    QStringList parts;
    for (const QString &part : thing) {
        const QString rest = part.mid(1);
        switch (part.at(0).unicode()) {
        case 's': {
            const auto name = sessionNames.constFind(rest.toInt());
            parts.prepend(name == sessionNames.cend() ? QStringLiteral("session %1").arg(rest)
                                                      : QStringLiteral("session %1 \"%2\"").arg(rest, *name));
            break;
        }
        case 'i': parts.prepend(QStringLiteral("interface \"%1\"").arg(rest)); break;
        case 'd': parts.prepend(QStringLiteral("dashboard %1").arg(rest)); break;
        case 'w': parts.prepend(QStringLiteral("widget %1").arg(rest)); break;
        case 'v': parts.prepend(QStringLiteral("settings view \"%1\"").arg(rest)); break;
        case 'k': parts.prepend(QStringLiteral("key \"%1\"").arg(rest)); break;
        case 't': parts.prepend(QStringLiteral("status target %1").arg(rest)); break;
        case 'b': parts.prepend(QStringLiteral("the background of the %1 toolbar").arg(rest)); break;
        default: parts.prepend(part);
        }
    }
    return parts.join(QStringLiteral(" of "));
}

/// What a stored item is, and with it which form edits it.
enum class Kind {
    SessionName, LogFolder, InterfaceSettings, SignalList, DashboardName, ActiveDashboard, Widget,
    Setting, StatusTarget, Background
};

inline QString describe(Kind kind)
{
    switch (kind) {
    case Kind::SessionName: return QStringLiteral("the name (sessions)");
    case Kind::LogFolder: return QStringLiteral("the logging row (session_logging_config)");
    case Kind::InterfaceSettings: return QStringLiteral("the settings (com_interfaces)");
    case Kind::SignalList: return QStringLiteral("the signal list (com_interface_signals)");
    case Kind::DashboardName: return QStringLiteral("the row (dashboards)");
    case Kind::ActiveDashboard: return QStringLiteral("the shown dashboard (sessions.active_dashboard_id)");
    case Kind::Widget: return QStringLiteral("the row (dashboard_widgets, widget_signal_bindings)");
    case Kind::Setting: return QStringLiteral("the value (settings file)");
    case Kind::StatusTarget: return QStringLiteral("the entry (settings file, StatusReporter/targets)");
    case Kind::Background: return QStringLiteral("the values (settings file, dashboard/background)");
    }
    return {};
}

struct Item
{
    Kind kind;
    Thing owner;
    QString content;
};

/// Every item, by kind and owner; the names of the sessions to describe things with.
struct Snapshot
{
    QMap<std::pair<int, QStringList>, Item> items;
    QHash<int, QString> sessionNames;

    void add(Kind kind, const Thing &owner, const QString &content)
    {
        items.insert({int(kind), owner}, {kind, owner, content});
    }
    bool has(Kind kind, const Thing &owner) const { return items.contains({int(kind), owner}); }
};

namespace detail {

// The values of a row but those of the named columns, as one line; keys in the order of the record.
inline QString rowText(const QSqlQuery &query, const QStringList &left = {})
{
    const QSqlRecord record = query.record();
    QStringList values;
    for (int i = 0; i < record.count(); ++i) {
        if (!left.contains(record.fieldName(i)))
            values << QStringLiteral("%1=%2").arg(record.fieldName(i), query.value(i).isNull() ? QStringLiteral("NULL")
                                                                                                : query.value(i).toString());
    }
    return values.join(QLatin1Char(' '));
}

// A JSON object in one form whatever the order and spacing it was written with; none stored is
// the empty object, as the program reads it.
inline QString jsonText(const QByteArray &json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    return document.isObject() || json.trimmed().isEmpty()
        ? QString::fromUtf8(QJsonDocument(document.object()).toJson(QJsonDocument::Compact))
        : QString::fromUtf8(json);
}

inline bool readInto(QSqlDatabase &db, Snapshot &snapshot)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT id, name, active_dashboard_id FROM sessions")))
        return false;
    QList<int> sessions;
    while (query.next()) {
        const int id = query.value(0).toInt();
        sessions << id;
        snapshot.sessionNames.insert(id, query.value(1).toString());
        snapshot.add(Kind::SessionName, session(id), query.value(1).toString());
        snapshot.add(Kind::ActiveDashboard, session(id), query.value(2).isNull() ? QString() : query.value(2).toString());
    }
    // A session's logging row stands for it even when there is none: a row made is a change of it.
    for (int id : std::as_const(sessions))
        snapshot.add(Kind::LogFolder, session(id), QStringLiteral("(no row)"));
    if (!query.exec(QStringLiteral("SELECT * FROM session_logging_config")))
        return false;
    while (query.next())
        snapshot.add(Kind::LogFolder, session(query.value(QStringLiteral("session_id")).toInt()),
                     rowText(query, {QStringLiteral("session_id")}));

    // Likewise an interface's signal list, empty or not.
    if (!query.exec(QStringLiteral("SELECT session_id, instance_name, plugin_type, configuration FROM com_interfaces")))
        return false;
    while (query.next()) {
        const Thing owner = interface(query.value(0).toInt(), query.value(1).toString());
        snapshot.add(Kind::InterfaceSettings, owner,
                     QStringLiteral("%1 %2").arg(query.value(2).toString(), jsonText(query.value(3).toByteArray())));
        snapshot.add(Kind::SignalList, owner, QString());
    }
    if (!query.exec(QStringLiteral("SELECT * FROM com_interface_signals ORDER BY session_id, instance_name, sort_order, id")))
        return false;
    QMap<Thing, QStringList> signalLists;
    while (query.next()) {
        signalLists[interface(query.value(QStringLiteral("session_id")).toInt(),
                              query.value(QStringLiteral("instance_name")).toString())]
            << rowText(query, {QStringLiteral("id"), QStringLiteral("session_id"), QStringLiteral("instance_name")});
    }
    for (auto list = signalLists.cbegin(); list != signalLists.cend(); ++list)
        snapshot.add(Kind::SignalList, list.key(), list.value().join(QLatin1Char('\n')));

    if (!query.exec(QStringLiteral("SELECT id, session_id, name FROM dashboards")))
        return false;
    QHash<int, Thing> dashboards;
    while (query.next()) {
        const Thing owner = dashboard(query.value(1).toInt(), query.value(0).toInt());
        dashboards.insert(query.value(0).toInt(), owner);
        snapshot.add(Kind::DashboardName, owner, query.value(2).toString());
    }
    if (!query.exec(QStringLiteral("SELECT widget_id, interface_name, signal_name, sort_order, pane_index "
                                   "FROM widget_signal_bindings ORDER BY widget_id, pane_index, sort_order, id")))
        return false;
    QHash<int, QStringList> bindings;
    while (query.next())
        bindings[query.value(0).toInt()] << rowText(query, {QStringLiteral("widget_id")});
    if (!query.exec(QStringLiteral("SELECT * FROM dashboard_widgets")))
        return false;
    while (query.next()) {
        const int dashboardId = query.value(QStringLiteral("dashboard_id")).toInt();
        const int widgetId = query.value(QStringLiteral("id")).toInt();
        const Thing owner = dashboards.value(dashboardId, {QStringLiteral("s?"), QStringLiteral("d%1").arg(dashboardId)})
                            << QStringLiteral("w%1").arg(widgetId);
        snapshot.add(Kind::Widget, owner,
                     (QStringList{rowText(query, {QStringLiteral("id"), QStringLiteral("dashboard_id")})} + bindings.value(widgetId))
                         .join(QLatin1Char('\n')));
    }
    return true;
}

// A value of the settings file as one line: a list's entries one after another.
inline QString settingText(const QVariant &value)
{
    if (!value.isValid())
        return QStringLiteral("(none)");
    return value.metaType().id() == QMetaType::QStringList || value.metaType().id() == QMetaType::QVariantList
        ? value.toStringList().join(QStringLiteral(", "))
        : value.toString();
}

// The background as its three keys; one that was never written is shown as none.
inline QString backgroundText(const QVariant &mode, const QVariant &color, const QVariant &imageSource)
{
    return QStringLiteral("mode=%1 color=%2 imageSource=%3")
        .arg(settingText(mode), settingText(color), settingText(imageSource.isValid() ? QVariant(imageSource.toString()) : imageSource));
}

// The keys of the settings file that a form edits, with the settings view each belongs to; a status
// target of the stored list belongs to the target, by its id.
inline void readSettingsInto(Snapshot &snapshot)
{
    // The program's own settings, as it stores them: what it has written and not yet synced counts.
    QSettings settings;
    static const QList<std::pair<QString, QString>> keysOfViews = {
        {QStringLiteral("StatusReporter/enabled"), QStringLiteral("notifications")},
        {QStringLiteral("Updates/checkOnStartup"), QStringLiteral("updates")},
        {QStringLiteral("Updates/includePrereleases"), QStringLiteral("updates")},
        {QStringLiteral("Appearance/accentKey"), QStringLiteral("appearance")},
        {QStringLiteral("Dashboard/graphColors"), QStringLiteral("dashboard")},
    };
    for (const auto &[key, view] : keysOfViews) {
        if (settings.contains(key))
            snapshot.add(Kind::Setting, settingsKey(view, key), settingText(settings.value(key)));
    }
    const QJsonArray targets = QJsonDocument::fromJson(settings.value(QStringLiteral("StatusReporter/targets")).toString().toUtf8()).array();
    for (qsizetype index = 0; index < targets.size(); ++index) {
        const QJsonObject target = targets.at(index).toObject();
        snapshot.add(Kind::StatusTarget, statusTarget(target.value(QStringLiteral("id")).toString()),
                     QString::fromUtf8(QJsonDocument(target).toJson(QJsonDocument::Compact)));
    }
    settings.beginGroup(QStringLiteral("dashboard/background"));
    snapshot.add(Kind::Background, background(),
                 backgroundText(settings.value(QStringLiteral("mode")), settings.value(QStringLiteral("color")),
                                settings.value(QStringLiteral("imageSource"))));
}

} // namespace detail

/// The items as the database and the settings file hold them now; nothing when it cannot be read (held by the program).
inline std::optional<Snapshot> read()
{
    const QString connection = QStringLiteral("randomUserStoredContent");
    std::optional<Snapshot> snapshot;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(SqliteDataAccess::databasePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        // One read transaction: the tables as they stood at one moment.
        if (db.open() && db.transaction()) {
            Snapshot read;
            if (detail::readInto(db, read)) {
                detail::readSettingsInto(read);
                snapshot = std::move(read);
            }
            db.rollback();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return snapshot;
}

} // namespace StoredContent
