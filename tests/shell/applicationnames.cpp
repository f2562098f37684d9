// The shell's pages keep settings (the dashboard background), which need the application's names.
#include <QCoreApplication>

namespace {

void setApplicationNames()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(setApplicationNames)
