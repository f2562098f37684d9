/*
 * Stops a thread by quit, then by terminate, blocking the caller for about 4 s at most.
 */
#include "threadstop.h"

#include <QDebug>
#include <QThread>

void stopThread(QThread *thread, const char *owner)
{
    if (!thread || !thread->isRunning())
        return;
    thread->quit();
    if (thread->wait(3000))
        return;
    qWarning() << owner << "- thread did not finish within timeout, terminating";
    thread->terminate();
    thread->wait(1000);
}
