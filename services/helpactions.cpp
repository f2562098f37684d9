/*
 * Supplies version and system facts as text, opens web pages in the desktop's browser and puts the
 * system facts on the clipboard. The facts are worked out on each call, except the notices text,
 * which is kept after its first successful read.
 */
#include "services/helpactions.h"

#include "services/deployment.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QSettings>
#include <QSysInfo>

HelpActions &HelpActions::instance()
{
    static HelpActions actions;
    return actions;
}

HelpActions::HelpActions(QObject *parent)
    : QObject(parent)
{
}

QString HelpActions::appVersion() const
{
    return QCoreApplication::applicationVersion();
}

QString HelpActions::qtVersion() const
{
    return QString::fromLatin1(qVersion());
}

QString HelpActions::systemInfo() const
{
    // The multi-argument arg() fills all places in one pass, so a "%1" inside a value would not be
    // replaced in turn.
    return QStringLiteral("Tandemix %1\nOS: %2\nArchitecture: %3\nQt: %4")
            .arg(appVersion(), QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(), qtVersion());
}

QString HelpActions::thirdPartyNotices()
{
    // Only text that was read is kept: after a failed open the next call tries, and warns, again.
    if (!m_notices.isEmpty())
        return m_notices;
    QFile file(QString::fromLatin1(NoticesResource));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning("HelpActions: third-party notices resource missing: \"%s\"", NoticesResource);
        return QString();
    }
    m_notices = QString::fromUtf8(file.readAll());
    return m_notices;
}

QString HelpActions::settingsPath() const
{
    // The settings object is built only to learn where the platform keeps the settings for these
    // names.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QCoreApplication::organizationName(),
                     QCoreApplication::applicationName())
            .fileName();
}

void HelpActions::openDocumentation()
{
    QDesktopServices::openUrl(Deployment::webPage("/docs"));
}

void HelpActions::contactUs()
{
    QDesktopServices::openUrl(Deployment::webPage("/contact"));
}

void HelpActions::copySystemInfo()
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(systemInfo(), QClipboard::Clipboard);
}
