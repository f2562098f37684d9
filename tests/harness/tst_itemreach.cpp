// The reach rule of the window tests and the random user (tests/support/itemreach.h) on a small
// scene of its own: what a user can scroll to and press, and how the pointer gets there.
#include "tests/support/itemreach.h"
#include "tests/support/itemsearch.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

class TestItemReach : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void aListCountsAsScrolledByTheUserOnlyWhereTheUserCanScrollIt_data();
    void aListCountsAsScrolledByTheUserOnlyWhereTheUserCanScrollIt();
    void aDisabledControlIsOutOfReach();
    void theUserScrollsByTheWheel_data();
    void theUserScrollsByTheWheel();

private:
    QQuickItem *item(const char *name) const;

    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

void TestItemReach::initTestCase()
{
    QQmlComponent component(&m_engine);
    // Three lists of one button each, far down their content: one no user can scroll (it takes no
    // drag or wheel, and its scroll bar is disabled), one that moves only by its scroll bar, and one
    // that takes the wheel.
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        Window {
            width: 600; height: 300
            visible: true
            component List: Flickable {
                property alias bar: listBar
                width: 190; height: 280
                clip: true
                contentHeight: 800
                ScrollBar.vertical: ScrollBar { id: listBar; policy: ScrollBar.AlwaysOn }
                Button { objectName: parent.parent.objectName + "Button"; y: 700; text: "Far down" }
            }
            List { objectName: "noWay"; interactive: false; bar.enabled: false }
            List { objectName: "barOnly"; x: 200; interactive: false }
            List { objectName: "wheeled"; x: 400 }
            Button { objectName: "disabledButton"; x: 250; y: 10; text: "Off"; enabled: false; z: 1 }
        }
    )", QUrl());
    m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
    QVERIFY2(m_window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestItemReach::init()
{
    for (const char *list : {"noWay", "barOnly", "wheeled"})
        item(list)->setProperty("contentY", 0);
    QVERIFY(QuickWaits::framesShown(m_window.get(), 2));
}

QQuickItem *TestItemReach::item(const char *name) const
{
    return ItemSearch::named(m_window->contentItem(), QLatin1String(name));
}

void TestItemReach::aListCountsAsScrolledByTheUserOnlyWhereTheUserCanScrollIt_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("byUser");
    QTest::newRow("no drag, no wheel, a disabled scroll bar") << "noWay" << false;
    QTest::newRow("no drag, no wheel, a scroll bar") << "barOnly" << true;
    QTest::newRow("drags and the wheel") << "wheeled" << true;
}

// A button scrolled out of a list counts as in reach where the user can scroll the list to it, and as
// cut off where not.
void TestItemReach::aListCountsAsScrolledByTheUserOnlyWhereTheUserCanScrollIt()
{
    QFETCH(QString, list);
    QFETCH(bool, byUser);
    QCOMPARE(ItemReach::userScrolls(item(qPrintable(list))), byUser);
    const QString why = ItemReach::whyOutOfReach(item(qPrintable(list + QStringLiteral("Button"))));
    QVERIFY2(why.isEmpty() == byUser, qPrintable(why.isEmpty() ? QStringLiteral("counted as in reach") : why));
}

void TestItemReach::aDisabledControlIsOutOfReach()
{
    QCOMPARE(ItemReach::whyOutOfReach(item("disabledButton")), QStringLiteral("Button #disabledButton \"Off\" is disabled"));
    // Where it stands is judged all the same.
    QCOMPARE(ItemReach::whyOutOfPlace(item("disabledButton"), ItemReach::windowArea(item("disabledButton"))), QString());
}

void TestItemReach::theUserScrollsByTheWheel_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("why");
    QTest::newRow("a list that takes the wheel") << "wheeled" << QString();
    QTest::newRow("a list that moves only by its scroll bar")
        << "barOnly" << QStringLiteral("the wheel over List #barOnly at 200,0 190 x 280 does not scroll it "
                                       "towards Button #barOnlyButton \"Far down\"");
}

// The pointer scrolls a list to a button with the wheel and presses it there; a list that the wheel
// does not move keeps the button out of reach, and stays where it was.
void TestItemReach::theUserScrollsByTheWheel()
{
    QFETCH(QString, list);
    QFETCH(QString, why);
    QQuickItem *button = item(qPrintable(list + QStringLiteral("Button")));
    QSignalSpy clicked(button, SIGNAL(clicked()));
    QCOMPARE(ItemReach::click(button), why);
    QCOMPARE(clicked.size(), why.isEmpty() ? 1 : 0);
    if (!why.isEmpty())
        QCOMPARE(item(qPrintable(list))->property("contentY").toReal(), 0.0);
}

QTEST_MAIN(TestItemReach)

#include "tst_itemreach.moc"
