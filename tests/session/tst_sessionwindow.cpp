// The sessions page in the real window on its first run: the seeded session listed and shown,
// and its recording page.
#include "app/backend.h"
#include "app/sessiondetailsmanager.h"
#include "app/uistatemanager.h"
#include "core/enums.h"
#include "models/realtimedatamodel.h"
#include "tests/support/artefacts.h"
#include "tests/support/itemreach.h"
#include "tests/support/programwindow.h"
#include "tests/support/quickwaits.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QQuickItem>
#include <QUdpSocket>

// Puts the window's size and the active session back as they were when it was made, once it goes.
class SizeAndActiveSessionKeeper
{
public:
    SizeAndActiveSessionKeeper(QQuickWindow *window, UiStateManager *uiState)
        : m_window(window), m_uiState(uiState), m_size(window->size()), m_activeSessionId(uiState->activeSessionId())
    {
    }
    ~SizeAndActiveSessionKeeper()
    {
        m_uiState->setActiveSessionId(m_activeSessionId);
        if (m_window)
            m_window->resize(m_size);
    }
    SizeAndActiveSessionKeeper(const SizeAndActiveSessionKeeper &) = delete;
    SizeAndActiveSessionKeeper &operator=(const SizeAndActiveSessionKeeper &) = delete;

private:
    QPointer<QQuickWindow> m_window;
    UiStateManager *m_uiState;
    QSize m_size;
    int m_activeSessionId;
};

class TestSessionWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void firstRunShowsTheSeededSession();
    void loggingTabShowsTheRecordingPage();
    void aClosedNameFieldTakesNoKeys_data();
    void aClosedNameFieldTakesNoKeys();
    void deletingTheViewedSessionReportsNoFailedRead_data();
    void deletingTheViewedSessionReportsNoFailedRead();
    void aFieldChangedWhileConnectedSaysItWaitsForTheNextConnect();
    void aNarrowWindowLaysTheInterfaceFormOutOnce();
    void listsTakeNewRowsWhileMakingTheirLast();
    void interfacePageInReachAtEverySize_data();
    void interfacePageInReachAtEverySize();

private:
    QQuickItem *sessionsMain() const;
    UiStateManager *uiState() const;
    QQuickItem *find(const char *objectName) const;
    void click(QQuickItem *item);
    void typeKeys(const QString &text);
    void addInterface(const QString &pluginType, const QString &name);
    void showInterface(const QString &name);
    void saveScreenshot(const QString &fileName);

    ProgramWindow m_program;
    QPointer<QQuickWindow> m_window;
};

void TestSessionWindow::initTestCase()
{
    ProgramWindow::markReturningUser();
    const QString failure = m_program.load();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_window = m_program.window();
    // The main view makes its pages between the window's frames.
    const QString pages = m_program.waitForPages();
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
    QVERIFY(sessionsMain());
}

QQuickItem *TestSessionWindow::sessionsMain() const
{
    return m_window ? m_window->findChild<QQuickItem *>(QStringLiteral("sessionsMain")) : nullptr;
}

UiStateManager *TestSessionWindow::uiState() const
{
    return qobject_cast<UiStateManager *>(m_program.singleton("Tandemix", "UiStateManager"));
}

// Also the rows a list makes, which are only visual children of the list.
QQuickItem *TestSessionWindow::find(const char *objectName) const
{
    QQuickItem *main = sessionsMain();
    if (!main)
        return nullptr;
    if (QQuickItem *child = main->findChild<QQuickItem *>(QLatin1String(objectName)))
        return child;
    QList<QQuickItem *> below = main->childItems();
    while (!below.isEmpty()) {
        QQuickItem *item = below.takeFirst();
        if (item->objectName() == QLatin1String(objectName))
            return item;
        below << item->childItems();
    }
    return nullptr;
}

void TestSessionWindow::click(QQuickItem *item)
{
    const QString unreached = ItemReach::click(item);
    QVERIFY2(unreached.isEmpty(), qPrintable(unreached));
}

void TestSessionWindow::saveScreenshot(const QString &fileName)
{
    m_window->grabWindow().save(artefactPath(fileName));
}

void TestSessionWindow::firstRunShowsTheSeededSession()
{
    QQuickItem *list = find("sessionList");
    QVERIFY(list);
    QTRY_COMPARE(list->property("count").toInt(), 1);
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
    QVERIFY(row);
    auto *title = row->findChild<QQuickItem *>(QStringLiteral("titleLabel"));
    QVERIFY(title);
    QCOMPARE(title->property("text").toString(), QStringLiteral("Default"));
    QVERIFY(title->property("font").value<QFont>().bold());
    QCOMPARE(row->findChild<QQuickItem *>(QStringLiteral("chevron"))->opacity(), 1.0);

    auto *name = find("sessionNameLabel");
    QVERIFY(name);
    QTRY_COMPARE(name->property("text").toString(), QStringLiteral("Default"));
    QVERIFY(name->isVisible());
    QVERIFY(find("viewTabs")->isVisible());

    // The page's Qt Quick reach tests (tst_sessionreach.qml) put the page where the window does.
    QCOMPARE(m_window->size(), QSize(1600, 800));
    QQuickItem *page = sessionsMain();
    QCOMPARE(page->mapRectToScene(QRectF(0, 0, page->width(), page->height())), QRectF(60, 32, 1540, 726));
    saveScreenshot(QStringLiteral("sessions-first-run.png"));
}

void TestSessionWindow::loggingTabShowsTheRecordingPage()
{
    QQuickItem *panel = find("loggingConfigPanel");
    QVERIFY(panel);
    QVERIFY(!panel->isVisible());
    click(find("loggingTab"));
    QTRY_VERIFY(panel->isVisible());

    QStringList texts;
    for (QQuickItem *item : panel->findChildren<QQuickItem *>()) {
        const QVariant text = item->property("text");
        if (text.isValid() && item->isVisible())
            texts << text.toString();
    }
    QVERIFY2(texts.contains(QStringLiteral("Data Logging Configuration")), qPrintable(texts.join(" | ")));
    QCOMPARE(find("recordButton")->property("text").toString(), QStringLiteral("●  Start recording"));
    QCOMPARE(find("loggingStatusLabel")->property("text").toString(), QStringLiteral("Idle"));
    saveScreenshot(QStringLiteral("sessions-logging.png"));
}

void TestSessionWindow::typeKeys(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
}

void TestSessionWindow::aClosedNameFieldTakesNoKeys_data()
{
    QTest::addColumn<bool>("sessionName");
    QTest::addColumn<QString>("typed");
    // The key that closes the field; none where the cancel button closes it.
    QTest::addColumn<int>("closingKey");

    QTest::addRow("session name accepted with Return") << true << "Bench" << int(Qt::Key_Return);
    QTest::addRow("session name cancelled with Escape") << true << "Hall" << int(Qt::Key_Escape);
    QTest::addRow("interface name accepted with Return") << false << "Rig" << int(Qt::Key_Return);
    QTest::addRow("interface name cancelled with Escape") << false << "Zed" << int(Qt::Key_Escape);
    QTest::addRow("interface name cancelled with its button") << false << "Spare" << 0;
}

// A name field that its Return, Escape or cancel button closed gives up the keyboard: what the user
// types after a click on an empty spot of the page renames, saves or adds nothing.
void TestSessionWindow::aClosedNameFieldTakesNoKeys()
{
    QFETCH(bool, sessionName);
    QFETCH(QString, typed);
    QFETCH(int, closingKey);
    const bool accepted = closingKey == Qt::Key_Return;
    Backend *backend = Backend::instance();
    const int sessionId = 1;
    const QString name = backend->getSessionName(sessionId);
    const QStringList interfaces = backend->sessionInterfaceNames(sessionId);

    click(find("comTab"));
    QQuickItem *field = find(sessionName ? "sessionNameTextField" : "interfaceNameField");
    QVERIFY(field);
    click(find(sessionName ? "editButton" : "addInterfaceButton"));
    if (!sessionName) {
        QQuickItem *box = find("interfaceTypeBox");
        QTRY_VERIFY(box->isVisible());
        int simulated = -1;
        QMetaObject::invokeMethod(box, "find", Q_RETURN_ARG(int, simulated), Q_ARG(QString, QStringLiteral("Simulated")));
        QVERIFY(simulated >= 0);
        box->setProperty("currentIndex", simulated);
        QVERIFY(QuickWaits::waitUntilAtRest(field).isEmpty());
        click(field);
    }
    QTRY_VERIFY2(field->hasActiveFocus(), "the name field has no focus");
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    typeKeys(typed);
    if (closingKey)
        QTest::keyClick(m_window, Qt::Key(closingKey));
    else
        click(find(sessionName ? "cancelButton" : "cancelInterfaceButton"));
    QTRY_VERIFY(!field->isVisible());
    const QString expectedName = sessionName && accepted ? typed : name;
    const QStringList expectedInterfaces = !sessionName && accepted ? interfaces + QStringList { typed } : interfaces;
    QTRY_COMPARE(backend->getSessionName(sessionId), expectedName);
    QTRY_COMPARE(backend->sessionInterfaceNames(sessionId), expectedInterfaces);
    QQuickItem *keyboard = m_window->activeFocusItem();
    QVERIFY2(!keyboard || keyboard->isVisible(), qPrintable(QStringLiteral("the hidden %1 has the keyboard")
                                                            .arg(keyboard ? keyboard->objectName() : QString())));

    QQuickItem *page = sessionsMain();
    QTest::mouseClick(m_window, Qt::LeftButton, {},
                      page->mapToScene(QPointF(page->width() - 40, page->height() - 40)).toPoint());
    typeKeys(QStringLiteral("xyz"));
    QTest::keyClick(m_window, Qt::Key_Return);
    QCOMPARE(find("sessionNameLabel")->property("text").toString(), expectedName);
    QCOMPARE(backend->getSessionName(sessionId), expectedName);
    QCOMPARE(backend->sessionInterfaceNames(sessionId), expectedInterfaces);
}

// The user deletes the session the page shows, also when it is the active one: the page moves on to
// the session that is left, and the reads of the views that still asked for the deleted one (the
// status bar, the dashboard and logging stores) find nothing without logging a failed query (the
// window test fails on any warning).
void TestSessionWindow::deletingTheViewedSessionReportsNoFailedRead_data()
{
    QTest::addColumn<bool>("active");
    QTest::newRow("viewed") << false;
    QTest::newRow("viewed and active") << true;
}

void TestSessionWindow::deletingTheViewedSessionReportsNoFailedRead()
{
    QFETCH(bool, active);
    Backend *backend = Backend::instance();
    UiStateManager *uiState = this->uiState();
    QVERIFY(uiState);
    const int activeBefore = uiState->activeSessionId();
    const auto restore = qScopeGuard([&] { uiState->setActiveSessionId(activeBefore); });
    // The seeded session, under the name an earlier test may have given it.
    const QString remaining = backend->getSessionName(1);
    QSignalSpy created(backend, &Backend::sessionCreated);
    const QString name = QStringLiteral("Viewed, then deleted");
    QVERIFY(backend->createSession(name).isSuccess());
    QCOMPARE(created.size(), 1);
    const int sessionId = created.constFirst().constFirst().toInt();
    QVERIFY(backend->createComInterface(sessionId, QStringLiteral("Bench"), QStringLiteral("Simulated")).isSuccess());
    QQuickItem *navPanel = find("sessionNavPanel");
    QVERIFY(navPanel);
    QVERIFY(QMetaObject::invokeMethod(navPanel, "sessionSelected", Q_ARG(int, sessionId)));
    QTRY_COMPARE(find("sessionNameLabel")->property("text").toString(), name);
    if (active)
        uiState->setActiveSessionId(sessionId);

    QVERIFY(QMetaObject::invokeMethod(navPanel, "sessionDeleteClicked", Q_ARG(int, sessionId)));
    auto *dialog = sessionsMain()->findChild<QObject *>(active ? QStringLiteral("confirmDeleteActiveSessionDialog")
                                                               : QStringLiteral("confirmDeleteSessionDialog"));
    QVERIFY(dialog);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QSignalSpy deleted(backend, &Backend::sessionDeleted);
    QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
    QTRY_COMPARE(deleted.size(), 1);
    QTRY_COMPARE(find("sessionNameLabel")->property("text").toString(), remaining);
    QTRY_COMPARE(find("sessionList")->property("count").toInt(), 1);
    QTRY_VERIFY(!dialog->property("visible").toBool());
}

void TestSessionWindow::addInterface(const QString &pluginType, const QString &name)
{
    click(find("comTab"));
    click(find("addInterfaceButton"));
    QQuickItem *box = find("interfaceTypeBox");
    QTRY_VERIFY(box->isVisible());
    int index = -1;
    QMetaObject::invokeMethod(box, "find", Q_RETURN_ARG(int, index), Q_ARG(QString, pluginType));
    QVERIFY(index >= 0);
    box->setProperty("currentIndex", index);
    QQuickItem *field = find("interfaceNameField");
    QVERIFY(QuickWaits::waitUntilAtRest(field).isEmpty());
    click(field);
    QTRY_VERIFY(field->hasActiveFocus());
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    typeKeys(name);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_VERIFY(Backend::instance()->sessionInterfaceNames(1).contains(name));
}

// Opens the interface's tab, also one scrolled out of the tab strip.
void TestSessionWindow::showInterface(const QString &name)
{
    QQuickItem *tab = find(qPrintable(QStringLiteral("interfaceTab_") + name));
    QVERIFY(tab);
    find("interfaceTabs")->setProperty("currentIndex", tab->property("index"));
}

// The user changes the byte order of a UDP interface while it is connected: the plug-in took its
// values when it connected, so the form says under the field that the new one takes effect at the
// next connect, and the values on show are decoded as before until then.
void TestSessionWindow::aFieldChangedWhileConnectedSaysItWaitsForTheNextConnect()
{
    Backend *backend = Backend::instance();
    const QString name = QStringLiteral("Rx");
    addInterface(QStringLiteral("Udp"), name);
    QObject *store = sessionsMain()->property("_configStore").value<QObject *>();
    QVERIFY(store);
    QTRY_COMPARE(store->property("currentInstanceName").toString(), name);

    // One unsigned 16-bit word at the start of each datagram.
    const QString signalFile = QDir(qEnvironmentVariable("TANDEMIX_TEST_SCRATCH", QDir::tempPath())).filePath("word.json");
    QFile file(signalFile);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(R"({"dataSignals": [{"name": "word", "dataType": "uint16", "byteOffset": 0}]})");
    file.close();
    QVERIFY(QMetaObject::invokeMethod(store, "loadSignalListFilePath", Q_ARG(QVariant, signalFile)));
    QTRY_VERIFY(store->property("hasDataSignals").toBool());

    // A port that no other socket holds, typed into the form.
    QUdpSocket probe;
    QVERIFY(probe.bind(QHostAddress::LocalHost, 0));
    const quint16 port = probe.localPort();
    probe.close();
    QQuickItem *portField = find("numberField_port");
    QVERIFY(portField);
    click(portField);
    QTRY_VERIFY(portField->hasActiveFocus());
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    typeKeys(QString::number(port));
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE(SessionDetailsManager::instance()->getInterfaceConfig(name).value("port").toInt(), int(port));

    QQuickItem *connectButton = find("connectButton");
    QTRY_VERIFY(connectButton->isEnabled());
    click(connectButton);
    QTRY_VERIFY(!Enums::isIdle(backend->getComStateForInterface(name)));

    QUdpSocket sender;
    // The test's device sends only while the test looks for a value; between those moments the
    // program may truly say that nothing came, as it does on a busy machine.
    const UnexpectedWarnings::Acceptance pauses(QStringLiteral("^ComInterfaceBase - no data from \"Rx\" for \\d+ ms$"));
    RealtimeDataModel *live = RealtimeDataModel::instance();
    // The word decoded from the two bytes, as the dashboard shows it.
    const auto shows = [&](const QByteArray &datagram, double value) {
        return QTest::qWaitFor([&] {
            sender.writeDatagram(datagram, QHostAddress::LocalHost, port);
            return live->hasSignalValue(name, "word") && live->getSignalValue(name, "word") == value;
        }, 10000);
    };
    QVERIFY(shows(QByteArray("\x00\x02", 2), 512));

    // "Byte Order" to "Big", chosen with the keyboard from its list.
    QQuickItem *byteOrder = find("comboBox_endianness");
    QQuickItem *note = find("awaitingConnect_endianness");
    QVERIFY(byteOrder);
    QVERIFY2(note, "the byte order has no note of a value that waits for the next connect");
    QVERIFY(!note->isVisible());
    click(byteOrder);
    QTRY_VERIFY(byteOrder->hasActiveFocus());
    QTRY_VERIFY(byteOrder->property("popup").value<QObject *>()->property("opened").toBool());
    QTest::keyClick(m_window, Qt::Key_Down);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE(SessionDetailsManager::instance()->getInterfaceConfig(name).value("endianness").toString(),
                 QStringLiteral("Big"));
    QTRY_VERIFY(note->isVisible());
    QCOMPARE(note->property("text").toString(),
             QStringLiteral("Takes effect at the next connect: the connection keeps the value it was started with"));
    // What the note says: the running connection still decodes little-endian.
    QVERIFY(shows(QByteArray("\x00\x03", 2), 768));
    QTRY_VERIFY(!byteOrder->property("popup").value<QObject *>()->property("visible").toBool());
    saveScreenshot(QStringLiteral("sessions-value-awaiting-connect.png"));

    click(find("disconnectButton"));
    QTRY_VERIFY(Enums::isIdle(backend->getComStateForInterface(name)));
    QTRY_VERIFY(!note->isVisible());
    QTRY_VERIFY(connectButton->isEnabled());
    click(connectButton);
    QTRY_VERIFY(!Enums::isIdle(backend->getComStateForInterface(name)));
    QVERIFY(shows(QByteArray("\x00\x04", 2), 4));
    QVERIFY(!note->isVisible());

    backend->disConnect(name);
    QTRY_VERIFY(Enums::isIdle(backend->getComStateForInterface(name)));
}

// An MQTT interface's form opened in a window narrower than the desktop layout, where the fields
// stand above the signal list and the form is as tall as its rows: the page lays out once. A form
// whose height followed a list view's estimate of its rows grew with each layout pass, and the
// panel's layout gave up with a polish loop warning (which fails the test).
void TestSessionWindow::aNarrowWindowLaysTheInterfaceFormOutOnce()
{
    const QSize before = m_window->size();
    const auto restore = qScopeGuard([&] { m_window->resize(before); });
    const QString name = QStringLiteral("Broker");
    if (!Backend::instance()->sessionInterfaceNames(1).contains(name))
        addInterface(QStringLiteral("MQTT"), name);
    for (const QSize size : {QSize(700, 500), QSize(750, 600), QSize(800, 500), QSize(850, 700), QSize(1000, 900)}) {
        m_window->resize(size);
        QTRY_COMPARE(m_window->size(), size);
        QVERIFY(QuickWaits::waitUntilAtRest(find("connectButton")).isEmpty());
        showInterface(QStringLiteral("Demo"));
        QTRY_COMPARE(find("instanceLabel")->property("text").toString(), QStringLiteral("Demo"));
        QVERIFY(QuickWaits::waitUntilAtRest(find("configFieldsListView")).isEmpty());
        showInterface(name);
        QTRY_COMPARE(find("instanceLabel")->property("text").toString(), name);
        QQuickItem *fields = find("configFieldsListView");
        QVERIFY(QuickWaits::waitUntilAtRest(fields).isEmpty());
        QVERIFY(QuickWaits::waitUntilAtRest(find("connectButton")).isEmpty());
    }
}

// The user switches the active session, and the interface on show, quickly after one another: the
// status bar's interfaces, the session list and the signal list take their new rows while they are
// still making those of the moment before. A list that made rows ahead of its view, between frames,
// warned (Qt 6.4) when the rows it was making went before they were made.
void TestSessionWindow::listsTakeNewRowsWhileMakingTheirLast()
{
    Backend *backend = Backend::instance();
    UiStateManager *uiState = this->uiState();
    QVERIFY(uiState);
    const SizeAndActiveSessionKeeper keeper(m_window, uiState);
    // A short window: most of a list's rows lie below its view.
    m_window->resize(1200, 560);
    QTRY_COMPARE(m_window->size(), QSize(1200, 560));
    QSignalSpy created(backend, &Backend::sessionCreated);
    QVERIFY(backend->createSession(QStringLiteral("Second")).isSuccess());
    const int second = created.constLast().constFirst().toInt();
    QVERIFY(backend->createComInterface(second, QStringLiteral("Other"), QStringLiteral("Simulated")).isSuccess());
    QVERIFY(backend->createSession(QStringLiteral("Empty")).isSuccess());
    const int empty = created.constLast().constFirst().toInt();
    const int sessions[] = {1, second, 1, empty, 1, -1};
    if (!backend->sessionInterfaceNames(1).contains(QStringLiteral("Broker")))
        addInterface(QStringLiteral("MQTT"), QStringLiteral("Broker"));
    const auto settle = [this](int frames) {
        if (frames > 0)
            QVERIFY(QuickWaits::framesShown(m_window, frames));
        else
            QCoreApplication::processEvents();
    };
    // One turn of the event loop or a few frames between the changes: the rows of the list are on
    // their way or made.
    for (int round = 0; round < 36; ++round) {
        uiState->setActiveSessionId(sessions[round % 6]);
        settle(round % 3);
    }
    uiState->setActiveSessionId(1);
    QTRY_COMPARE(find("sessionNameLabel")->property("text").toString(), backend->getSessionName(1));
    for (int round = 0; round < 60; ++round) {
        showInterface(round % 2 ? QStringLiteral("Broker") : QStringLiteral("Demo"));
        settle(round % 3);
    }
}

void TestSessionWindow::interfacePageInReachAtEverySize_data()
{
    QTest::addColumn<QString>("pluginType");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("viewedIsActive");
    QTest::addColumn<bool>("signalFormOpen");
    QTest::addColumn<bool>("discovering");
    const QStringList pluginTypes = Backend::instance()->comInterfaceNames();
    if (pluginTypes.isEmpty())
        QTest::addRow("no plug-in type is loaded") << QString() << QSize() << true << false << false;
    // The smallest size the window allows, and the sizes users work with.
    const QSize smallest = m_window->minimumSize();
    QList<QSize> sizes{smallest};
    for (const QSize size : {QSize(1000, 700), QSize(1024, 768), QSize(1280, 720), QSize(1600, 800)}) {
        if (!sizes.contains(size))
            sizes << size;
    }
    for (const QString &pluginType : pluginTypes) {
        for (const QSize size : sizes) {
            QTest::addRow("%s at %dx%d", qPrintable(pluginType), size.width(), size.height())
                << pluginType << size << true << false << false;
        }
        // The page of a session that is not the active one asks to make it active, above the buttons.
        QTest::addRow("%s at %dx%d, session not active", qPrintable(pluginType), smallest.width(), smallest.height())
            << pluginType << smallest << false << false << false;
        // The form of a new signal takes room from the list and the fields.
        QTest::addRow("%s at %dx%d, a new signal's form open", qPrintable(pluginType), smallest.width(),
                      smallest.height())
            << pluginType << smallest << true << true << false;
        // The list of what a running discovery found stands where the signal list stood.
        if (Backend::instance()->getSignalDiscoveryMode(pluginType) == int(Enums::SignalDiscoveryMode::AutoDiscover)) {
            QTest::addRow("%s at %dx%d, discovering", qPrintable(pluginType), smallest.width(), smallest.height())
                << pluginType << smallest << true << false << true;
        }
    }
}

// An interface of each plug-in type at the smallest size the window allows, on a 1024 x 768 screen,
// and at the wide sizes: every button of the interface page lies in the window above the status
// bar with nothing over it, and so does every scrolling area, so that the form's fields and the
// lists' rows that do not fit scroll into reach. The page lays out once at each size (a polish loop
// warning fails the test).
void TestSessionWindow::interfacePageInReachAtEverySize()
{
    QFETCH(QString, pluginType);
    QFETCH(QSize, size);
    QFETCH(bool, viewedIsActive);
    QFETCH(bool, signalFormOpen);
    QFETCH(bool, discovering);
    QVERIFY2(!pluginType.isEmpty(), "no plug-in type is loaded");
    UiStateManager *uiState = this->uiState();
    QVERIFY(uiState);
    const SizeAndActiveSessionKeeper keeper(m_window, uiState);
    uiState->setActiveSessionId(viewedIsActive ? 1 : -1);
    const QString name = QStringLiteral("Reach ") + pluginType;
    m_window->resize(size);
    QTRY_COMPARE(m_window->size(), size);
    // The window's items take the new size a little after the window.
    QTRY_COMPARE(m_window->contentItem()->size(), QSizeF(size));
    if (!Backend::instance()->sessionInterfaceNames(1).contains(name))
        addInterface(pluginType, name);
    showInterface(name);
    QTRY_COMPARE(find("instanceLabel")->property("text").toString(), name);
    QQuickItem *page = find("comInterfacesPage");
    QTRY_COMPARE(find("activationAlert")->isVisible(), !viewedIsActive);
    QQuickItem *signalEditor = find("signalListView");
    if (signalFormOpen)
        QMetaObject::invokeMethod(signalEditor, "openNew");
    const auto closeForm = qScopeGuard([signalEditor] {
        if (signalEditor->property("detailVisible").toBool())
            QMetaObject::invokeMethod(signalEditor, "clearSelection");
    });
    QTRY_COMPARE(signalEditor->property("detailVisible").toBool(), signalFormOpen);
    // The page as a discovery shows it, without a broker to discover on.
    QObject *store = sessionsMain()->property("_configStore").value<QObject *>();
    QVERIFY(store);
    store->setProperty("discoveryActive", discovering);
    const auto endDiscovery = qScopeGuard([store] { store->setProperty("discoveryActive", false); });
    QTRY_COMPARE(find("discoveryListView")->isVisible(), discovering);
    if (discovering)
        TM_WAIT_AT_REST(find("stopDiscoveryButton"));
    TM_WAIT_AT_REST(find("configFieldsListView"));
    TM_WAIT_AT_REST(find("viewRawConsoleButton"));
    // A toast stands over the page for a few seconds, clear of the control the user used last.
    QObject *toasts = m_window->findChild<QObject *>(QStringLiteral("toastManager"));
    QVERIFY(toasts);
    QTRY_COMPARE_WITH_TIMEOUT(toasts->property("count").toInt(), 0, 30000);

    // The pointer left where the last row's clicks put it may hover a signal row, whose preview
    // card then stands over the page: it goes to a corner, and the card closes.
    // (A move to where the pointer already is would not be delivered.)
    QTest::mouseMove(m_window, QPoint(2, 2));
    QTest::mouseMove(m_window, QPoint(1, 1));
    QTRY_VERIFY2(!ItemReach::anyPopupOpen(m_window), "a popup stays open over the page");
    auto *statusBar = m_window->findChild<QQuickItem *>(QStringLiteral("statusBar"));
    auto *viewport = m_window->findChild<QQuickItem *>(QStringLiteral("mainViewport"));
    auto *laidOut = m_window->findChild<QQuickItem *>(QStringLiteral("mainLoader"));
    QVERIFY(statusBar && viewport && laidOut);
    QObject *constants = m_program.singleton("imports.utils", "Constants");
    QVERIFY(constants);
    const bool windowScrolls = size.width() < constants->property("leastWindowWidth").toInt()
        || size.height() < constants->property("leastWindowHeight").toInt();
    QTRY_COMPARE(viewport->property("scrolls").toBool(), windowScrolls);
    const auto scrollBack = qScopeGuard([viewport] {
        viewport->setProperty("contentX", 0);
        viewport->setProperty("contentY", 0);
    });
    // The part of the laid-out view above the status bar, where the view is at its present scroll.
    const auto aboveStatusBar = [&] {
        QRectF area = QuickWaits::sceneBox(laidOut);
        area.setBottom(QuickWaits::sceneBox(statusBar).top());
        return area;
    };
    // Buttons and editors inside an area the user scrolls scroll into reach with it; the area itself
    // must lie in the view above the status bar, and move under the wheel. An area that only the program moves (one that takes
    // no drag and shows no scroll bar) is no way to them: they are judged where they stand. Where the
    // window is smaller than the view, the view scrolls each one into the window before it is pressed.
    const auto pressedByTheUser = [](const QQuickItem *item) {
        static const char *const kinds[] = {"QQuickAbstractButton", "QQuickTextField", "QQuickTextArea",
                                            "QQuickComboBox", "QQuickSpinBox", "QQuickSlider"};
        return std::any_of(std::cbegin(kinds), std::cend(kinds), [item](const char *kind) { return item->inherits(kind); });
    };
    QStringList checked;
    QList<QQuickItem *> below{page};
    while (!below.isEmpty()) {
        QQuickItem *item = below.takeFirst();
        if (!item->isVisible() || item->width() <= 0 || item->height() <= 0)
            continue;
        const bool scrolls = item->inherits("QQuickFlickable") && ItemReach::userScrolls(item);
        if (scrolls || pressedByTheUser(item)) {
            checked << item->objectName();
            QString failure;
            if (scrolls && windowScrolls) {
                const QRectF box = QuickWaits::sceneBox(item);
                if (!aboveStatusBar().adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
                    failure = ItemReach::describe(item) + QStringLiteral(" does not lie in the view above the status bar");
            } else {
                failure = ItemReach::scrollTo(item);
                if (failure.isEmpty())
                    failure = ItemReach::whyOutOfPlace(item, aboveStatusBar() & QuickWaits::sceneBox(viewport));
            }
            // A list or form with more than it shows moves under the wheel: once for each type and
            // size, in whichever state shows it first.
            static QSet<QString> wheeled;
            const QString wheelCase = QStringLiteral("%1 %2x%3 %4").arg(pluginType).arg(size.width()).arg(size.height())
                                          .arg(item->objectName());
            if (failure.isEmpty() && scrolls && !wheeled.contains(wheelCase)) {
                failure = ItemReach::movesByTheWheel(item);
                wheeled << wheelCase;
            }
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
            if (scrolls)
                continue;
        }
        below << item->childItems();
    }
    for (const QString &always : {"connectButton", "disconnectButton", "viewRawConsoleButton"})
        QVERIFY2(checked.contains(always), qPrintable(always + QStringLiteral(" was not found on the page")));
    if (size == m_window->minimumSize()) {
        saveScreenshot(QStringLiteral("interface-page-%1%2%3%4-smallest.png")
                           .arg(QString(pluginType).remove(QLatin1Char(' ')),
                                viewedIsActive ? QString() : QStringLiteral("-inactive"),
                                signalFormOpen ? QStringLiteral("-signalform") : QString(),
                                discovering ? QStringLiteral("-discovering") : QString()));
    }
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestSessionWindow>(argc, argv);
}

#include "tst_sessionwindow.moc"
