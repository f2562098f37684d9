#pragma once

#include "bench/common/offscreenquick.h"

#include <QList>
#include <QQuickItem>

#include <functional>

/// The frames on a dashboard canvas under root (the frame items named "widgetFrame_<id>").
inline QList<QQuickItem *> framesOf(QQuickItem *root)
{
    QList<QQuickItem *> frames;
    const std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
        for (QQuickItem *child : item->childItems()) {
            if (child->objectName().startsWith(QLatin1String("widgetFrame_")))
                frames.append(child);
            else
                walk(child);
        }
    };
    walk(root);
    return frames;
}

/// The widget a frame's loader shows, or null while it has none.
inline QObject *contentOf(QQuickItem *frame)
{
    QQuickItem *loader = findItem(frame, QStringLiteral("contentLoader"));
    return loader ? loader->property("item").value<QObject *>() : nullptr;
}
