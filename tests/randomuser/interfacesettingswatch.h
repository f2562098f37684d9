#pragma once

// Checks that a value set in the interface form lands in the interface the form names, and in no
// other. Before an action it notes the interface the form names (the session on show and the name
// in the form's header) and the settings that the session database holds for every interface;
// after the action, any interface whose stored settings changed must be the one the form named
// before or after it: a value typed in one interface is committed as the form moves on to another,
// in the action that moves it.

#include "storage/sqlitedataaccess.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <optional>

class InterfaceSettingsWatch
{
public:
    struct Interface
    {
        int sessionId = -1;
        QString name;

        bool operator==(const Interface &other) const { return sessionId == other.sessionId && name == other.name; }
        QString describe() const
        {
            return name.isEmpty() ? QStringLiteral("no interface")
                                  : QStringLiteral("\"%1\" of session %2").arg(name).arg(sessionId);
        }
    };

    struct Stored
    {
        Interface owner;
        QJsonObject settings;
    };
    using Rows = QHash<int, Stored>; // by row id

    /// The stored interfaces as the database holds them now; nothing when it cannot be read.
    static std::optional<Rows> readRows()
    {
        const QString connection = QStringLiteral("randomUserInterfaces");
        std::optional<Rows> rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(SqliteDataAccess::databasePath());
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
            if (db.open()) {
                QSqlQuery query(db);
                if (query.exec(QStringLiteral("SELECT id, session_id, instance_name, configuration FROM com_interfaces"))) {
                    rows.emplace();
                    while (query.next()) {
                        rows->insert(query.value(0).toInt(),
                                     {{query.value(1).toInt(), query.value(2).toString()},
                                      QJsonDocument::fromJson(query.value(3).toByteArray()).object()});
                    }
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        return rows;
    }

    /// The interface the form names: its session and its name; none before the page is made.
    static Interface namedByForm(QQuickWindow *window)
    {
        auto *panel = window ? window->findChild<QQuickItem *>(QStringLiteral("comConfigPanel")) : nullptr;
        QObject *state = panel ? panel->property("viewState").value<QObject *>() : nullptr;
        if (!state)
            return {};
        return {state->property("viewedSessionId").toInt(), state->property("currentInstanceName").toString()};
    }

    void before(QQuickWindow *window)
    {
        m_namedBefore = namedByForm(window);
        m_before = readRows();
    }

    /// Empty when every changed setting belongs to an interface the form named, else what went where.
    QString misplacedAfter(QQuickWindow *window)
    {
        const Interface namedAfter = namedByForm(window);
        m_after = readRows();
        if (!m_before || !m_after)
            return {};
        for (auto row = m_after->cbegin(); row != m_after->cend(); ++row) {
            const auto old = m_before->constFind(row.key());
            if (old == m_before->cend() || old->settings == row->settings)
                continue;
            if (row->owner == m_namedBefore || row->owner == namedAfter || old->owner == m_namedBefore
                || old->owner == namedAfter)
                continue;
            return QStringLiteral("the settings of %1 changed (%2) while the form named %3%4")
                .arg(row->owner.describe(), changes(old->settings, row->settings), m_namedBefore.describe(),
                     namedAfter == m_namedBefore ? QString() : QStringLiteral(" and then %1").arg(namedAfter.describe()));
        }
        return {};
    }

    /// The names of the stored interfaces as read after the last action.
    QStringList names() const
    {
        QStringList names;
        if (m_after) {
            for (const Stored &row : *m_after)
                names << row.owner.name;
        }
        names.removeDuplicates();
        return names;
    }

private:
    static QString changes(const QJsonObject &before, const QJsonObject &after)
    {
        QStringList keys = before.keys() + after.keys();
        keys.removeDuplicates();
        QStringList changed;
        for (const QString &key : std::as_const(keys)) {
            if (before.value(key) != after.value(key))
                changed << QStringLiteral("%1: %2 -> %3").arg(key, text(before.value(key)), text(after.value(key)));
        }
        return changed.join(QStringLiteral(", "));
    }

    static QString text(const QJsonValue &value)
    {
        if (value.isUndefined())
            return QStringLiteral("(none)");
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    }

    Interface m_namedBefore;
    std::optional<Rows> m_before;
    std::optional<Rows> m_after;
};
