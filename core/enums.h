#pragma once

#include <QObject>

// The enumerations shared by the core, the plug-ins and the user interface.
// A holder class only, so that the enumerations carry a meta-object named "Enums".
class Enums : public QObject
{
    Q_OBJECT

public:
    // State of one interface instance. DisConnected, ConnectError and ConnectionLost are idle,
    // every other state is busy.
    enum class ComState {
        DisConnected = 0,
        Connecting = 1,
        Connected = 2,
        DisConnecting = 3,
        ConnectError = 4,
        NotReceivingData = 5,
        ConnectionLost = 6,
        WaitingForData = 7,
        Reconnecting = 8,
    };
    Q_ENUM(ComState)

    // Severity of diagnostics and user notifications.
    enum class NotificationSeverity {
        Info = 0,
        Success = 1,
        Warning = 2,
        Error = 3,
    };
    Q_ENUM(NotificationSeverity)

    // Whether a plug-in type needs a configured signal list, finds its signals while running, or both.
    enum class SignalDiscoveryMode {
        FileSchema = 0,
        AutoDiscover = 1,
        HybridDiscover = 2,
    };
    Q_ENUM(SignalDiscoveryMode)

    // Status of a recording run.
    enum class LoggingSessionStatus {
        Active = 0,
        Paused = 1,
        Completed = 2,
        Interrupted = 3,
    };
    Q_ENUM(LoggingSessionStatus)

    // Overall recording state shown to the user.
    enum class RecordingState {
        Idle = 0,
        AwaitingData = 1,
        Recording = 2,
        Degraded = 3,
        NothingWritten = 4,
    };
    Q_ENUM(RecordingState)

    // Outcome of opening the session database.
    enum class DbInitResult {
        Created = 0,
        Exists = 1,
        Failed = 2,
    };
    Q_ENUM(DbInitResult)

    // True for DisConnected, ConnectError and ConnectionLost.
    static constexpr bool isIdle(ComState state)
    {
        return state == ComState::DisConnected || state == ComState::ConnectError
            || state == ComState::ConnectionLost;
    }
};
