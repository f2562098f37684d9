#pragma once

// A user who does random things to the program's windows, chosen by a seeded generator: clicks on
// what is shown and enabled (mostly in the popup on top, when one is open), double and right clicks,
// drags, wheel turns, text typed or pasted into inputs, keys and shortcuts, window sizes between the
// least the window allows and 1920 x 1080 (each button of the interface on show pressed after one),
// page switches on the navigation rail, connecting and disconnecting the status bar's interfaces,
// starting and stopping recordings, the entries of the menus, and, more often than a click anywhere
// would, the sessions of the Sessions page, the tabs of its interfaces and the fields of the
// interface form, the signals of a recording of many interfaces on ANALYSIS, and edits typed
// without Return while the user goes to another session, dashboard or interface before accepting
// them. Each action is noted in the action log before it is carried out. A control the user means to
// click (one it goes to by its name or role, not one hit at random) that it cannot reach once
// scrolled to with the pointer, by the rule of tests/support/itemreach.h, is a finding: the user
// cannot do what it set out to. So is a list or form around it that the wheel does not scroll.

#include "tests/randomuser/actionlog.h"
#include "tests/randomuser/controlfinder.h"
#include "tests/randomuser/textsamples.h"
#include "tests/support/machineload.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>
#include <random>

class RandomUser
{
public:
    using Exclusion = std::function<bool(const QQuickItem *)>;

    /// `excluded` keeps controls out of reach; a press on a `rare` one (what ends the program, which
    /// then starts again and takes the run's time) is kept only now and then.
    RandomUser(quint32 seed, ActionLog &log, Exclusion excluded, Exclusion rare)
        : m_random(seed)
        , m_log(log)
        , m_excluded(std::move(excluded))
        , m_rare(std::move(rare))
    {
    }

    /// One action on the main window or, now and then, on another window of the program that shows.
    void act(QQuickWindow *mainWindow)
    {
        // A user who began an edit and went elsewhere goes on with it, one step an action, mostly to
        // the end; a step that finds nothing to do gives up the rest.
        if (!m_plan.isEmpty()) {
            const PlanStep step = m_plan.takeFirst();
            if (chance(0.95) && step(mainWindow))
                return;
            m_plan.clear();
        }
        // A user who set out to change an interface's setting mostly goes on with it, one step an
        // action: to the page, a session, an interface's tab, a field, the next interface.
        if (const Step goOn = std::exchange(m_goOn, nullptr); goOn && chance(0.8))
            return goOn(mainWindow);
        QQuickWindow *window = pickWindow(mainWindow);
        struct Action
        {
            int weight;
            std::function<void()> run;
        };
        const Action actions[] = {
            {40, [&] { click(window, Qt::LeftButton); }},
            {4, [&] { click(window, Qt::RightButton); }},
            {3, [&] { doubleClick(window); }},
            {6, [&] { drag(window); }},
            {5, [&] { turnWheel(window); }},
            {12, [&] { type(window); }},
            {12, [&] { pressKey(window); }},
            {3, [&] { resize(mainWindow); }},
            {6, [&] { switchPage(mainWindow); }},
            {3, [&] { toggleConnection(mainWindow); }},
            {3, [&] { toggleRecording(mainWindow); }},
            {4, [&] { chooseMenuEntry(mainWindow); }},
            {2, [&] { openSession(mainWindow); }},
            {3, [&] { openInterface(mainWindow); }},
            {4, [&] { useInterfaceForm(mainWindow); }},
            {6, [&] { beginEditThenGoElsewhere(mainWindow); }},
            {4, [&] { useSettings(mainWindow); }},
            {3, [&] { analyseManyInterfaces(mainWindow); }},
        };
        int total = 0;
        for (const Action &action : actions)
            total += action.weight;
        int chosen = below(total);
        for (const Action &action : actions) {
            if (chosen < action.weight) {
                action.run();
                return;
            }
            chosen -= action.weight;
        }
    }

    /// The name of a recording of many interfaces, whose signals the user now and then looks into on
    /// the Logging page's ANALYSIS.
    void setRecordingOfManyInterfaces(const QString &name) { m_recordingOfManyInterfaces = name; }

    /// What the last action found out of the user's reach, if anything; taken once.
    QString takeFinding() { return std::exchange(m_finding, {}); }

private:
    int below(int count) { return count <= 1 ? 0 : std::uniform_int_distribution<int>(0, count - 1)(m_random); }
    bool chance(double probability) { return std::uniform_real_distribution<double>(0, 1)(m_random) < probability; }

    template<typename T>
    const T &anyOf(const QList<T> &list)
    {
        return list.at(below(int(list.size())));
    }

    QPoint pointIn(const QRectF &rect)
    {
        // Away from the edges, where rounded corners and borders may not take the press.
        const QRectF inner = rect.adjusted(rect.width() * 0.15, rect.height() * 0.15, -rect.width() * 0.15,
                                           -rect.height() * 0.15);
        const double x = inner.left() + std::uniform_real_distribution<double>(0, 1)(m_random) * inner.width();
        const double y = inner.top() + std::uniform_real_distribution<double>(0, 1)(m_random) * inner.height();
        // Rounded, a point of a sliver at the window's edge may land on the first pixel past it: kept
        // on the pixels the rectangle covers.
        const auto onPixels = [](double value, qreal low, qreal high) {
            const int first = int(std::ceil(low));
            return std::clamp(int(std::lround(value)), first, std::max(first, int(std::ceil(high)) - 1));
        };
        return QPoint(onPixels(x, rect.left(), rect.right()), onPixels(y, rect.top(), rect.bottom()));
    }

    QPoint anywhere(QQuickWindow *window)
    {
        return pointIn(QRectF(0, 0, window->width(), window->height()));
    }

    static QString at(const QPoint &point) { return QStringLiteral("at %1,%2").arg(point.x()).arg(point.y()); }

    QQuickWindow *pickWindow(QQuickWindow *mainWindow)
    {
        QList<QQuickWindow *> others;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            auto *quickWindow = qobject_cast<QQuickWindow *>(window);
            if (quickWindow && quickWindow != mainWindow && quickWindow->isVisible())
                others.append(quickWindow);
        }
        std::sort(others.begin(), others.end(), [](QQuickWindow *a, QQuickWindow *b) {
            return a->objectName() + a->title() < b->objectName() + b->title();
        });
        if (others.isEmpty() || !chance(0.15))
            return mainWindow;
        return anyOf(others);
    }

    // The controls to choose from: those of the popup on top when one is open (mostly; a user also
    // clicks beside a popup), else all.
    QList<ControlFinder::Control> controls(QQuickWindow *window, const std::function<bool(const ControlFinder::Control &)> &wanted = {})
    {
        QList<ControlFinder::Control> all = ControlFinder::reachableControls(window, m_excluded);
        if (wanted)
            all.removeIf([&](const ControlFinder::Control &control) { return !wanted(control); });
        const QList<QQuickItem *> open = ControlFinder::openPopupItems(window);
        if (open.isEmpty())
            return all;
        QQuickItem *top = open.constLast();
        const bool modal = ControlFinder::popupOf(top)->property("modal").toBool();
        if (!chance(modal ? 0.9 : 0.75))
            return all;
        QList<ControlFinder::Control> inside = all;
        inside.removeIf([top](const ControlFinder::Control &control) { return control.popupItem != top; });
        return inside.isEmpty() ? all : inside;
    }

    Qt::KeyboardModifiers someModifiers()
    {
        const int roll = below(20);
        return roll == 0 ? Qt::ShiftModifier : roll == 1 ? Qt::ControlModifier : Qt::NoModifier;
    }

    void click(QQuickWindow *window, Qt::MouseButton button)
    {
        const QList<ControlFinder::Control> found = controls(window);
        // With next to nothing to press (zen mode on an empty dashboard), a user leaves with Escape.
        if (found.size() < 4 && (found.isEmpty() || chance(0.5))) {
            m_log.begin(QStringLiteral("Escape (next to nothing to click)"));
            QTest::keyClick(window, Qt::Key_Escape);
            return;
        }
        const ControlFinder::Control *control = &anyOf(found);
        if (m_rare(control->item) && !chance(0.1))
            control = &anyOf(found);
        const QPoint point = pointIn(control->reachable);
        const Qt::KeyboardModifiers modifiers = someModifiers();
        m_log.begin(QStringLiteral("%1click %2 %3%4")
                        .arg(button == Qt::RightButton ? QStringLiteral("right-") : QString(),
                             ControlFinder::describe(control->item), at(point),
                             modifiers ? QStringLiteral(" with modifiers %1").arg(int(modifiers)) : QString()));
        QTest::mouseClick(window, button, modifiers, point);
    }

    void doubleClick(QQuickWindow *window)
    {
        const QList<ControlFinder::Control> found = controls(window);
        if (found.isEmpty())
            return;
        const ControlFinder::Control &control = anyOf(found);
        const QPoint point = pointIn(control.reachable);
        m_log.begin(QStringLiteral("double-click %1 %2").arg(ControlFinder::describe(control.item), at(point)));
        QTest::mouseDClick(window, Qt::LeftButton, {}, point);
    }

    // Presses on a control (or anywhere), moves in steps to a point anywhere and lets go: sliders,
    // splitters, widgets on the canvas, lists and signals dragged somewhere.
    void drag(QQuickWindow *window)
    {
        const QList<ControlFinder::Control> found = controls(window);
        const QPoint from = found.isEmpty() || chance(0.3) ? anywhere(window) : pointIn(anyOf(found).reachable);
        const QPoint to = anywhere(window);
        const int steps = 3 + below(12);
        m_log.begin(QStringLiteral("drag from %1,%2 to %3,%4 in %5 steps").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()).arg(steps));
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        const QPointer<QQuickWindow> alive = window;
        for (int i = 1; i <= steps && alive; ++i)
            QTest::mouseMove(window, from + (to - from) * i / steps);
        if (alive)
            QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    }

    void turnWheel(QQuickWindow *window)
    {
        const QList<ControlFinder::Control> found = controls(window);
        const QPoint point = found.isEmpty() || chance(0.4) ? anywhere(window) : pointIn(anyOf(found).reachable);
        const int notches = (chance(0.5) ? 1 : -1) * (1 + below(5));
        const Qt::KeyboardModifiers modifiers = chance(0.2) ? Qt::ControlModifier : Qt::NoModifier;
        m_log.begin(QStringLiteral("wheel %1 notches %2%3").arg(notches).arg(at(point),
                        modifiers ? QStringLiteral(" with Ctrl") : QString()));
        ItemReach::turnWheel(window, point, Qt::Vertical, 120 * notches, modifiers);
    }

    // Into the input that has the focus or, mostly when none has, into one clicked first: typed key by
    // key, or pasted; the old text kept or selected away first; then Return, Tab or nothing.
    void type(QQuickWindow *window)
    {
        QQuickItem *focused = window->activeFocusItem();
        const bool typing = focused && ControlFinder::kindOf(focused) == ControlFinder::Kind::TextInput;
        if (!typing || chance(0.4)) {
            const QList<ControlFinder::Control> inputs = controls(
                window, [](const ControlFinder::Control &control) { return control.kind == ControlFinder::Kind::TextInput; });
            if (!inputs.isEmpty()) {
                const ControlFinder::Control &input = anyOf(inputs);
                const QPoint point = pointIn(input.reachable);
                m_log.begin(QStringLiteral("click into %1 %2").arg(ControlFinder::describe(input.item), at(point)));
                QTest::mouseClick(window, Qt::LeftButton, {}, point);
            }
        }
        typeText(window);
    }

    // Into the input that has the focus: as type() above, once the input is chosen; `leavePending`
    // ends it without Return or Tab.
    void typeText(QQuickWindow *window, bool leavePending = false)
    {
        if (chance(0.5)) {
            m_log.begin(QStringLiteral("Ctrl+A"));
            QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        }
        const QString text = TextSamples::pick(m_random);
        const QString shown = text.size() > 60 ? QStringLiteral("%1… (%2 characters)").arg(text.left(40)).arg(text.size()) : text;
        const QPointer<QQuickWindow> alive = window;
        if (text.isEmpty()) {
            m_log.begin(QStringLiteral("Delete (empty the text)"));
            QTest::keyClick(window, Qt::Key_Delete);
        } else if (text.size() > 300 || chance(0.3)) {
            m_log.begin(QStringLiteral("paste \"%1\" into %2").arg(shown, ControlFinder::describe(window->activeFocusItem())));
            QGuiApplication::clipboard()->setText(text);
            QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        } else {
            m_log.begin(QStringLiteral("type \"%1\" into %2").arg(shown, ControlFinder::describe(window->activeFocusItem())));
            // One key event per code point, as a keyboard or an input method gives them.
            for (qsizetype i = 0; i < text.size() && alive; ++i) {
                const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
                QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
                i += length - 1;
            }
        }
        if (!alive || leavePending)
            return;
        const int after = below(5);
        if (after == 0) {
            m_log.begin(QStringLiteral("Return"));
            QTest::keyClick(window, Qt::Key_Return);
        } else if (after == 1) {
            m_log.begin(QStringLiteral("Tab"));
            QTest::keyClick(window, Qt::Key_Tab);
        }
    }

    void pressKey(QQuickWindow *window)
    {
        struct Key
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
            const char *name;
        };
        static const QList<Key> keys = {
            {Qt::Key_Tab, Qt::NoModifier, "Tab"},
            {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
            {Qt::Key_Return, Qt::NoModifier, "Return"},
            {Qt::Key_Enter, Qt::KeypadModifier, "Enter"},
            {Qt::Key_Escape, Qt::NoModifier, "Escape"},
            {Qt::Key_Space, Qt::NoModifier, "Space"},
            {Qt::Key_Up, Qt::NoModifier, "Up"},
            {Qt::Key_Down, Qt::NoModifier, "Down"},
            {Qt::Key_Left, Qt::NoModifier, "Left"},
            {Qt::Key_Right, Qt::NoModifier, "Right"},
            {Qt::Key_PageUp, Qt::NoModifier, "PageUp"},
            {Qt::Key_PageDown, Qt::NoModifier, "PageDown"},
            {Qt::Key_Home, Qt::NoModifier, "Home"},
            {Qt::Key_End, Qt::NoModifier, "End"},
            {Qt::Key_Delete, Qt::NoModifier, "Delete"},
            {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
            {Qt::Key_F1, Qt::NoModifier, "F1"},
            {Qt::Key_F2, Qt::NoModifier, "F2"},
            {Qt::Key_F5, Qt::NoModifier, "F5"},
            {Qt::Key_F11, Qt::NoModifier, "F11"},
            {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},
            {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},
            {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},
            {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
            {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
            {Qt::Key_S, Qt::ControlModifier, "Ctrl+S"},
            {Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+N"},
            {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+Z"},
            {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+F"},
            {Qt::Key_Q, Qt::ControlModifier, "Ctrl+Q"},
        };
        const Key *key = &anyOf(keys);
        if (key->key == Qt::Key_Q && !chance(0.1))
            key = &anyOf(keys);
        m_log.begin(QStringLiteral("key %1 on %2").arg(QLatin1String(key->name), ControlFinder::describe(window->activeFocusItem())));
        QTest::keyClick(window, key->key, key->modifiers);
    }

    // Any size the window allows, now and then its least one (the view then keeps the least size
    // the pages are laid out at, and scrolls), and now and then one of the common ones. Where the
    // Sessions page shows an interface, the user then presses each of its buttons, one an action:
    // a tall form must leave them within reach at the new size.
    void resize(QQuickWindow *window)
    {
        static const QList<QSize> common = {{1000, 700}, {1024, 768}, {1280, 720}, {1366, 768}, {1600, 800}, {1920, 1080}};
        const QSize least = window->minimumSize();
        const int roll = below(10);
        const QSize size = roll < 2 ? least
            : roll < 5              ? anyOf(common)
                                    : QSize(least.width() + below(1921 - least.width()), least.height() + below(1081 - least.height()));
        m_log.begin(QStringLiteral("resize the window to %1 x %2").arg(size.width()).arg(size.height()));
        window->resize(size);
        // The next action meets the window at its new size, laid out and drawn.
        if (!MachineLoad::waitFor([window, size] { return window->size() == size; }, 3000))
            return;
        bool drawn = false;
        const QMetaObject::Connection frames = QObject::connect(window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
        window->update();
        (void)MachineLoad::waitFor([&drawn] { return drawn; }, 3000);
        QObject::disconnect(frames);
        for (const QPointer<QQuickItem> &button : interfaceButtons(window))
            m_plan << [this, button](QQuickWindow *mainWindow) { return pressShownButton(mainWindow, button); };
    }

    // The buttons of the interface the Sessions page shows, but those in a list or a form that
    // scrolls, where the user scrolls to them; none where the page does not show one.
    static QList<QPointer<QQuickItem>> interfaceButtons(QQuickWindow *window)
    {
        QQuickItem *panel = namedItem(window, QStringLiteral("comConfigPanel"));
        QList<QPointer<QQuickItem>> buttons;
        if (!panel || !ItemReach::shown(panel))
            return buttons;
        QList<QQuickItem *> below{panel};
        while (!below.isEmpty()) {
            QQuickItem *item = below.takeFirst();
            if (!item->isVisible() || ControlFinder::inherits(item, "QQuickFlickable"))
                continue;
            if (ControlFinder::kindOf(item) == ControlFinder::Kind::Button && item->isEnabled())
                buttons << item;
            below << item->childItems();
        }
        return buttons;
    }

    // Presses the button where it still shows, closing first what the last press opened over the
    // window; a finding where the user cannot reach it.
    bool pressShownButton(QQuickWindow *window, const QPointer<QQuickItem> &button)
    {
        activate(window);
        if (!ControlFinder::openPopupItems(window, ControlFinder::PopupState::Shown).isEmpty()) {
            m_log.begin(QStringLiteral("Escape (close what the last button opened)"));
            QTest::keyClick(window, Qt::Key_Escape);
        }
        if (!button || !ItemReach::shown(button) || !button->isEnabled())
            return true;
        return clickShown(window, button, QStringLiteral("press the interface's button"));
    }

    // Scrolls the lists around the control to it with the wheel, as the user goes to it (or drags a
    // scroll bar sideways); why the user cannot, if so.
    QString scrollTo(QQuickItem *control)
    {
        if (!control || ItemReach::scrolledTo(control))
            return {};
        m_log.begin(QStringLiteral("scroll to %1 with the wheel").arg(ControlFinder::describe(control)));
        return ItemReach::scrollTo(control);
    }

    // Whether the user can press the control it means to click, once scrolled to with the pointer; a
    // finding where it cannot, also where the wheel does not move a list that holds it. What moves or fades for a moment (a page coming in, the navigation rail narrowing) is
    // waited for.
    bool withinReach(QQuickWindow *window, QQuickItem *control)
    {
        const QPointer<QQuickItem> alive = control;
        QString why;
        bool reached = false;
        // A form made anew or a page coming in moves for a moment: the user goes to it again.
        for (int attempt = 0; attempt < 3 && !reached; ++attempt) {
            if (!alive)
                return false; // gone meanwhile: nothing left to click
            if (attempt > 0 && !QuickWaits::framesShown(window, 5))
                break;
            why = scrollTo(alive);
            reached = why.isEmpty()
                && MachineLoad::waitFor(
                    [&] {
                        why = alive ? ItemReach::whyOutOfReach(alive) : QString();
                        return why.isEmpty();
                    },
                    1000);
            if (!alive)
                return false; // gone meanwhile: nothing left to click
        }
        if (!reached && m_finding.isEmpty())
            m_finding = QStringLiteral("a control the user means to click is out of reach at %1 x %2: %3")
                            .arg(window->width()).arg(window->height()).arg(why);
        return reached;
    }

    // As above, for a control found where it showed: the part of it that shows once it is scrolled to
    // takes the place of the part that showed.
    bool withinReach(QQuickWindow *window, ControlFinder::Control &control)
    {
        if (!withinReach(window, control.item.data()))
            return false;
        if (control.item)
            control.reachable = ControlFinder::shownPart(window, control.item);
        return true;
    }

    // The shown, enabled items of that name (within `below`), wherever they lie.
    static QList<QQuickItem *> shownNamed(QQuickWindow *window, const QString &name, QQuickItem *below)
    {
        QList<QQuickItem *> named;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible() || item->opacity() < 0.01 || !item->isEnabled())
                return;
            if (item->objectName() == name && (!below || below->isAncestorOf(item)))
                named << item;
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return named;
    }

    // Clicks a control found by its object name in the window, or by the name of the control it
    // takes the presses for (the mouse area of a navigation or icon button); false when none shows.
    bool clickNamed(QQuickWindow *window, const QString &name, QQuickItem *below = nullptr)
    {
        // One that shows but lies beyond the window's edge, or under another item, is a finding,
        // unless another of that name is within reach.
        const QList<QQuickItem *> named = shownNamed(window, name, below);
        if (!named.isEmpty())
            (void)scrollTo(named.constFirst());
        if (!named.isEmpty() && std::none_of(named.cbegin(), named.cend(), [](QQuickItem *item) {
                return ItemReach::whyOutOfReach(item).isEmpty();
            })) {
            (void)withinReach(window, named.constFirst());
            if (!m_finding.isEmpty())
                return false;
        }
        const QList<ControlFinder::Control> found = ControlFinder::reachableControls(window, m_excluded);
        for (const ControlFinder::Control &control : found) {
            const QQuickItem *named = control.item;
            while (named && named->objectName().isEmpty())
                named = named->parentItem();
            if (!named || named->objectName() != name || (below && !below->isAncestorOf(control.item)))
                continue;
            const QPoint point = control.reachable.center().toPoint();
            m_log.begin(QStringLiteral("click %1 %2").arg(ControlFinder::describe(control.item), at(point)));
            QTest::mouseClick(window, Qt::LeftButton, {}, point);
            return true;
        }
        return false;
    }

    // Waits for a popup that opens on its own way after a click; the limit only ends the wait, and
    // counts the machine's load, so that a seed replays the same on a busy machine.
    static bool waitForOpened(QObject *popup)
    {
        return popup && MachineLoad::waitFor([popup = QPointer<QObject>(popup)] { return !popup || popup->property("opened").toBool(); }, 3000)
            && popup->property("opened").toBool();
    }

    void switchPage(QQuickWindow *window)
    {
        static const QStringList pages = {QStringLiteral("navSessions"), QStringLiteral("navDashboard"),
                                          QStringLiteral("navAlerts"), QStringLiteral("navLogging"),
                                          QStringLiteral("navSettings")};
        if (!clickNamed(window, anyOf(pages)))
            pressKey(window);
    }

    // Opens the card of one of the status bar's interfaces and presses its connect (or disconnect).
    void toggleConnection(QQuickWindow *window)
    {
        auto *list = window->findChild<QQuickItem *>(QStringLiteral("interfaceList"));
        const int count = list ? list->property("count").toInt() : 0;
        if (count == 0)
            return click(window, Qt::LeftButton);
        QQuickItem *entry = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, below(count)));
        if (!entry || !entry->isVisible())
            return click(window, Qt::LeftButton);
        (void)scrollTo(entry);
        const std::optional<QPoint> shownAt = ItemReach::pressPoint(entry, ItemReach::windowArea(entry));
        // Just after a resize the bar may not yet stand where the window's new size puts it.
        if (!shownAt || !QRect(QPoint(0, 0), window->size()).contains(*shownAt))
            return click(window, Qt::LeftButton);
        if (!withinReach(window, entry))
            return;
        const QPoint point = ItemReach::pressPoint(entry, ItemReach::windowArea(entry)).value_or(*shownAt);
        m_log.begin(QStringLiteral("click the status bar's interface %1 %2").arg(entry->property("name").toString(), at(point)));
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        const QPointer<QQuickItem> alive = entry;
        if (!waitForOpened(entry->findChild<QObject *>(QStringLiteral("interfacePopover"))) || !alive)
            return;
        clickNamed(window, QStringLiteral("connectionButton"), entry);
    }

    // Opens the recording card and presses start or stop; a stop asks first, and is mostly confirmed.
    void toggleRecording(QQuickWindow *window)
    {
        auto *indicator = window->findChild<QQuickItem *>(QStringLiteral("loggingIndicator"));
        if (!indicator || !clickNamed(window, QStringLiteral("loggingIndicator")))
            return click(window, Qt::LeftButton);
        if (!waitForOpened(indicator->findChild<QObject *>(QStringLiteral("statsPopup"))))
            return;
        if (!clickNamed(window, QStringLiteral("startStopButton")))
            return;
        auto *stopDialog = window->findChild<QObject *>(QStringLiteral("stopRecordingDialog"));
        if (!stopDialog || !MachineLoad::waitFor([&] { return stopDialog->property("opened").toBool(); }, 1000))
            return;
        if (chance(0.7)) {
            clickNamed(window, QStringLiteral("stopButton"));
        } else {
            m_log.begin(QStringLiteral("Escape on the stop question"));
            QTest::keyClick(window, Qt::Key_Escape);
        }
    }

    // Opens a menu of the menu bar and picks one of its entries; Quit only now and then, since the
    // program then starts again.
    void chooseMenuEntry(QQuickWindow *window)
    {
        QList<ControlFinder::Control> titles = ControlFinder::reachableControls(window, m_excluded);
        titles.removeIf([](const ControlFinder::Control &control) {
            return !ControlFinder::inherits(control.item, "QQuickMenuBarItem");
        });
        if (titles.isEmpty())
            return pressKey(window);
        const ControlFinder::Control &title = anyOf(titles);
        const QPoint point = title.reachable.center().toPoint();
        m_log.begin(QStringLiteral("open the menu %1 %2").arg(ControlFinder::describe(title.item), at(point)));
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        if (!MachineLoad::waitFor([&] { return !ControlFinder::openPopupItems(window).isEmpty(); }, 2000))
            return;
        QQuickItem *menu = ControlFinder::openPopupItems(window).constLast();
        QList<ControlFinder::Control> entries = ControlFinder::reachableControls(window, m_excluded);
        const bool rareToo = chance(0.1);
        entries.removeIf([&](const ControlFinder::Control &control) {
            return control.popupItem != menu || !ControlFinder::inherits(control.item, "QQuickMenuItem")
                || (!rareToo && m_rare(control.item));
        });
        if (entries.isEmpty())
            return;
        const ControlFinder::Control &entry = anyOf(entries);
        const QPoint entryPoint = entry.reachable.center().toPoint();
        m_log.begin(QStringLiteral("choose %1 %2").arg(ControlFinder::describe(entry.item), at(entryPoint)));
        QTest::mouseClick(window, Qt::LeftButton, {}, entryPoint);
    }

    // The reachable controls that stand inside the item of the given name.
    QList<ControlFinder::Control> controlsInside(QQuickWindow *window, const QString &containerName)
    {
        auto *container = window->findChild<QQuickItem *>(containerName);
        if (!container)
            return {};
        return controls(window, [container](const ControlFinder::Control &control) {
            return container->isAncestorOf(control.item);
        });
    }

    // By the navigation rail; a click anywhere where it cannot be reached (under a modal popup).
    void goToSessionsPage(QQuickWindow *window)
    {
        if (!clickNamed(window, QStringLiteral("navSessions")))
            return click(window, Qt::LeftButton);
        m_goOn = [this](QQuickWindow *mainWindow) {
            chance(0.3) ? openSession(mainWindow) : openInterface(mainWindow);
        };
    }

    // Views one of the sessions listed on the Sessions page, going there first where it is not shown.
    void openSession(QQuickWindow *window)
    {
        const QList<ControlFinder::Control> entries = controlsInside(window, QStringLiteral("sessionList"));
        if (entries.isEmpty())
            return goToSessionsPage(window);
        ControlFinder::Control entry = anyOf(entries);
        if (!withinReach(window, entry))
            return;
        const QPoint point = pointIn(entry.reachable);
        m_log.begin(QStringLiteral("view the session %1 %2").arg(ControlFinder::describe(entry.item), at(point)));
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        m_goOn = [this](QQuickWindow *mainWindow) { openInterface(mainWindow); };
    }

    // Opens one of the viewed session's interfaces by its tab, going to the Sessions page first where
    // it is not shown.
    void openInterface(QQuickWindow *window)
    {
        QList<ControlFinder::Control> tabs = controls(window, [](const ControlFinder::Control &control) {
            return control.item->objectName().startsWith(QLatin1String("interfaceTab_"));
        });
        // A session without interfaces: another session, where the page shows.
        if (tabs.isEmpty())
            return controlsInside(window, QStringLiteral("sessionList")).isEmpty() ? goToSessionsPage(window) : openSession(window);
        ControlFinder::Control tab = anyOf(tabs);
        if (!withinReach(window, tab))
            return;
        // On its name, clear of the remove button at its right end.
        const QPoint point = QPointF(tab.reachable.left() + tab.reachable.width() * 0.3, tab.reachable.center().y()).toPoint();
        m_log.begin(QStringLiteral("open the interface %1 %2").arg(ControlFinder::describe(tab.item), at(point)));
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        m_goOn = [this](QQuickWindow *mainWindow) { useInterfaceForm(mainWindow); };
    }

    // Sets a field of the interface form: drags a slider along, types into a text, opens a choice
    // (the next actions mostly pick in its list); now and then presses one of the interface's
    // buttons below the form; opens an interface where no form shows.
    void useInterfaceForm(QQuickWindow *window)
    {
        const QList<ControlFinder::Control> fields = controlsInside(window, QStringLiteral("configFieldsListView"));
        if (fields.isEmpty())
            return openInterface(window);
        // Then, as often, the same in another interface (or a session's, where it views another).
        m_goOn = [this](QQuickWindow *mainWindow) {
            chance(0.2) ? openSession(mainWindow) : openInterface(mainWindow);
        };
        if (chance(0.15) && pressInterfaceButton(window))
            return;
        ControlFinder::Control field = anyOf(fields);
        if (!withinReach(window, field))
            return;
        if (field.kind == ControlFinder::Kind::Slider) {
            const QPoint from = pointIn(field.reachable);
            const QPoint to(pointIn(field.reachable).x(), from.y());
            m_log.begin(QStringLiteral("drag %1 from %2,%3 to %4,%5")
                            .arg(ControlFinder::describe(field.item)).arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()));
            QTest::mousePress(window, Qt::LeftButton, {}, from);
            const QPointer<QQuickWindow> alive = window;
            for (int i = 1; i <= 4 && alive; ++i)
                QTest::mouseMove(window, from + (to - from) * i / 4);
            if (alive)
                QTest::mouseRelease(window, Qt::LeftButton, {}, to);
            return;
        }
        clickThenType(window, field);
    }

    // One of the buttons of the interface on show that can be pressed now (connect, disconnect, its
    // raw console, its signals); false where none shows.
    bool pressInterfaceButton(QQuickWindow *window)
    {
        QQuickItem *panel = namedItem(window, QStringLiteral("comConfigPanel"));
        if (!panel)
            return false;
        QStringList names;
        for (const char *name : {"connectButton", "disconnectButton", "viewRawConsoleButton", "loadConfigButton", "browseSignalsButton"}) {
            if (!shownNamed(window, QLatin1String(name), panel).isEmpty())
                names << QLatin1String(name);
        }
        return !names.isEmpty() && clickNamed(window, anyOf(names), panel);
    }

    // Into a text field of the interface form, without leaving it: a whole number within its bounds
    // where it takes one, else any text.
    bool typeIntoInterfaceField(QQuickWindow *window)
    {
        activate(window);
        const QList<ControlFinder::Control> inputs = controls(window, [window](const ControlFinder::Control &control) {
            QQuickItem *form = namedItem(window, QStringLiteral("configFieldsListView"));
            return control.kind == ControlFinder::Kind::TextInput && form && form->isAncestorOf(control.item);
        });
        QPointer<QQuickItem> input;
        if (!clickAnyOf(window, inputs, QStringLiteral("click into"), &input))
            return false;
        const QQuickItem *spinBox = input;
        while (spinBox && !ControlFinder::inherits(spinBox, "QQuickSpinBox"))
            spinBox = spinBox->parentItem();
        if (!spinBox || chance(0.2)) {
            typeText(window, true);
            return true;
        }
        const int from = spinBox->property("from").toInt();
        const int to = spinBox->property("to").toInt();
        const QString number = QString::number(from + qint64(std::uniform_real_distribution<double>(0, 1)(m_random) * (qint64(to) - from)));
        m_log.begin(QStringLiteral("Ctrl+A, type \"%1\" into %2").arg(number, ControlFinder::describe(window->activeFocusItem())));
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        for (const QChar digit : number)
            QTest::sendKeyEvent(QTest::Click, window, Qt::Key_unknown, QString(digit), Qt::NoModifier);
        return true;
    }

    // Clicks somewhere on a control and, where it takes text, types into it.
    void clickThenType(QQuickWindow *window, const ControlFinder::Control &control)
    {
        const QPoint point = pointIn(control.reachable);
        m_log.begin(QStringLiteral("click %1 %2").arg(ControlFinder::describe(control.item), at(point)));
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        if (control.kind == ControlFinder::Kind::TextInput && control.item)
            typeText(window);
    }

    // A user who looks into the recording of many interfaces: to the Logging page, the recording's
    // row, its ANALYSIS tab, and a signal of its last interface ticked for the plot, one step an
    // action. The signal list is scrolled to its end first, where it scrolls.
    void analyseManyInterfaces(QQuickWindow *window)
    {
        if (m_recordingOfManyInterfaces.isEmpty())
            return click(window, Qt::LeftButton);
        m_goOn = [this](QQuickWindow *mainWindow) { analyseManyInterfaces(mainWindow); };
        const QList<QQuickItem *> rows = shownNamed(window, QStringLiteral("runDelegate"), nullptr);
        const auto row = std::find_if(rows.cbegin(), rows.cend(), [this](const QQuickItem *item) {
            return item->property("run").toMap().value(QStringLiteral("name")).toString() == m_recordingOfManyInterfaces;
        });
        if (row == rows.cend()) {
            m_log.begin(QStringLiteral("(sets out to look into the recording \"%1\")").arg(m_recordingOfManyInterfaces));
            if (!clickNamed(window, QStringLiteral("navLogging")))
                click(window, Qt::LeftButton);
            return;
        }
        QQuickItem *sideBar = namedItem(window, QStringLiteral("sideBar"));
        if (!sideBar || sideBar->property("selectedRunId") != (*row)->property("runId")) {
            clickShown(window, *row, QStringLiteral("pick the recording"));
            return;
        }
        const QPointer<QQuickItem> signalList = shownNamed(window, QStringLiteral("signalList"), sideBar).value(0);
        if (!signalList) {
            clickNamed(window, QStringLiteral("analysisTab"));
            return;
        }
        // The lists the user scrolls, turned to their ends with the wheel, the outer ones first; then
        // the groups they show.
        QList<QPointer<QQuickItem>> lists;
        QList<QQuickItem *> below{signalList};
        while (!below.isEmpty()) {
            QQuickItem *item = below.takeFirst();
            if (!item->isVisible())
                continue;
            if (ControlFinder::inherits(item, "QQuickFlickable") && ItemReach::userScrolls(item))
                lists << item;
            below << item->childItems();
        }
        for (const QPointer<QQuickItem> &list : std::as_const(lists)) {
            if (!list || ItemReach::atItsEnd(list))
                continue;
            m_log.begin(QStringLiteral("turn the wheel over %1 to its end").arg(ControlFinder::describe(list)));
            const QString why = ItemReach::scrollToEnd(list);
            if (!why.isEmpty()) {
                m_finding = QStringLiteral("a list the user scrolls to its end at %1 x %2: %3")
                                .arg(window->width()).arg(window->height()).arg(why);
                return;
            }
        }
        if (!signalList)
            return;
        QList<QQuickItem *> groups;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->objectName().startsWith(QLatin1String("group_"))) {
                groups << item;
                return;
            }
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(signalList);
        // Until the recording has opened, the list holds no signals.
        if (groups.isEmpty())
            return;
        const auto last = std::max_element(groups.cbegin(), groups.cend(), [](const QQuickItem *a, const QQuickItem *b) {
            return a->objectName() < b->objectName();
        });
        QList<QQuickItem *> signalRows;
        std::function<void(QQuickItem *)> findRows = [&](QQuickItem *item) {
            if (!item->isVisible())
                return;
            if (item->objectName().startsWith(QLatin1String("row_")))
                signalRows << item;
            for (QQuickItem *child : item->childItems())
                findRows(child);
        };
        findRows(*last);
        // A list that makes its rows as they come into view makes them by the next action.
        if (signalRows.isEmpty())
            return;
        m_goOn = nullptr;
        clickShown(window, anyOf(signalRows), QStringLiteral("tick the signal of the last interface"));
    }

    // Clicks the middle of the item, brought into view first, where the user can reach it; a finding
    // where not.
    bool clickShown(QQuickWindow *window, QQuickItem *item, const QString &what)
    {
        if (!withinReach(window, item))
            return false;
        const std::optional<QPoint> shownAt = ItemReach::pressPoint(item, ItemReach::windowArea(item));
        if (!shownAt)
            return false;
        const QPoint point = *shownAt;
        m_log.begin(QStringLiteral("%1 %2 %3").arg(what, ControlFinder::describe(item), at(point)));
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        return true;
    }

    // A user who set out to change a setting goes to the Settings page and mostly stays a while: a
    // view of its sidebar, the controls of the view one after another (a status target added, its
    // fields typed into), the entries of a menu or a list that one of them opened.
    void useSettings(QQuickWindow *window)
    {
        m_goOn = [this](QQuickWindow *mainWindow) { useSettings(mainWindow); };
        if (!ControlFinder::openPopupItems(window).isEmpty())
            return click(window, Qt::LeftButton);
        const QList<ControlFinder::Control> found = controlsInside(window, QStringLiteral("settingsPage"));
        if (found.isEmpty()) {
            if (!clickNamed(window, QStringLiteral("navSettings")))
                click(window, Qt::LeftButton);
            return;
        }
        clickThenType(window, anyOf(found));
    }

    // A user who begins an edit and goes elsewhere before accepting it: types into a field without
    // Return, then switches the viewed or the active session, the dashboard or the interface, now and
    // then once more, and mostly comes back and accepts (Return, the form's button, or leaving the
    // field). The edits: a log folder, a session's name, a dashboard's new name or the name of a
    // dashboard to add, the signal form (a new signal or the selected one).
    void beginEditThenGoElsewhere(QQuickWindow *window)
    {
        const auto clicking = [this](const QString &name, const QString &container = {}) {
            return [this, name, container](QQuickWindow *mainWindow) {
                return clickNamed(mainWindow, name, namedItem(mainWindow, container));
            };
        };
        // Into the field, opened first by its button where it is closed.
        const auto typing = [this](const QString &name, const QString &container = {}, const QString &opener = {}) {
            return [this, name, container, opener](QQuickWindow *mainWindow) {
                return typePending(mainWindow, name, container, opener);
            };
        };
        const auto returnIn = [this](const QString &name, const QString &container = {}) {
            return [this, name, container](QQuickWindow *mainWindow) { return pressReturnIn(mainWindow, name, container); };
        };
        const PlanStep toSessions = [this](QQuickWindow *mainWindow) {
            return goToPage(mainWindow, QStringLiteral("navSessions"), QStringLiteral("sessionsPageLoader"));
        };
        const PlanStep toDashboard = [this](QQuickWindow *mainWindow) {
            return goToPage(mainWindow, QStringLiteral("navDashboard"), QStringLiteral("dashboardPageLoader"));
        };
        const PlanStep viewOtherSession = [this](QQuickWindow *mainWindow) { return viewAnotherSession(mainWindow); };
        const PlanStep activateOtherSession = [this](QQuickWindow *mainWindow) { return activateAnotherSession(mainWindow); };
        const PlanStep otherSession = [this, viewOtherSession, activateOtherSession](QQuickWindow *mainWindow) {
            return chance(0.6) ? viewOtherSession(mainWindow) : activateOtherSession(mainWindow);
        };
        const auto maybeAgain = [this](const PlanStep &step) {
            return chance(0.3) ? QList<PlanStep>{step} : QList<PlanStep>{};
        };
        const auto either = [this](const PlanStep &one, const PlanStep &other) { return chance(0.5) ? one : other; };
        const QString header = QStringLiteral("sessionHeader");
        const QString tabBar = QStringLiteral("dashboardTabBar");
        const QString interfacePanel = QStringLiteral("comConfigPanel");

        // Each edit as often as it is listed; a session's rename closes as the session changes, and
        // has less to find.
        static const QList<int> edits = {0, 0, 0, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 5};
        QString what;
        switch (anyOf(edits)) {
        case 0: {
            what = QStringLiteral("a log folder, typed without Return");
            // Leaving the field stores it: by Return, Tab, or the other tab of the details.
            const PlanStep leave = [this](QQuickWindow *mainWindow) {
                const int how = below(3);
                if (how == 0)
                    return pressReturnIn(mainWindow, QStringLiteral("logRootField"));
                activate(mainWindow);
                if (how == 1 && focusIsIn(mainWindow, QStringLiteral("logRootField"))) {
                    m_log.begin(QStringLiteral("Tab"));
                    QTest::keyClick(mainWindow, Qt::Key_Tab);
                    return true;
                }
                return clickNamed(mainWindow, QStringLiteral("comTab"));
            };
            m_plan << toSessions << typing(QStringLiteral("logRootField"), {}, QStringLiteral("loggingTab"))
                   << otherSession << maybeAgain(otherSession) << leave;
            break;
        }
        case 1:
            what = QStringLiteral("a session's new name");
            m_plan << toSessions << typing(QStringLiteral("sessionNameTextField"), header, QStringLiteral("editButton"))
                   << otherSession << maybeAgain(otherSession)
                   << either(clicking(QStringLiteral("saveButton"), header),
                             returnIn(QStringLiteral("sessionNameTextField"), header));
            break;
        case 2:
            what = QStringLiteral("a dashboard's new name");
            m_plan << toDashboard << typing(QStringLiteral("renameField"), tabBar, QStringLiteral("renameBtn"))
                   << toSessions << activateOtherSession << maybeAgain(activateOtherSession) << toDashboard
                   << either(clicking(QStringLiteral("renameAcceptBtn"), tabBar), returnIn(QStringLiteral("renameField"), tabBar));
            break;
        case 3: {
            what = QStringLiteral("the name of a dashboard to add");
            m_plan << toDashboard << typing(QStringLiteral("addNameField"), tabBar, QStringLiteral("addBtn"));
            if (chance(0.5))
                m_plan << [this](QQuickWindow *mainWindow) { return openAnotherTab(mainWindow, QStringLiteral("dashboardTab_")); };
            else
                m_plan << toSessions << activateOtherSession << toDashboard;
            m_plan << either(clicking(QStringLiteral("addAcceptBtn"), tabBar), returnIn(QStringLiteral("addNameField"), tabBar));
            break;
        }
        case 5: {
            // Stored as the field is left: by the click that opens the other interface or session,
            // or by a key once the user is back.
            what = QStringLiteral("a field of an interface, left only by going elsewhere");
            const PlanStep otherInterface = [this](QQuickWindow *mainWindow) {
                return openAnotherTab(mainWindow, QStringLiteral("interfaceTab_"));
            };
            m_plan << toSessions << clicking(QStringLiteral("comTab"), header) << maybeAgain(otherInterface)
                   << [this](QQuickWindow *mainWindow) { return typeIntoInterfaceField(mainWindow); }
                   << (chance(0.5) ? otherInterface : chance(0.6) ? viewOtherSession : activateOtherSession)
                   << maybeAgain(otherInterface);
            break;
        }
        default: {
            what = QStringLiteral("the signal form");
            const PlanStep otherInterface = [this](QQuickWindow *mainWindow) {
                return openAnotherTab(mainWindow, QStringLiteral("interfaceTab_"));
            };
            const PlanStep fillForm = [this](QQuickWindow *mainWindow) {
                static const QStringList fields = {QStringLiteral("nameField"), QStringLiteral("nameField"), QStringLiteral("unitField"),
                                                   QStringLiteral("descField"), QStringLiteral("minField"), QStringLiteral("maxField")};
                return typePending(mainWindow, anyOf(fields), QStringLiteral("signalForm"));
            };
            m_plan << toSessions << clicking(QStringLiteral("comTab"), header) << otherInterface
                   << (chance(0.7) ? clicking(QStringLiteral("addSignalButton"), interfacePanel)
                                   : PlanStep([this](QQuickWindow *mainWindow) { return selectSignal(mainWindow); }))
                   << fillForm << maybeAgain(fillForm) << (chance(0.8) ? otherInterface : viewOtherSession)
                   << maybeAgain(otherInterface) << clicking(QStringLiteral("saveSignalButton"), interfacePanel);
            break;
        }
        }
        m_log.begin(QStringLiteral("(sets out to edit %1, and to go elsewhere before accepting it)").arg(what));
        // The first step at once.
        const PlanStep first = m_plan.takeFirst();
        if (!first(window))
            m_plan.clear();
    }

    // By the navigation rail, and then as a user looks at the page: once it has faded in.
    bool goToPage(QQuickWindow *window, const QString &navigation, const QString &loaderName)
    {
        if (!clickNamed(window, navigation))
            return false;
        auto *loader = window->findChild<QObject *>(loaderName);
        const QPointer<QQuickItem> page = loader ? loader->property("item").value<QQuickItem *>() : nullptr;
        (void)MachineLoad::waitFor([&page] { return !page || (page->isVisible() && page->opacity() > 0.99); }, 3000);
        return true;
    }

    // A click gives its window the keyboard, as a window manager does.
    static void activate(QQuickWindow *window)
    {
        if (window->isActive())
            return;
        window->requestActivate();
        (void)MachineLoad::waitFor([window] { return window->isActive(); }, 2000);
    }

    // The item of that name, the first found; none for an empty name.
    static QQuickItem *namedItem(QQuickWindow *window, const QString &name)
    {
        return name.isEmpty() ? nullptr : window->findChild<QQuickItem *>(name);
    }

    static bool focusIsIn(QQuickWindow *window, const QString &name, const QString &container = {})
    {
        QQuickItem *focused = window->activeFocusItem();
        QQuickItem *within = namedItem(window, container);
        for (QQuickItem *item = focused; item; item = item->parentItem()) {
            if (item->objectName() == name)
                return !within || within->isAncestorOf(item);
        }
        return false;
    }

    // Into the input of that name (in the container), clicked first where it has not the focus, and
    // opened first by the opener where it is closed; no Return after it.
    bool typePending(QQuickWindow *window, const QString &name, const QString &container = {}, const QString &opener = {})
    {
        activate(window);
        const auto reach = [&] {
            return focusIsIn(window, name, container) || clickNamed(window, name, namedItem(window, container));
        };
        if (!reach() && (opener.isEmpty() || !clickNamed(window, opener, namedItem(window, container)) || !reach()))
            return false;
        typeText(window, true);
        return true;
    }

    bool pressReturnIn(QQuickWindow *window, const QString &name, const QString &container = {})
    {
        activate(window);
        if (!focusIsIn(window, name, container) && !clickNamed(window, name, namedItem(window, container)))
            return false;
        m_log.begin(QStringLiteral("Return"));
        QTest::keyClick(window, Qt::Key_Return);
        return true;
    }

    // The sessions of the Sessions page's list but the one the property names (the current or the
    // active one), each as the area that takes its clicks.
    QList<ControlFinder::Control> otherSessions(QQuickWindow *window, const char *skipped)
    {
        QList<ControlFinder::Control> entries = controlsInside(window, QStringLiteral("sessionList"));
        entries.removeIf([skipped](const ControlFinder::Control &control) {
            if (control.kind != ControlFinder::Kind::Other)
                return true;
            // The delegate's flag, not the list's item of the same name.
            for (const QQuickItem *item = control.item; item; item = item->parentItem()) {
                const QVariant value = item->property(skipped);
                if (value.metaType() == QMetaType::fromType<bool>())
                    return value.toBool();
            }
            return true;
        });
        return entries;
    }

    // Clicks a session of the list other than the one its flag marks; false where there is none.
    bool clickAnotherSession(QQuickWindow *window, const char *skipped, Qt::MouseButton button, const QString &what)
    {
        const QList<ControlFinder::Control> entries = otherSessions(window, skipped);
        if (entries.isEmpty())
            return false;
        ControlFinder::Control entry = anyOf(entries);
        if (!withinReach(window, entry))
            return false;
        const QPoint point = pointIn(entry.reachable);
        m_log.begin(QStringLiteral("%1 another session %2").arg(what, at(point)));
        QTest::mouseClick(window, button, {}, point);
        return true;
    }

    bool viewAnotherSession(QQuickWindow *window)
    {
        return clickAnotherSession(window, "currentItem", Qt::LeftButton, QStringLiteral("view"));
    }

    // "Set as Active Session" from a session's menu in the list, confirmed where the program asks.
    bool activateAnotherSession(QQuickWindow *window)
    {
        if (!clickAnotherSession(window, "activeItem", Qt::RightButton, QStringLiteral("right-click")))
            return false;
        if (!MachineLoad::waitFor([&] { return !ControlFinder::openPopupItems(window).isEmpty(); }, 2000))
            return true;
        if (!clickWithText(window, QStringLiteral("Set as Active Session"), ControlFinder::openPopupItems(window).constLast()))
            return true;
        auto *question = window->findChild<QObject *>(QStringLiteral("confirmSwitchDialog"));
        if (question && question->property("visible").toBool() && waitForOpened(question)) {
            for (QQuickItem *open : ControlFinder::openPopupItems(window)) {
                if (ControlFinder::popupOf(open) == question)
                    clickWithText(window, QStringLiteral("OK"), open);
            }
        }
        return true;
    }

    // Clicks the reachable control with that text in the popup; false when none shows.
    bool clickWithText(QQuickWindow *window, const QString &text, QQuickItem *popupItem)
    {
        for (ControlFinder::Control control : ControlFinder::reachableControls(window, m_excluded)) {
            if (control.popupItem != popupItem || control.item->property("text").toString() != text)
                continue;
            if (!withinReach(window, control))
                return false;
            const QPoint point = control.reachable.center().toPoint();
            m_log.begin(QStringLiteral("click %1 %2").arg(ControlFinder::describe(control.item), at(point)));
            QTest::mouseClick(window, Qt::LeftButton, {}, point);
            return true;
        }
        return false;
    }

    // Another tab than the current one of those whose names begin so (dashboards, interfaces).
    bool openAnotherTab(QQuickWindow *window, const QString &prefix)
    {
        const QList<ControlFinder::Control> tabs = controls(window, [&prefix](const ControlFinder::Control &control) {
            return control.item->objectName().startsWith(prefix) && !control.item->property("checked").toBool();
        });
        if (tabs.isEmpty())
            return false;
        ControlFinder::Control tab = anyOf(tabs);
        if (!withinReach(window, tab))
            return false;
        // On its name, clear of a remove button at its right end.
        const QPoint point = QPointF(tab.reachable.left() + tab.reachable.width() * 0.3, tab.reachable.center().y()).toPoint();
        m_log.begin(QStringLiteral("open another tab %1 %2").arg(ControlFinder::describe(tab.item), at(point)));
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        return true;
    }

    // Selects a signal of the open interface's list for the form.
    bool selectSignal(QQuickWindow *window)
    {
        QQuickItem *panel = namedItem(window, QStringLiteral("comConfigPanel"));
        QQuickItem *list = panel ? panel->findChild<QQuickItem *>(QStringLiteral("signalList")) : nullptr;
        if (!list)
            return false;
        const QList<ControlFinder::Control> rows = controls(window, [list](const ControlFinder::Control &control) {
            return list->isAncestorOf(control.item) && control.kind == ControlFinder::Kind::Other;
        });
        return clickAnyOf(window, rows, QStringLiteral("select the signal"));
    }

    // Clicks one of the controls, where the user can reach it; false where it clicked none.
    bool clickAnyOf(QQuickWindow *window, const QList<ControlFinder::Control> &found, const QString &what,
                    QPointer<QQuickItem> *clicked = nullptr)
    {
        if (found.isEmpty())
            return false;
        ControlFinder::Control control = anyOf(found);
        if (!withinReach(window, control))
            return false;
        if (clicked)
            *clicked = control.item;
        const QPoint point = pointIn(control.reachable);
        m_log.begin(QStringLiteral("%1 %2 %3").arg(what, ControlFinder::describe(control.item), at(point)));
        QTest::mouseClick(window, Qt::LeftButton, {}, point);
        return true;
    }

    using Step = std::function<void(QQuickWindow *mainWindow)>;
    // A step of a plan; false when it found nothing to do.
    using PlanStep = std::function<bool(QQuickWindow *mainWindow)>;

    std::mt19937 m_random;
    ActionLog &m_log;
    Exclusion m_excluded;
    Exclusion m_rare;
    Step m_goOn; // the next step of what the user set out to do, if any
    QList<PlanStep> m_plan; // the steps left of an edit begun before going elsewhere
    QString m_finding; // what the action found out of reach
    QString m_recordingOfManyInterfaces;
};
