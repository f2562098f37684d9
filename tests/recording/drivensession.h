#pragma once

// What the recording drivers share: their words on standard output and the session they record,
// whose simulated interface "Demo" delivers "Temperature" and "Pressure".

#include "app/backend.h"
#include "app/sessiondetailsmanager.h"

#include <QSignalSpy>
#include <QString>
#include <QVariantMap>

#include <cstdio>

namespace DrivenSession {

inline const QString Demo = QStringLiteral("Demo");
inline const QString Simulated = QStringLiteral("Simulated");

inline void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

/// Says "error <why>"; the exit code of a driver that could not do its part.
inline int fail(const QString &why)
{
    say(QStringLiteral("error ") + why);
    return 2;
}

/// Starts the program's backend as the window does and waits for the start to end (it reads the
/// recordings of runs left active on a worker first); false when it failed.
inline bool start(Backend *backend)
{
    QSignalSpy initialized(backend, &Backend::initCompleted);
    backend->tryInitialize();
    return backend->isInitialized() || initialized.wait(60000);
}

/// Stores a session of that name with "Demo" and its signals and loads it; its id, or -1 with the
/// reason in error.
inline int create(Backend *backend, const QString &name, QString *error)
{
    QSignalSpy created(backend, &Backend::sessionCreated);
    if (!backend->createSession(name).isSuccess() || created.isEmpty()) {
        *error = QStringLiteral("no session");
        return -1;
    }
    const int sessionId = created.constFirst().constFirst().toInt();
    if (!backend->createComInterface(sessionId, Demo, Simulated).isSuccess()) {
        *error = QStringLiteral("no interface");
        return -1;
    }
    QVariantList signalList;
    for (const QString &signalName : {QStringLiteral("Temperature"), QStringLiteral("Pressure")})
        signalList << QVariantMap{{QStringLiteral("name"), signalName}, {QStringLiteral("dataType"), QStringLiteral("float64")}};
    backend->saveInterfaceSignals(sessionId, Demo, signalList);
    if (!SessionDetailsManager::instance()->loadSession(sessionId)) {
        *error = QStringLiteral("session not loaded");
        return -1;
    }
    return sessionId;
}

/// Says "bytes <n> <path>" after every report of "Demo"'s recording that holds bytes.
inline void reportBytes(Backend *backend)
{
    QObject::connect(backend, &Backend::fileLogStatsChanged, backend, [backend] {
        const QVariantMap stats = backend->fileLogStats().value(Demo).toMap();
        const qint64 bytes = stats.value(QStringLiteral("bytes")).toLongLong();
        if (bytes > 0)
            say(QStringLiteral("bytes %1 %2").arg(bytes).arg(stats.value(QStringLiteral("path")).toString()));
    });
}

} // namespace DrivenSession
