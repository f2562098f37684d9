#include "core/windowgraphicsuse.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>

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

void WindowGraphicsUse::waitUntilNoneUnderWay()
{
    while (underWay())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}
