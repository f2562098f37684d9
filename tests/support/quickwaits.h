// Waits for Qt Quick items in window tests. A click or a comparison must not meet an item while a
// transition, a fade or a list still moves it, and a test must not guess how long that takes on a busy
// machine: these helpers wait for frames, not for time.
#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>

namespace QuickWaits {

// The item's box in scene coordinates.
inline QRectF sceneBox(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Waits until the item shows with a size and has kept its place and size in the scene over two frames
// in a row of its window. The window is asked for a frame at every poll, so a still scene draws too.
// The time limit only guards against a hang: the first frames of a new window compile its shaders,
// which takes a busy machine many seconds.
// Returns an empty text on success, else why it did not come to rest (also when the item was destroyed
// meanwhile, as a list's row is when the list builds its rows anew).
inline QString waitUntilAtRest(QQuickItem *item, int timeoutMs = 60000)
{
    if (!item)
        return QStringLiteral("no item");
    QQuickWindow *window = item->window();
    if (!window)
        return QStringLiteral("%1 is in no window").arg(item->objectName());
    const QPointer<QQuickItem> alive = item;
    const QString name = item->objectName();
    QRectF last;
    int restingFrames = 0;
    const QMetaObject::Connection connection
        = QObject::connect(window, &QQuickWindow::afterAnimating, item, [&] {
              const QRectF box = sceneBox(item);
              const bool shown = item->isVisible() && item->width() > 0 && item->height() > 0;
              restingFrames = shown && box == last ? restingFrames + 1 : 0;
              last = box;
          });
    const bool rested = QTest::qWaitFor(
        [&] {
            if (!alive)
                return true;
            window->update();
            return restingFrames >= 2;
        },
        timeoutMs);
    if (!alive)
        return QStringLiteral("%1 was destroyed while it was waited for").arg(name);
    QObject::disconnect(connection);
    if (rested)
        return {};
    return QStringLiteral("%1 did not come to rest (visible %2, box %3,%4 %5x%6)")
        .arg(name)
        .arg(item->isVisible())
        .arg(last.x())
        .arg(last.y())
        .arg(last.width())
        .arg(last.height());
}

// Waits until the window has advanced its animations count times, asking for a frame at every poll so
// that a still scene draws too. With the threaded render loop the window syncs a frame only after the
// render thread has drawn the one before, so after two of them the scene graph has drawn every change
// made before the wait. The time limit only guards against a hang.
inline bool framesShown(QQuickWindow *window, int count, int timeoutMs = 30000)
{
    if (!window)
        return false;
    const QPointer<QQuickWindow> alive = window;
    int frames = 0;
    const QMetaObject::Connection connection =
        QObject::connect(window, &QQuickWindow::afterAnimating, window, [&frames] { ++frames; });
    const bool shown = QTest::qWaitFor(
        [&] {
            if (!alive)
                return true;
            alive->update();
            return frames >= count;
        },
        timeoutMs);
    QObject::disconnect(connection);
    return shown && alive;
}

} // namespace QuickWaits

// Fails the test with the reason when the item does not come to rest.
#define TM_WAIT_AT_REST(item)                                                                                        \
    do {                                                                                                             \
        const QString atRestFailure = QuickWaits::waitUntilAtRest(item);                                              \
        QVERIFY2(atRestFailure.isEmpty(), qPrintable(atRestFailure));                                                \
    } while (false)
