#pragma once

#include "core/enums.h"

#include <QObject>
#include <QString>
#include <QStringList>

// What the models, which sit above the application layer, read of it: the events the application
// logs, the interface names stored for a session and the palette of the multi-signal graph. The
// models include only this header. The application implements SessionCatalogue and GraphPalette
// and hands them in when its singletons are made; its events and palette changes reach the models
// through the signals here. Until a part is handed in, its answer is empty (sessions) or the
// factory palette. One process-wide instance on the GUI thread, made before what is handed in,
// so it outlives it.
class ApplicationContext : public QObject
{
    Q_OBJECT

public:
    /// The stored sessions, as far as the models read them.
    class SessionCatalogue
    {
    public:
        virtual ~SessionCatalogue() = default;
        /// The interface names stored for the session; empty for none or while no database is open.
        virtual QStringList sessionInterfaceNames(int sessionId) const = 0;
    };

    /// The palette the multi-signal graph colours its slots from.
    class GraphPalette
    {
    public:
        virtual ~GraphPalette() = default;
        /// GraphColorCount colour texts.
        virtual QStringList graphColors() const = 0;
    };

    /// Colours in a graph palette.
    static constexpr int GraphColorCount = 6;
    /// The palette before any choice of the user.
    static QStringList factoryGraphColors();

    /// The process-wide instance, created on first use.
    static ApplicationContext &instance();

    explicit ApplicationContext(QObject *parent = nullptr);

    /// Hands the session catalogue in; it must live as long as the context.
    void setSessionCatalogue(const SessionCatalogue *catalogue);
    /// Hands the palette in (it must live as long as the context); emits graphColorsChanged when
    /// its colours differ from those in effect before.
    void setGraphPalette(const GraphPalette *palette);

    /// The catalogue's answer; empty without a catalogue or for a session id below 1.
    QStringList sessionInterfaceNames(int sessionId) const;
    /// The palette's colours, or the factory palette while none is handed in.
    QStringList graphColors() const;

signals:
    /// The application logged an event for the event log.
    void eventLogged(const QString &source, const QString &message, Enums::NotificationSeverity severity,
                     const QString &detail);
    /// The colours of the graph palette changed.
    void graphColorsChanged();

private:
    const SessionCatalogue *m_sessionCatalogue = nullptr;
    const GraphPalette *m_graphPalette = nullptr;
};
