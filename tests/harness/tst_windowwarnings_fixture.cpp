// The assembled window with small pages put into it, each with a fault of its own: run by
// tst_quicktestwarnings, which expects every page's fault to fail the function that made it.
#include "app/backend.h"
#include "tests/support/boundboard.h"
#include "tests/support/programwindow.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QtTest>

class TestWindowWarnings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bindingLoopInAPage();
    void readThroughNullInAPage();
    void errorReportedByAPage();
    void warningTheTestExpects();

private:
    // Puts a page made of the QML text into the Sessions page of the window, as its last child.
    void addPage(const QByteArray &qml);

    ProgramWindow m_program;
};

void TestWindowWarnings::initTestCase()
{
    ProgramWindow::markReturningUser();
    const QString failure = m_program.load();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTRY_VERIFY_WITH_TIMEOUT(Backend::instance()->isInitialized() && BoundBoard::mainView(m_program.window())
                                     && BoundBoard::mainView(m_program.window())->objectName() == QLatin1String("mainView"),
                             30000);
    // The view makes its pages between the window's frames.
    const QString pages = m_program.waitForPages();
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
}

void TestWindowWarnings::addPage(const QByteArray &qml)
{
    auto *sessions = m_program.window()->findChild<QQuickItem *>(QStringLiteral("sessionsPage"));
    QVERIFY(sessions);
    QQmlComponent component(m_program.engine());
    component.setData(qml, QUrl(QStringLiteral("qrc:/injected/Page.qml")));
    QObject *page = component.createWithInitialProperties({{QStringLiteral("parent"), QVariant::fromValue(sessions)}});
    QVERIFY2(page, qPrintable(component.errorString()));
    page->setParent(sessions);
}

void TestWindowWarnings::bindingLoopInAPage()
{
    addPage("import QtQuick\nItem { implicitWidth: width + 1; width: implicitWidth }");
}

void TestWindowWarnings::readThroughNullInAPage()
{
    addPage("import QtQuick\nItem { property var store: null; width: store.width }");
}

void TestWindowWarnings::errorReportedByAPage()
{
    addPage("import QtQuick\nItem { Component.onCompleted: console.error(\"a page that reports an error\") }");
}

void TestWindowWarnings::warningTheTestExpects()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Binding loop detected for property")));
    addPage("import QtQuick\nItem { implicitHeight: height + 1; height: implicitHeight }");
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestWindowWarnings>(argc, argv);
}

#include "tst_windowwarnings_fixture.moc"
