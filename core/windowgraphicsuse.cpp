#include "core/windowgraphicsuse.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <chrono>

namespace {

std::atomic<int> usesUnderWay {0};

} // namespace

void WindowGraphicsUse::begin()
{
    ++usesUnderWay;
}

void WindowGraphicsUse::end()
{
    if (--usesUnderWay > 0)
        return;
    // Wakes a wait for the last use, which sleeps until an event comes.
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, [] {}, Qt::QueuedConnection);
}

bool WindowGraphicsUse::underWay()
{
    return usesUnderWay > 0;
}

bool WindowGraphicsUse::waitUntilNoneUnderWay(QDeadlineTimer deadline)
{
    // The wait sleeps until an event comes: the last use's end sends one, and so does this timer at
    // the deadline, should a use never end.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    if (!deadline.isForever())
        giveUp.start(std::chrono::milliseconds(qMax<qint64>(deadline.remainingTime(), 0)));
    while (underWay() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    return !underWay();
}
