// Preloaded into the real program (LD_PRELOAD) by tests that quit it just after a dashboard with a
// video widget shows; the program itself is not changed. Once the window stands, the driver opens the
// Dashboard page, whose dashboard holds a video widget, and quits as soon as the widget has begun
// handing the window's graphics to its video sink, on a thread of its own (or has handed them), in
// the way TANDEMIX_TEST_QUIT_BY names: "close" asks the window to close, "key" presses the quit key,
// "signal" sends the program SIGTERM. It says "quit" on standard output as it quits. From then on the
// program's own quit path decides.
//
// With TANDEMIX_TEST_HOLD_HAND_OVER set, the hand-over is held where GStreamer makes its OpenGL
// context beside the window's, until the quit's end lets the window's thread run again with the
// window still standing. A window that goes while the hand-over is held ends the program at once
// with exit code 3 and says so; going on would make that context share one that is gone.
//
// With TANDEMIX_TEST_SAY_VIDEO_STATUS set, the driver closes the window once the video widget shows its
// status instead, and says that status first ("video status: <text>").
#include "tests/app/preloaddriver.h"
#include "tests/support/itemsearch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include <dlfcn.h>
#include <unistd.h>

namespace {

using PreloadDriver::say;

// The hand-over of the window's graphics to a video sink, held inside GStreamer's context making.
class HandOverHold
{
public:
    static HandOverHold &instance()
    {
        static HandOverHold hold;
        return hold;
    }

    bool enabled() const { return m_enabled; }

    // On the hand-over's thread: waits until let go, then makes the context.
    void enter()
    {
        std::unique_lock lock(m_mutex);
        m_inside = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_letGo; });
    }

    void leave()
    {
        std::lock_guard lock(m_mutex);
        m_inside = false;
    }

    bool inside()
    {
        std::lock_guard lock(m_mutex);
        return m_inside;
    }

    void letGo()
    {
        std::lock_guard lock(m_mutex);
        m_letGo = true;
        m_changed.notify_all();
    }

private:
    HandOverHold()
        : m_enabled(qEnvironmentVariableIsSet("TANDEMIX_TEST_HOLD_HAND_OVER"))
    {
    }

    const bool m_enabled;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_inside = false;
    bool m_letGo = false;
};

class VideoQuitDriver
{
public:
    VideoQuitDriver()
        : m_quitBy(qEnvironmentVariable("TANDEMIX_TEST_QUIT_BY", QStringLiteral("close")))
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
        m_timer.start();
        // The program's end runs on after the event loop; the timer ticks again only where the end
        // lets the window's thread serve its events, with the window still standing.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] { m_quitting = true; });
    }

private:
    void step()
    {
        HandOverHold &hold = HandOverHold::instance();
        if (m_quitting) {
            hold.letGo();
            m_timer.stop();
            return;
        }
        if (m_closed)
            return;
        QQuickWindow *window = PreloadDriver::programWindow();
        if (!window || !window->isExposed())
            return;
        // The quit key reaches the window only while it is the active one.
        if (m_quitBy == QLatin1String("key") && !window->isActive()) {
            window->requestActivate();
            return;
        }
        if (!m_watched) {
            m_watched = window;
            QObject::connect(window, &QObject::destroyed, [] {
                if (HandOverHold::instance().inside()) {
                    say("the window went while its graphics were still being handed to a video sink");
                    std::_Exit(3);
                }
            });
        }
        QQuickItem *view = ItemSearch::named(window->contentItem(), QStringLiteral("mainView"));
        if (!view)
            return;
        if (!m_dashboardAsked) {
            // The Dashboard page, as its navigation button opens it.
            m_dashboardAsked = QMetaObject::invokeMethod(view, "navigateToPage", Q_ARG(QVariant, 2));
            return;
        }
        if (m_sayStatus) {
            const QString status = videoStatus(window);
            if (status.isEmpty())
                return;
            say("video status: " + status.toUtf8());
        } else if (hold.enabled() ? !hold.inside() : !handOverBegun(window)) {
            return;
        }
        say("quit");
        m_closed = true;
        if (m_quitBy == QLatin1String("key"))
            QTest::keySequence(window, QKeySequence::Quit);
        else if (m_quitBy == QLatin1String("signal"))
            ::kill(::getpid(), SIGTERM);
        else
            window->close();
    }

    // Whether a video widget has begun handing the window's graphics to its sink (its output stands
    // aside, not ready, while the hand-over's thread runs) or has already handed them: on a quiet
    // machine the hand-over can begin and end between two steps of the driver, and the quit right
    // after it is as much a quit just after the widget shows.
    static bool handOverBegun(QQuickWindow *window)
    {
        const QList<QObject *> objects = window->findChildren<QObject *>();
        for (QObject *object : objects) {
            if (object->inherits("VideoOutputPreparer") && object->property("output").value<QQuickItem *>())
                return true;
        }
        return false;
    }

    // The status text a video widget shows; empty while none shows one.
    static QString videoStatus(QQuickWindow *window)
    {
        QQuickItem *widget = ItemSearch::firstWhere(window->contentItem(), [](QQuickItem *item) {
            return QByteArray(item->metaObject()->className()).startsWith("VideoWidget");
        });
        QQuickItem *status = widget ? ItemSearch::named(widget, QStringLiteral("statusText")) : nullptr;
        return status && status->isVisible() ? status->property("text").toString() : QString();
    }

    const QString m_quitBy;
    QTimer m_timer;
    const bool m_sayStatus = qEnvironmentVariableIsSet("TANDEMIX_TEST_SAY_VIDEO_STATUS");
    QPointer<QQuickWindow> m_watched;
    bool m_dashboardAsked = false;
    bool m_closed = false;
    bool m_quitting = false;
};

void startDriving()
{
    PreloadDriver::start<VideoQuitDriver>();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)

using CreateContext = int (*)(void *display, void *other, void **context, void **error);

// GStreamer's gst_gl_display_create_context(), which the video sink calls as it is handed the
// window's graphics.
extern "C" int gst_gl_display_create_context(void *display, void *other, void **context, void **error)
{
    // GStreamer's GL library comes with Qt's media plug-in, out of the preloaded library's reach.
    static const auto createContext = reinterpret_cast<CreateContext>(
            ::dlsym(::dlopen("libgstgl-1.0.so.0", RTLD_NOW | RTLD_NOLOAD), "gst_gl_display_create_context"));
    HandOverHold &hold = HandOverHold::instance();
    if (!hold.enabled())
        return createContext(display, other, context, error);
    hold.enter();
    const int made = createContext(display, other, context, error);
    hold.leave();
    return made;
}
