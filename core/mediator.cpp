/*
 * Routes named requests to handlers kept in hash tables. A command or query key has one handler,
 * while an event can have many subscribers, told apart by id. Sending looks up the key, copies
 * what it finds and calls it directly, so the handler has finished before the sender goes on, and
 * it may itself send or register. The tables have no lock, so calls must stay on one thread.
 */
#include "core/mediator.h"

#include <QDebug>

#include <exception>

Mediator &Mediator::instance()
{
    static Mediator mediator;
    return mediator;
}

Mediator::Mediator(QObject *parent)
    : QObject(parent)
{
}

void Mediator::publishEvent(const QString &event, const QVariant &data)
{
    const auto it = m_subscriptions.constFind(event);
    if (it == m_subscriptions.constEnd())
        return;
    // A private copy: subscriptions made by a handler join from the next publication on.
    const QHash<int, EventHandler> subscribers = it.value();
    // QHash has no defined order, so subscribers must not depend on being called in the order of
    // their ids. An exception from one skips those after it.
    for (const EventHandler &handler : subscribers)
        handler(data);
}

void Mediator::publishEvent(const QString &event)
{
    publishEvent(event, QVariant());
}

Result Mediator::sendCommand(const QString &command, const QVariant &params)
{
    const auto it = m_commandHandlers.constFind(command);
    if (it == m_commandHandlers.constEnd())
        return Result(false, QStringLiteral("No handler registered for command: %1").arg(command));
    // Copy the handler so that a handler that registers under its own key is not destroyed while it runs.
    const CommandHandler handler = it.value();
    // Only exceptions derived from std::exception become a failed Result; anything else thrown
    // reaches the sender.
    try {
        return handler(params);
    } catch (const std::exception &error) {
        return Result(false, QStringLiteral("Command failed: %1").arg(QString::fromUtf8(error.what())));
    }
}

Result Mediator::sendCommand(const QString &command)
{
    return sendCommand(command, QVariant());
}

bool Mediator::hasQueryHandler(const QString &query) const
{
    return m_queryHandlers.contains(query);
}

bool Mediator::hasCommandHandler(const QString &command) const
{
    return m_commandHandlers.contains(command);
}

QVariant Mediator::sendQuery(const QString &query, const QVariant &params)
{
    const auto it = m_queryHandlers.constFind(query);
    if (it == m_queryHandlers.constEnd()) {
        qWarning() << "No handler registered for query:" << query;
        // A handler may also answer with an invalid QVariant; hasQueryHandler() tells the two
        // cases apart.
        return QVariant();
    }
    // Copied for the same reason as in sendCommand().
    const QueryHandler handler = it.value();
    try {
        return handler(params);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Query failed:" << QString::fromUtf8(error.what());
        return QVariant();
    }
}

QVariant Mediator::sendQuery(const QString &query)
{
    return sendQuery(query, QVariant());
}

void Mediator::registerCommandHandler(const QString &command, CommandHandler handler)
{
    if (m_commandHandlers.contains(command))
        qWarning() << "Command handler already registered for:" << command;
    m_commandHandlers.insert(command, std::move(handler));
}

void Mediator::registerQueryHandler(const QString &query, QueryHandler handler)
{
    if (m_queryHandlers.contains(query))
        qWarning() << "Query handler already registered for:" << query;
    m_queryHandlers.insert(query, std::move(handler));
}

int Mediator::subscribe(const QString &event, EventHandler handler)
{
    const int id = m_nextSubscriptionId++;
    // The first subscriber creates the event's inner table. Subscribing to A, B and A again gives
    // ids 0, 1 and 2, so A holds 0 and 2.
    m_subscriptions[event].insert(id, std::move(handler));
    return id;
}
