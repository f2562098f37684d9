// Preloaded into the real program (LD_PRELOAD) by tests that quit it while a field still holds the
// keyboard; the program itself is not changed. Once the window stands, the driver goes to the
// Settings page and its "Notifications" page as a user does, types TANDEMIX_TEST_TYPED into the first
// status target's name field without leaving it, says "typed" on standard output and presses the
// quit key. From then on the program's own quit path decides what becomes of the typed text.
#include "tests/app/preloaddriver.h"
#include "tests/support/itemsearch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <unistd.h>

namespace {

using PreloadDriver::say;

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

class TypingDriver
{
public:
    TypingDriver()
        : m_typed(qEnvironmentVariable("TANDEMIX_TEST_TYPED"))
    {
        m_timer.setInterval(100);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
        m_timer.start();
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] { m_timer.stop(); });
    }

private:
    enum class Step { OpenSettings, OpenNotifications, Type, Done };

    void step()
    {
        QQuickWindow *window = PreloadDriver::programWindow();
        if (!window || !window->isExposed())
            return;
        // Keys and the quit shortcut reach the window only while it is the active one.
        if (!window->isActive()) {
            window->requestActivate();
            return;
        }
        QQuickItem *root = window->contentItem();
        switch (m_step) {
        case Step::OpenSettings:
            if (clickWhenStill(window, ItemSearch::named(root, QStringLiteral("navSettings"))))
                m_step = Step::OpenNotifications;
            break;
        case Step::OpenNotifications:
            if (clickWhenStill(window, ItemSearch::firstWhere(root, [](QQuickItem *item) {
                    return item->isVisible() && item->property("itemTitle").toString() == QLatin1String("Notifications");
                })))
                m_step = Step::Type;
            break;
        case Step::Type:
            if (typeIntoNameField(window))
                m_step = Step::Done;
            break;
        case Step::Done:
            break;
        }
    }

    // Clicks the item's centre once it has stood still for a few turns of the timer (the pages move
    // in); whether it clicked.
    bool clickWhenStill(QQuickWindow *window, QQuickItem *item)
    {
        if (!item || !item->isVisible() || item->width() <= 0) {
            m_stillTurns = 0;
            return false;
        }
        const QRectF rect = sceneRect(item);
        m_stillTurns = rect == m_lastRect ? m_stillTurns + 1 : 0;
        m_lastRect = rect;
        if (m_stillTurns < 3)
            return false;
        m_stillTurns = 0;
        QTest::mouseClick(window, Qt::LeftButton, {}, rect.center().toPoint());
        return true;
    }

    bool typeIntoNameField(QQuickWindow *window)
    {
        QQuickItem *loader = ItemSearch::named(window->contentItem(), QStringLiteral("pageLoader"));
        QQuickItem *field = loader && loader->property("status").toInt() == 1
                ? ItemSearch::named(loader, QStringLiteral("nameField"))
                : nullptr;
        if (!field || !field->isVisible())
            return false;
        if (!field->hasActiveFocus()) {
            field->forceActiveFocus(Qt::MouseFocusReason);
            return false;
        }
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : m_typed)
            QTest::keyClick(window, c.toLatin1());
        if (field->property("text").toString() != m_typed) {
            say("error the name field holds \"" + field->property("text").toString().toUtf8() + '"');
            std::exit(3);
        }
        say("typed");
        QTest::keySequence(window, QKeySequence::Quit);
        return true;
    }

    const QString m_typed;
    QTimer m_timer;
    Step m_step = Step::OpenSettings;
    QRectF m_lastRect;
    int m_stillTurns = 0;
};

void startDriving()
{
    PreloadDriver::start<TypingDriver>();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startDriving)
