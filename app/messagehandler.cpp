#include "app/messagehandler.h"

#include <QDateTime>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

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

// Qt's font matching says "OpenType support missing" for every font it tries for a text in a script
// that needs OpenType shaping (Tamil, Devanagari, ...) and that the font cannot shape: one text typed
// in such a script gives a line per installed family and font size, hundreds within seconds. The
// first line for each script is kept; the repeats say nothing new.
bool repeatsAFontMatchingNotice(QtMsgType type, const QString &message)
{
    if (type != QtWarningMsg)
        return false;
    static const QRegularExpression notice(QStringLiteral("^\\s*OpenType support missing for \".*\", script (\\d+)$"));
    const QRegularExpressionMatch match = notice.match(message);
    if (!match.hasMatch())
        return false;
    static QMutex mutex;
    static QSet<int> reportedScripts;
    const QMutexLocker lock(&mutex);
    const int script = match.captured(1).toInt();
    if (reportedScripts.contains(script))
        return true;
    reportedScripts.insert(script);
    return false;
}

} // namespace

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Q_UNUSED(context)
    if (repeatsAFontMatchingNotice(type, message))
        return;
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
