// The program's window while the user goes to another session: how long the GUI thread is held by a
// click on the session in the Sessions list (its details and interfaces are read and shown) and by
// making it the active session and opening its dashboard, which holds a video widget. The session
// has an interface of every plug-in type. Needs a display (run under Xvfb with Mesa's OpenGL); runs
// in a throw-away data folder of its own.

#include "bench/common/programbench.h"
#include "../log/benchratios.h"
#include "app/backend.h"
#include "com/cominterfacefactory.h"
#include "com/commanager.h"
#include "models/dashboardmanager.h"
#include "tests/support/boundboard.h"
#include "tests/support/programwindow.h"
#include "tests/support/threadholdmeter.h"
#include "tests/support/timerwaits.h"
#include "video/mediabackendwarmup.h"

#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

const QString SessionName = QStringLiteral("Rig");

QQuickItem *findItem(QQuickItem *root, const std::function<bool(QQuickItem *)> &matches)
{
    if (!root)
        return nullptr;
    if (matches(root))
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, matches))
            return found;
    }
    return nullptr;
}

// The row of the named session in the Sessions list, once the list shows it.
QQuickItem *sessionRow(QQuickWindow *window, const QString &name)
{
    auto *list = window->findChild<QQuickItem *>(QStringLiteral("sessionList"));
    return findItem(list, [&](QQuickItem *item) {
        return item->isVisible() && item->property("itemTitle").toString() == name;
    });
}

// The object of the Sessions page that switches the active session as the page's own menu does.
QObject *sessionsPage(QQuickWindow *window)
{
    auto *panel = window->findChild<QQuickItem *>(QStringLiteral("sessionNavPanel"));
    for (QQuickItem *item = panel; item; item = item->parentItem()) {
        if (item->metaObject()->indexOfMethod("requestSetActiveSession(QVariant)") >= 0)
            return item;
    }
    return nullptr;
}

// Runs the event loop while step goes on and until done holds, then a second more; the longest
// time the GUI thread was held meanwhile, or -1 when done did not come within a minute.
qint64 longestHoldWhile(const std::function<void()> &step, const std::function<bool()> &done)
{
    ThreadHoldMeter meter;
    meter.start();
    step();
    const bool came = QTest::qWaitFor(done, 60000);
    TimerWaits::letPeriodsPass(100, 10);
    meter.stop();
    return came ? meter.longestHoldMs() : -1;
}

int fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    prepareProgramProcess(home);
    QGuiApplication app(argc, argv);
    // As the program starts: the media back-end is made ready on a thread of its own.
    MediaBackendWarmUp::start();
    struct WarmUpEnd
    {
        ~WarmUpEnd() { MediaBackendWarmUp::finish(); }
    } warmUpEnd;
    prepareProgramApplication();

    ProgramWindow program;
    const ProgramEnd end(program);
    if (const QString failure = program.load(); !failure.isEmpty()) {
        std::fprintf(stderr, "the window did not open: %s\n", qPrintable(failure));
        return 1;
    }
    QQuickWindow *window = program.window();
    if (!QTest::qWaitFor([] { return Backend::instance()->isInitialized(); }, 60000))
        return fail("the start did not finish");
    if (const QString failure = program.waitForPages(); !failure.isEmpty())
        return fail(qPrintable(failure));

    // A second session with an interface of every type and a dashboard that shows a video stream.
    Backend *backend = Backend::instance();
    QSignalSpy created(backend, &Backend::sessionCreated);
    if (!backend->createSession(SessionName).isSuccess() || created.isEmpty())
        return fail("the session could not be made");
    const int sessionId = created.first().first().toInt();
    const QStringList types = Com::ComManager::instance().factory()->pluginNames();
    for (const QString &type : types) {
        const QString instance = QStringLiteral("If %1").arg(type).remove(QLatin1Char(' '));
        if (!backend->createComInterface(sessionId, instance, type).isSuccess())
            return fail("an interface could not be made");
    }
    DashboardManager &dashboards = DashboardManager::instance();
    const int dashboardId = dashboards.getOrCreateSingleDashboard(sessionId);
    if (dashboardId <= 0 || dashboards.addWidget(dashboardId, QStringLiteral("video"), 0, 0, 4, 3, QString()) <= 0)
        return fail("the video widget could not be placed");

    QQuickItem *view = BoundBoard::mainView(window);
    QMetaObject::invokeMethod(view, "navigateToPage", Q_ARG(QVariant, 1)); // the Sessions page
    QObject *page = sessionsPage(window);
    if (!page)
        return fail("no sessions page");
    QMetaObject::invokeMethod(page->property("sessionListStore").value<QObject *>(), "refreshSessions");
    // The list is read again as the new session, its interfaces and its dashboard come; the row
    // clicked is the one standing once the list has settled.
    QPointer<QQuickItem> row;
    const auto rowStands = [&] {
        QQuickItem *found = sessionRow(window, SessionName);
        const bool stands = found && found == row;
        row = found;
        return stands;
    };
    if (!QTest::qWaitFor([&] { return rowStands() && TimerWaits::letPeriodsPass(100, 5) && rowStands(); }, 60000)) {
        auto *list = window->findChild<QQuickItem *>(QStringLiteral("sessionList"));
        std::fprintf(stderr, "list %p visible %d count %d\n", (void *)list, list ? list->isVisible() : -1,
                     list ? list->property("count").toInt() : -1);
        findItem(list, [](QQuickItem *item) {
            if (item->property("itemTitle").isValid())
                std::fprintf(stderr, "row %s visible %d\n", qPrintable(item->property("itemTitle").toString()), item->isVisible());
            return false;
        });
        return fail("the session is not listed");
    }

    const qint64 viewHoldMs = longestHoldWhile(
            [&] {
                if (row)
                    QTest::mouseClick(window, Qt::LeftButton, {}, row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
            },
            [&] { return page->property("sessionDetailsStore").value<QObject *>()->property("viewedSessionId").toInt() == sessionId; });
    if (viewHoldMs < 0)
        return fail("the click did not show the session");
    std::printf("click on a session with an interface of each of %d types: GUI thread held at most %lld ms\n",
                int(types.size()), viewHoldMs);

    const qint64 activateHoldMs = longestHoldWhile(
            [&] {
                QMetaObject::invokeMethod(page, "requestSetActiveSession", Q_ARG(QVariant, sessionId));
                QMetaObject::invokeMethod(view, "navigateToPage", Q_ARG(QVariant, 2));
            },
            [&] {
                return findItem(window->contentItem(), [](QQuickItem *item) {
                           return item->isVisible() && QByteArray(item->metaObject()->className()).startsWith("VideoWidget");
                       }) != nullptr;
            });
    if (activateHoldMs < 0)
        return fail("the session's dashboard did not show its video widget");
    std::printf("making it active and showing its dashboard with a video widget: GUI thread held at most %lld ms\n",
                activateHoldMs);

    printRatio("longest GUI hold, click on a session in the list, ms", double(viewHoldMs), 100, false);
    printRatio("longest GUI hold, switch to a session with a video widget, ms", double(activateHoldMs), 100, false);
    return BenchVerdict::exitStatus();
}
