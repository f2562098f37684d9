// The program's window with nothing connected: once it has settled it draws no frames, since
// nothing it shows changes. A window that keeps drawing costs a core on a machine without a GPU.
#include "app/backend.h"
#include "tests/support/boundboard.h"
#include "tests/support/programwindow.h"
#include "tests/support/timerwaits.h"

#include <QQmlIncubationController>
#include <QQuickItem>
#include <QtQuickTest/quicktest.h>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <QMetaProperty>

#include <algorithm>
#include <functional>

namespace {

constexpr int PeriodMs = 100;

bool inheritsClass(const QObject *object, const char *className)
{
    for (const QMetaObject *meta = object->metaObject(); meta; meta = meta->superClass()) {
        if (qstrcmp(meta->className(), className) == 0)
            return true;
    }
    return false;
}

QString describe(const QObject *object)
{
    QString path;
    for (const QObject *at = object; at; at = at->parent()) {
        const QString name = at->objectName().isEmpty() ? QString::fromLatin1(at->metaObject()->className())
                                                        : at->objectName();
        path = path.isEmpty() ? name : name + QLatin1Char('/') + path;
        if (path.count(QLatin1Char('/')) >= 4)
            break;
    }
    return path;
}

// Visits every object below root: QObject children and the visual children of items.
void visit(QObject *root, const std::function<void(QObject *)> &seen, QSet<QObject *> &done)
{
    if (!root || done.contains(root))
        return;
    done.insert(root);
    seen(root);
    for (QObject *child : root->children())
        visit(child, seen, done);
    if (auto *item = qobject_cast<QQuickItem *>(root)) {
        for (QQuickItem *child : item->childItems())
            visit(child, seen, done);
    }
}

// What runs on its own in the window: animations and transitions that run, timers, and busy
// indicators that spin while shown. With `endless`, only what never ends by itself: a repeating
// timer or an animation that loops for ever.
QStringList runningAnimations(QQuickWindow *window, bool endless = false)
{
    QStringList running;
    QSet<QObject *> done;
    const auto check = [&running, endless](QObject *object) {
        const bool timer = inheritsClass(object, "QQmlTimer");
        if ((inheritsClass(object, "QQuickAbstractAnimation") || timer) && object->property("running").toBool()
            && (!endless || (timer ? object->property("repeat").toBool() : object->property("loops").toInt() < 0)))
            running << describe(object);
        // A state's transition (a style's scroll bar fading out after its pause) ends by itself.
        if (!endless && inheritsClass(object, "QQuickTransition") && object->property("running").toBool())
            running << describe(object);
        auto *item = qobject_cast<QQuickItem *>(object);
        if (item && item->isVisible() && inheritsClass(object, "QQuickBusyIndicator")
            && object->property("running").toBool())
            running << describe(object);
    };
    visit(window, check, done);
    visit(window->contentItem(), check, done);
    return running;
}

// Counts the changes of one property into a table.
class ChangeCounter : public QObject
{
    Q_OBJECT
public:
    ChangeCounter(QObject *parent, QHash<QString, int> *counts, const QString &what)
        : QObject(parent), m_counts(counts), m_what(what)
    {
    }
public slots:
    void fired() { ++(*m_counts)[m_what]; }

private:
    QHash<QString, int> *m_counts;
    QString m_what;
};

// Counts the property changes of every object below a window while it lives, by object and property:
// what changes while nothing should is what makes an idle window draw.
class ChangeRecorder : public QObject
{
public:
    explicit ChangeRecorder(QQuickWindow *window)
    {
        QSet<QObject *> done;
        const auto watch = [this](QObject *object) {
            const QMetaObject *meta = object->metaObject();
            for (int i = 0; i < meta->propertyCount(); ++i) {
                const QMetaProperty property = meta->property(i);
                if (!property.hasNotifySignal())
                    continue;
                auto *counter = new ChangeCounter(this, &m_counts,
                                                  describe(object) + QLatin1Char('.') + QLatin1String(property.name()));
                QObject::connect(object, property.notifySignal(), counter,
                                 counter->metaObject()->method(counter->metaObject()->indexOfSlot("fired()")));
            }
        };
        visit(window, watch, done);
        visit(window->contentItem(), watch, done);
    }

    // The changes seen, most frequent first.
    QStringList changes() const
    {
        QList<std::pair<int, QString>> counted;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            counted.append({it.value(), it.key()});
        std::sort(counted.begin(), counted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QStringList lines;
        for (const auto &[count, what] : std::as_const(counted).mid(0, 12))
            lines << QStringLiteral("%1 x%2").arg(what).arg(count);
        return lines;
    }

private:
    QHash<QString, int> m_counts;
};

} // namespace

class TestIdleWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void settledWindowDrawsNoFrames();
    void dashboardWithBoundWidgetsDrawsNoFrames();

private:
    // Waits for a whole second without a frame; then, over three more seconds, none may come.
    void requireNoFramesOnceSettled();

    ProgramWindow m_program;
};

void TestIdleWindow::initTestCase()
{
    ProgramWindow::markReturningUser();
    const QString failure = m_program.load();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestIdleWindow::settledWindowDrawsNoFrames()
{
    QQuickWindow *window = m_program.window();
    QTRY_VERIFY_WITH_TIMEOUT(Backend::instance()->isInitialized() && BoundBoard::mainView(window)
                                     && BoundBoard::mainView(window)->objectName() == QLatin1String("mainView"),
                             30000);
    QVERIFY(Backend::instance()->comInterfaceNames().isEmpty() || !Backend::instance()->anyComInterfaceIsBusy());
    // What the start shows moves for a while (the splash screen's fade, the pages coming in); it
    // must come to an end.
    requireNoFramesOnceSettled();
}

// The dashboard on show with a widget of every kind bound to signals, while their interface is not
// connected: no sample arrives, so nothing has anything new to draw.
void TestIdleWindow::dashboardWithBoundWidgetsDrawsNoFrames()
{
    const QString failure = BoundBoard::show(m_program, QStringLiteral("Demo"), QStringLiteral("Sine"));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(!Backend::instance()->anyComInterfaceIsBusy());
    requireNoFramesOnceSettled();
}

void TestIdleWindow::requireNoFramesOnceSettled()
{
    QQuickWindow *window = m_program.window();
    // Settled means: a whole second without a frame, with nothing left of the start to do: no object
    // being made, no layout waiting, no animation or timer that will still end and change something
    // (a starved machine may leave a gap of a second in the middle of these).
    QQmlIncubationController *incubation = m_program.engine()->incubationController();
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    const bool settled = QTest::qWaitFor(
            [&] {
                frames.clear();
                return TimerWaits::letPeriodsPass(PeriodMs, 10) && frames.isEmpty()
                       && (!incubation || incubation->incubatingObjectCount() == 0)
                       && !QQuickTest::qIsPolishScheduled(window)
                       && runningAnimations(window) == runningAnimations(window, true);
            },
            60000);
    QVERIFY2(settled, qPrintable(QStringLiteral("the window keeps drawing; running: ")
                                         + runningAnimations(window).join(QStringLiteral(", "))));
    // Nothing runs on its own while nothing changes: a repeating timer that finds nothing new costs
    // the idle program its wake-ups, and whatever it touches is drawn again.
    QVERIFY2(runningAnimations(window, true).isEmpty(),
             qPrintable(QStringLiteral("running while idle: ") + runningAnimations(window, true).join(QStringLiteral(", "))));

    // Settled, it stays so: no frame over three seconds.
    frames.clear();
    QVERIFY(TimerWaits::letPeriodsPass(PeriodMs, 30));
    if (frames.isEmpty())
        return;
    // Drawn for nothing: another look, this time at what changes meanwhile.
    const int drawn = int(frames.count());
    ChangeRecorder recorder(window);
    QVERIFY(TimerWaits::letPeriodsPass(PeriodMs, 30));
    QFAIL(qPrintable(QStringLiteral("%1 frames drawn while idle; running: %2; changed: %3")
                             .arg(drawn)
                             .arg(runningAnimations(window).join(QStringLiteral(", ")),
                                  recorder.changes().join(QStringLiteral(", ")))));
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestIdleWindow>(argc, argv);
}

#include "tst_idlewindow.moc"
