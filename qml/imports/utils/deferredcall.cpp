#include "deferredcall.h"

#include <QQmlContext>

void DeferredCall::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Queued to this object: Qt drops the call with it when it is deleted first.
    QMetaObject::invokeMethod(this, &DeferredCall::run, Qt::QueuedConnection);
}

void DeferredCall::run()
{
    m_scheduled = false;
    // The context of a delegate that its view dropped is gone while the delegate itself waits
    // for its deletion: nothing of it can be reached any more.
    const QQmlContext *context = qmlContext(this);
    if (!context || !context->isValid())
        return;
    emit triggered();
}
