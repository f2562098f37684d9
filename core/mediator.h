#pragma once

#include "core/result.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// In-process bus of named requests. Handlers are registered by key ("session.create"); any component
// can then send a command (answered with a Result), send a query (answered with a QVariant) or publish
// an event (delivered to every subscriber) by key alone. Everything runs synchronously on the caller's
// thread, which in this program is always the GUI thread.
class Mediator : public QObject
{
    Q_OBJECT

public:
    using CommandHandler = std::function<Result(const QVariant &params)>;
    using QueryHandler = std::function<QVariant(const QVariant &params)>;
    using EventHandler = std::function<void(const QVariant &data)>;

    // The process-wide mediator, created on first use and destroyed at process exit.
    static Mediator &instance();

    explicit Mediator(QObject *parent = nullptr);

    // Calls every subscriber of the event with the data. Exceptions of subscribers are not caught.
    Q_INVOKABLE void publishEvent(const QString &event, const QVariant &data);
    Q_INVOKABLE void publishEvent(const QString &event);
    // Runs the command handler; a missing or throwing handler gives a failed Result.
    Q_INVOKABLE Result sendCommand(const QString &command, const QVariant &params);
    Q_INVOKABLE Result sendCommand(const QString &command);
    // Whether a query handler is registered under the key.
    Q_INVOKABLE bool hasQueryHandler(const QString &query) const;
    // Whether a command handler is registered under the key.
    Q_INVOKABLE bool hasCommandHandler(const QString &command) const;
    // Runs the query handler; a missing or throwing handler gives an invalid QVariant and a warning.
    Q_INVOKABLE QVariant sendQuery(const QString &query, const QVariant &params);
    Q_INVOKABLE QVariant sendQuery(const QString &query);

    // Stores the handler; a second registration under the key warns and replaces the first.
    void registerCommandHandler(const QString &command, CommandHandler handler);
    // Stores the handler; a second registration under the key warns and replaces the first.
    void registerQueryHandler(const QString &query, QueryHandler handler);
    // Adds a subscriber to the event and returns its id (counting up from 0 across all events).
    int subscribe(const QString &event, EventHandler handler);

private:
    QHash<QString, QHash<int, EventHandler>> m_subscriptions;
    int m_nextSubscriptionId = 0;
    QHash<QString, CommandHandler> m_commandHandlers;
    QHash<QString, QueryHandler> m_queryHandlers;
};
