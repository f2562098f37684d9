#include "app/messagehandler.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>

namespace {

bool coloursEnabled()
{
    // Decided once per process; later changes of the variable have no effect.
    static const bool enabled = qEnvironmentVariableIsSet("TANDEMIX_COLOR_OUTPUT")
            && qEnvironmentVariableIntValue("TANDEMIX_COLOR_OUTPUT") == 1;
    return enabled;
}

} // namespace

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Q_UNUSED(context)
    const bool colours = coloursEnabled();

    const char *levelColour = "";
    const char *tag = "";
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        return;
    case QtWarningMsg:
        levelColour = "\033[33m";
        tag = "WARN ";
        break;
    case QtCriticalMsg:
        levelColour = "\033[31m";
        tag = "CRIT ";
        break;
    case QtFatalMsg:
        levelColour = "\033[31m\033[1m";
        tag = "FATAL";
        break;
    }

    const QString grey = colours ? QStringLiteral("\033[90m") : QString();
    const QString reset = colours ? QStringLiteral("\033[0m") : QString();
    const QString level = colours ? QString::fromLatin1(levelColour) : QString();

    // Substituted one by one so that a "%1" inside the message stays as it is.
    const QString line = QStringLiteral("%1[%2]%3 %4[%5]%6 %7")
                                 .arg(grey)
                                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz")))
                                 .arg(reset)
                                 .arg(level)
                                 .arg(QLatin1String(tag))
                                 .arg(reset)
                                 .arg(message);

    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);

    if (type == QtFatalMsg)
        std::abort();
}
