#pragma once

#include <QObject>
#include <QString>

class QQmlEngine;
class QJSEngine;

namespace Onboarding {

// Tells first runs, upgrades and ordinary starts apart, once per start, and remembers whether the
// welcome and what's-new dialogs are still to be shown.
class OnboardingManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LaunchKind launchKind READ launchKind CONSTANT)
    Q_PROPERTY(QString currentVersion READ currentVersion CONSTANT)
    Q_PROPERTY(bool welcomePending READ welcomePending NOTIFY welcomePendingChanged)
    Q_PROPERTY(bool whatsNewPending READ whatsNewPending NOTIFY whatsNewPendingChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes CONSTANT)

public:
    enum LaunchKind {
        Normal = 0,
        FirstRun = 1,
        Upgraded = 2,
    };
    Q_ENUM(LaunchKind)

    static constexpr const char *ReleaseNotesResource = ":/res/RELEASE-NOTES.md";

    explicit OnboardingManager(QObject *parent = nullptr);

    /// The process-wide instance; the QML singleton hands out the same object.
    static OnboardingManager &instance();
    static OnboardingManager *create(QQmlEngine *engine, QJSEngine *);

    LaunchKind launchKind() const { return m_launchKind; }
    QString currentVersion() const { return m_currentVersion; }
    bool welcomePending() const { return m_welcomePending; }
    bool whatsNewPending() const { return m_whatsNewPending; }
    QString releaseNotes() const { return m_releaseNotes; }

    Q_INVOKABLE void markWelcomeSeen();
    Q_INVOKABLE void markWhatsNewSeen();

signals:
    void welcomePendingChanged();
    void whatsNewPendingChanged();

private:
    static QString readReleaseNotes();
    static LaunchKind decideLaunchKind(const QString &lastVersion, const QString &currentVersion,
                                       bool hasOlderSessionState);
    void storeCurrentVersion();

    LaunchKind m_launchKind = Normal;
    QString m_currentVersion;
    QString m_releaseNotes;
    bool m_welcomePending = false;
    bool m_whatsNewPending = false;
};

} // namespace Onboarding
