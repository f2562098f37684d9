#include "app/onboardingmanager.h"

#include "services/semver.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QJSEngine>
#include <QSettings>

namespace Onboarding {

namespace {

const QString LastRunVersionKey = QStringLiteral("Onboarding/lastRunVersion");
// Set while a first run's welcome is still to be acknowledged: the session state that first run
// leaves behind must not make the next start look like one of an installation from before
// onboarding existed.
const QString WelcomeUnseenKey = QStringLiteral("Onboarding/welcomeUnseen");
const QString ActiveSessionKey = QStringLiteral("session/activeSessionId");

} // namespace

OnboardingManager::OnboardingManager(QObject *parent)
    : QObject(parent)
    , m_currentVersion(QCoreApplication::applicationVersion())
    , m_releaseNotes(readReleaseNotes().trimmed())
{
    QSettings settings;
    const QString lastVersion = settings.value(LastRunVersionKey).toString();
    const bool olderSessionState = settings.contains(ActiveSessionKey) && !settings.value(WelcomeUnseenKey).toBool();
    m_launchKind = decideLaunchKind(lastVersion, m_currentVersion, olderSessionState);
    m_welcomePending = m_launchKind == FirstRun;
    if (m_welcomePending)
        settings.setValue(WelcomeUnseenKey, true);
    m_whatsNewPending = m_launchKind == Upgraded && !m_releaseNotes.isEmpty();

    // A start that shows no dialog is complete at once; otherwise the dialog's acknowledgement
    // stores the version, so an unacknowledged dialog is offered again next time.
    if (!m_welcomePending && !m_whatsNewPending && lastVersion != m_currentVersion)
        settings.setValue(LastRunVersionKey, m_currentVersion);
}

OnboardingManager &OnboardingManager::instance()
{
    static OnboardingManager manager;
    return manager;
}

OnboardingManager *OnboardingManager::create(QQmlEngine *, QJSEngine *)
{
    OnboardingManager *manager = &instance();
    QJSEngine::setObjectOwnership(manager, QJSEngine::CppOwnership);
    return manager;
}

void OnboardingManager::markWelcomeSeen()
{
    storeCurrentVersion();
    if (!m_welcomePending)
        return;
    m_welcomePending = false;
    emit welcomePendingChanged();
}

void OnboardingManager::markWhatsNewSeen()
{
    storeCurrentVersion();
    if (!m_whatsNewPending)
        return;
    m_whatsNewPending = false;
    emit whatsNewPendingChanged();
}

QString OnboardingManager::readReleaseNotes()
{
    const QString path = QString::fromLatin1(ReleaseNotesResource);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "OnboardingManager: release notes resource missing:" << path;
        return {};
    }
    return QString::fromUtf8(file.readAll()).trimmed();
}

OnboardingManager::LaunchKind OnboardingManager::decideLaunchKind(const QString &lastVersion,
                                                                  const QString &currentVersion,
                                                                  bool hasOlderSessionState)
{
    // An installation from before onboarding existed left session state but no version.
    if (lastVersion.isEmpty())
        return hasOlderSessionState ? Upgraded : FirstRun;
    const SemVer current = SemVer::parse(currentVersion);
    if (!current.valid)
        return Normal;
    const SemVer last = SemVer::parse(lastVersion);
    if (!last.valid)
        return Upgraded;
    return SemVer::compare(current, last) > 0 ? Upgraded : Normal;
}

void OnboardingManager::storeCurrentVersion()
{
    QSettings settings;
    settings.setValue(LastRunVersionKey, m_currentVersion);
    settings.remove(WelcomeUnseenKey);
}

} // namespace Onboarding
