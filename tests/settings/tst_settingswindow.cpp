// The settings area in the real window (the program's own 1600 x 800), on an X display: what a field
// of the Notifications page that stores its text when it is left does with a text typed and not yet
// left when the user goes to another settings page, to another page of the window, or quits.
#include "app/coresettingspages.h"
#include "services/statusreporter.h"
#include "tests/support/checked.h"
#include "tests/support/itemsearch.h"
#include "tests/support/programwindow.h"
#include "tests/support/quickwaits.h"
#include "tests/support/storedstatustarget.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QtTest>

#include <functional>

namespace {

// A field of a status target's editor that stores what it holds when the user leaves it.
enum class TargetField { Name, BodyTemplate };

// Where the user goes while the typed text is not yet stored.
enum class Leaving { AnotherSettingsPage, AnotherPage, Quit };

QPoint sceneCentre(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void aTypedTextIsStoredForItsTargetWhenLeft_data();
    void aTypedTextIsStoredForItsTargetWhenLeft();
    void aTargetsNameIsShownAsTyped();

private:
    QQuickItem *find(const QString &name) const;
    void goToPage(const char *navName, const char *pageName);
    void openSettingsPage(const QString &title);
    QQuickItem *pageItem(const QString &name) const;
    void scrollIntoView(QQuickItem *item);

    ProgramWindow m_program;
    QPointer<QQuickWindow> m_window;
    QString m_targetId;
};

void TestSettingsWindow::initTestCase()
{
    ProgramWindow::markReturningUser();
    registerCoreSettingsPages();
}

void TestSettingsWindow::init()
{
    Status::StatusReporter *reporter = Status::StatusReporter::instance();
    // The "Custom" preset: no URL is asked of the keyring for it.
    m_targetId = reporter->addTarget(4);
    QVERIFY(!m_targetId.isEmpty());
    reporter->setTargetName(m_targetId, QStringLiteral("Uptime"));
    reporter->setTargetBodyTemplate(m_targetId, QStringLiteral("{}"));

    const QString failure = m_program.load();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_window = m_program.window();
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    const QString pages = m_program.waitForPages();
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
}

void TestSettingsWindow::cleanup()
{
    m_program.close();
    Status::StatusReporter::instance()->removeTarget(m_targetId);
}

QQuickItem *TestSettingsWindow::find(const QString &name) const
{
    return m_window ? ItemSearch::named(m_window->contentItem(), name) : nullptr;
}

void TestSettingsWindow::goToPage(const char *navName, const char *pageName)
{
    QQuickItem *nav = find(QLatin1String(navName));
    QVERIFY(nav);
    TM_WAIT_AT_REST(nav);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(nav));
    // Off the navigation rail at once, which widens under the pointer.
    QTest::mouseMove(m_window, QPoint(m_window->width() / 2, 12));
    QQuickItem *page = find(QLatin1String(pageName));
    QVERIFY(page);
    QTRY_VERIFY2(page->isVisible() && qFuzzyCompare(page->opacity(), 1.0), pageName);
}

// Clicks the page's entry in the settings sidebar and waits for the page.
void TestSettingsWindow::openSettingsPage(const QString &title)
{
    QQuickItem *entry = ItemSearch::firstWhere(m_window->contentItem(), [&title](QQuickItem *item) {
        return item->property("itemTitle").toString() == title;
    });
    QVERIFY2(entry, qPrintable(title));
    TM_WAIT_AT_REST(entry);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(entry));
    QQuickItem *loader = find(QStringLiteral("pageLoader"));
    QTRY_VERIFY(loader && loader->property("status").toInt() == 1 && loader->isVisible());
}

// An item of the settings page on show.
QQuickItem *TestSettingsWindow::pageItem(const QString &name) const
{
    QQuickItem *loader = find(QStringLiteral("pageLoader"));
    return loader ? ItemSearch::named(loader, name) : nullptr;
}

// Turns the wheel over the settings page until the item stands wholly in it.
void TestSettingsWindow::scrollIntoView(QQuickItem *item)
{
    QQuickItem *loader = find(QStringLiteral("pageLoader"));
    QVERIFY(loader && item);
    const auto sceneRect = [](const QQuickItem *i) { return i->mapRectToScene(QRectF(0, 0, i->width(), i->height())); };
    const QPoint over = sceneRect(loader).center().toPoint();
    for (int turn = 0; turn < 40 && !sceneRect(loader).contains(sceneRect(item)); ++turn) {
        const int direction = sceneRect(item).top() < sceneRect(loader).top() ? 1 : -1;
        QWheelEvent wheel(over, m_window->mapToGlobal(over), QPoint(), QPoint(0, 120 * direction), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_window, &wheel);
        TM_WAIT_AT_REST(item);
    }
    QVERIFY2(sceneRect(loader).contains(sceneRect(item)), qPrintable(item->objectName() + " cannot be scrolled into view"));
}

void TestSettingsWindow::aTypedTextIsStoredForItsTargetWhenLeft_data()
{
    QTest::addColumn<TargetField>("field");
    QTest::addColumn<Leaving>("leaving");

    const QList<std::pair<const char *, TargetField>> fields {
        {"name", TargetField::Name},
        {"request body template", TargetField::BodyTemplate},
    };
    const QList<std::pair<const char *, Leaving>> ways {
        {"another settings page", Leaving::AnotherSettingsPage},
        {"another page", Leaving::AnotherPage},
        {"quit", Leaving::Quit},
    };
    for (const auto &[fieldName, field] : fields) {
        for (const auto &[wayName, leaving] : ways)
            QTest::addRow("%s, %s", fieldName, wayName) << field << leaving;
    }
}

// Leaving a field stores what it holds, also when the field is left by going elsewhere or by
// quitting, and it is stored for the target whose editor it is in.
void TestSettingsWindow::aTypedTextIsStoredForItsTargetWhenLeft()
{
    QFETCH(TargetField, field);
    QFETCH(Leaving, leaving);

    CHECKED(goToPage("navSettings", "settingsPage"));
    CHECKED(openSettingsPage(QStringLiteral("Notifications")));
    if (field == TargetField::BodyTemplate) {
        QQuickItem *advanced = pageItem(QStringLiteral("advancedSwitch"));
        CHECKED(scrollIntoView(advanced));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(advanced));
    }
    QQuickItem *input = nullptr;
    QTRY_VERIFY((input = pageItem(QLatin1String(field == TargetField::Name ? "nameField" : "bodyTemplateArea"))) != nullptr
                && input->isVisible());
    CHECKED(scrollIntoView(input));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(input));
    QTRY_VERIFY2(input->hasActiveFocus(), "the field has no focus");
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    const QString typed = field == TargetField::Name ? QStringLiteral("Pager") : QStringLiteral("[]");
    for (const QChar c : typed)
        QTest::keyClick(m_window, c.toLatin1());
    const QString key = field == TargetField::Name ? QStringLiteral("name") : QStringLiteral("bodyTemplate");
    QVERIFY2(storedStatusTarget(m_targetId).value(key).toString() != typed, "stored before the field was left");

    switch (leaving) {
    case Leaving::AnotherSettingsPage:
        CHECKED(openSettingsPage(QStringLiteral("Appearance")));
        break;
    case Leaving::AnotherPage:
        CHECKED(goToPage("navDashboard", "dashboardPage"));
        break;
    case Leaving::Quit: {
        QSignalSpy quit(m_program.engine(), &QQmlEngine::quit);
        QTest::keySequence(m_window, QKeySequence::Quit);
        QTRY_COMPARE(quit.count(), 1);
        // What main() does once the event loop has ended.
        m_program.close();
        break;
    }
    }
    QTRY_COMPARE(storedStatusTarget(m_targetId).value(key).toString(), typed);
}

// A name with markup in it heads the target's editor as typed: no picture is looked for, no tag
// is taken away.
void TestSettingsWindow::aTargetsNameIsShownAsTyped()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Error decoding|Cannot open")));
    const QString name = QStringLiteral("<img src=x>Pager <b>1</b>");
    Status::StatusReporter::instance()->setTargetName(m_targetId, name);
    CHECKED(goToPage("navSettings", "settingsPage"));
    CHECKED(openSettingsPage(QStringLiteral("Notifications")));
    QQuickItem *title = nullptr;
    QTRY_VERIFY((title = ItemSearch::firstWhere(find(QStringLiteral("pageLoader")), [&name](QQuickItem *item) {
                     return item->inherits("QQuickText") && item->property("text").toString() == name;
                 })) != nullptr);
    TM_WAIT_AT_REST(title);
    // As wide as the whole text in the label's font: markup taken as such would show "Pager 1".
    const double typedWidth = QFontMetricsF(title->property("font").value<QFont>()).horizontalAdvance(name);
    QVERIFY2(qAbs(title->implicitWidth() - typedWidth) < 4,
             qPrintable(QStringLiteral("%1 wide, the typed text %2").arg(title->implicitWidth()).arg(typedWidth)));
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestSettingsWindow>(argc, argv);
}

#include "tst_settingswindow.moc"
