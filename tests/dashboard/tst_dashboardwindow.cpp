// The dashboard page in the real window, with the real core, on an X display: the first dashboard
// of "Default", tabs added, renamed, deleted and switched, and what a restart brings back.
#include "app/backend.h"
#include "core/metatypes.h"
#include "models/eventlogmodel.h"
#include "models/realtimedatamodel.h"

#include <QDir>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(TandemixPlugin)
Q_IMPORT_QML_PLUGIN(imports_commonstoresPlugin)
Q_IMPORT_QML_PLUGIN(imports_utilsPlugin)
Q_IMPORT_QML_PLUGIN(imports_controlsPlugin)
Q_IMPORT_QML_PLUGIN(apps_dashboardPlugin)
Q_IMPORT_QML_PLUGIN(mainuiPlugin)

namespace {

QString artefactPath(const QString &fileName)
{
    QDir dir(QStringLiteral(TANDEMIX_ARTEFACT_DIR));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(fileName);
}

// Searches the visual tree: the tabs of a tab bar are reached only through it.
QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QPoint sceneCentre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class TestDashboardWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstDashboardOfDefault();
    void tabsAreAddedRenamedDeletedAndSwitched();
    void restartBringsTabsActiveDashboardAndBackgroundBack();
    void cleanupTestCase();

private:
    void openWindow();
    void closeWindow();
    QQuickItem *find(const QString &name) const;
    QStringList tabTexts() const;
    void clickTab(int index);
    void typeIntoFocusedField(const QString &text);

    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};

void TestDashboardWindow::initTestCase()
{
    openWindow();
}

void TestDashboardWindow::openWindow()
{
    m_engine = std::make_unique<QQmlEngine>();
    m_engine->addImportPath(QStringLiteral(":/tandemix/imports"));
    RealtimeDataModel::create(m_engine.get(), m_engine.get());
    EventLogModel::create(m_engine.get(), m_engine.get());
    QQmlComponent component(m_engine.get(), QUrl(QStringLiteral("qrc:/tandemix/imports/Tandemix/Main.qml")));
    QObject *root = component.create();
    QVERIFY2(root, qPrintable(component.errorString()));
    m_window = qobject_cast<QQuickWindow *>(root);
    QVERIFY(m_window);
    m_window->resize(1400, 900);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTRY_VERIFY_WITH_TIMEOUT(find(QStringLiteral("navDashboard")), 15000);
    QTest::qWait(300);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(find(QStringLiteral("navDashboard"))));
    QQuickItem *page = find(QStringLiteral("dashboardPage"));
    QVERIFY(page);
    QTRY_VERIFY(page->isVisible() && qFuzzyCompare(page->opacity(), 1.0));
}

void TestDashboardWindow::closeWindow()
{
    delete m_window.data();
    m_engine.reset();
}

void TestDashboardWindow::cleanupTestCase()
{
    closeWindow();
}

QQuickItem *TestDashboardWindow::find(const QString &name) const
{
    if (!m_window)
        return nullptr;
    if (QQuickItem *item = findItem(m_window->contentItem(), name))
        return item;
    return m_window->findChild<QQuickItem *>(name);
}

QStringList TestDashboardWindow::tabTexts() const
{
    QStringList texts;
    for (int i = 0;; ++i) {
        QQuickItem *tab = find(QStringLiteral("dashboardTab_%1").arg(i));
        if (!tab)
            return texts;
        texts << tab->property("text").toString();
    }
}

void TestDashboardWindow::clickTab(int index)
{
    QQuickItem *tab = find(QStringLiteral("dashboardTab_%1").arg(index));
    QVERIFY(tab);
    QTest::mouseClick(m_window, Qt::LeftButton, {}, tab->mapToScene(QPointF(30, tab->height() / 2)).toPoint());
}

void TestDashboardWindow::typeIntoFocusedField(const QString &text)
{
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
    QTest::keyClick(m_window, Qt::Key_Return);
}

void TestDashboardWindow::firstDashboardOfDefault()
{
    QQuickItem *label = find(QStringLiteral("sessionNameLabel"));
    QVERIFY(label);
    QTRY_COMPARE(label->property("text").toString(), QStringLiteral("Default"));
    QCOMPARE(tabTexts(), QStringList { QStringLiteral("Dashboard 1") });
    QQuickItem *empty = find(QStringLiteral("emptyDashboardMessage"));
    QVERIFY(empty && empty->isVisible());
    QVERIFY(empty->findChild<QQuickItem *>() != nullptr);
    bool foundText = false;
    for (QQuickItem *child : empty->childItems())
        foundText |= child->property("text").toString() == QLatin1String("Add your first widget");
    QVERIFY(foundText);
    QCOMPARE(find(QStringLiteral("verticalGridLines"))->property("count").toInt(), 25);
    QCOMPARE(find(QStringLiteral("horizontalGridLines"))->property("count").toInt(), 25);
    QTest::qWait(300);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-first.png"))));
}

void TestDashboardWindow::tabsAreAddedRenamedDeletedAndSwitched()
{
    for (const QString &name : { QStringLiteral("Pumps"), QStringLiteral("Valves") }) {
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(find(QStringLiteral("addBtn"))));
        QQuickItem *field = find(QStringLiteral("addNameField"));
        QTRY_VERIFY(field->isVisible() && field->width() > 100);
        QTest::qWait(100); // the row lays the field out on the next frame
        QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(field));
        QTRY_VERIFY(field->hasActiveFocus());
        typeIntoFocusedField(name);
        QTRY_VERIFY(!field->isVisible());
    }
    QTRY_COMPARE(tabTexts(), (QStringList { QStringLiteral("Dashboard 1"), QStringLiteral("Pumps"),
                                            QStringLiteral("Valves") }));
    QCOMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 2);

    QTest::mouseClick(m_window, Qt::LeftButton, {}, sceneCentre(find(QStringLiteral("renameBtn"))));
    QTRY_VERIFY(find(QStringLiteral("renameField"))->hasActiveFocus());
    typeIntoFocusedField(QStringLiteral("Drives"));
    QTRY_COMPARE(tabTexts().value(2), QStringLiteral("Drives"));

    // The cross of the current tab deletes it; the lowest dashboard becomes current.
    QQuickItem *current = find(QStringLiteral("dashboardTab_2"));
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      current->mapToScene(QPointF(current->width() - 16, current->height() / 2)).toPoint());
    QTRY_COMPARE(tabTexts(), (QStringList { QStringLiteral("Dashboard 1"), QStringLiteral("Pumps") }));
    QCOMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 0);

    clickTab(1);
    QTRY_COMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 1);

    QObject *store = find(QStringLiteral("dashboardMain"))->property("store").value<QObject *>();
    QObject *background = store->property("backgroundStore").value<QObject *>();
    QVERIFY(QMetaObject::invokeMethod(background, "setColor", Q_ARG(QVariant, QVariant(QColor(0x33, 0x66, 0x99)))));
    QTest::qWait(300);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-tabs.png"))));
}

void TestDashboardWindow::restartBringsTabsActiveDashboardAndBackgroundBack()
{
    closeWindow();
    openWindow();
    QTRY_COMPARE(tabTexts(), (QStringList { QStringLiteral("Dashboard 1"), QStringLiteral("Pumps") }));
    QCOMPARE(find(QStringLiteral("tabBar"))->property("currentIndex").toInt(), 1);
    QQuickItem *background = find(QStringLiteral("canvasBackground"));
    QVERIFY(background);
    QCOMPARE(background->property("color").value<QColor>(), QColor(0x33, 0x66, 0x99));
    QTest::qWait(300);
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("dashboard-restart.png"))));
}

int main(int argc, char *argv[])
{
    registerSharedMetaTypes();
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QGuiApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QGuiApplication::setApplicationName(QStringLiteral("Tandemix"));
    TestDashboardWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_dashboardwindow.moc"
