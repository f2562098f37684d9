#include "tests/session/pendingeditstest.h"

#include "app/backend.h"
#include "core/loggingconfig.h"
#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/artefacts.h"
#include "tests/support/databaseholder.h"
#include "tests/support/machineload.h"
#include "tests/support/quickwaits.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace {

// How long the window is given to show what a click asks for: a guard against a hang on a machine
// busy with other tests, not a speed limit.
constexpr int UiWaitMs = 30000;

// Where an edit must end up: in what it was begun on, or nowhere.
enum class Landing { Origin, Nowhere };

struct FieldSpec
{
    const char *name;
    const char *pluginType;
    // The configuration key a field stores; empty for the other edits.
    const char *key;
    // Finished by a button or key of its own: a change drops it, where an edit stored as it is made
    // goes to its interface.
    bool explicitForm;
};

FieldSpec specOf(Field field)
{
    switch (field) {
    case Field::LogFolder: return {"log folder", "Simulated", "", false};
    case Field::OwnLogFolder: return {"log folder beside another folder", "Simulated", "", false};
    case Field::Text: return {"S7 address", "Simatic S7", "ipAddress", false};
    case Field::Number: return {"UDP port", "Udp", "port", false};
    case Field::Password: return {"MQTT password", "MQTT", "passwordSaved", false};
    case Field::File: return {"audio file", "Audio File", "audioFile", false};
    case Field::TypedChoice: return {"serial port typed", "SerialPort", "portName", false};
    case Field::Slider: return {"update rate by keys", "Simulated", "updateRate", false};
    case Field::NewSignal: return {"new signal", "Simulated", "", true};
    case Field::EditedSignal: return {"edited signal", "Simulated", "", true};
    case Field::RemoveAll: return {"remove-all question", "Simulated", "", true};
    case Field::SignalFile: return {"signal file being read", "Simatic S7", "configFilePath", false};
    case Field::SessionName: return {"session name", "Simulated", "", true};
    case Field::NewInterface: return {"new interface", "Simulated", "", true};
    }
    return {};
}

const char *nameOf(Change change)
{
    switch (change) {
    case Change::Interface: return "another interface";
    case Change::Session: return "another session viewed";
    case Change::ActiveSession: return "another active session";
    case Change::Page: return "another page";
    case Change::Quit: return "quit";
    }
    return "";
}

// A form finished by a button of its own is dropped when another session or interface comes; on
// another page it waits for the user. A field stored as it is edited always goes to its own.
Landing expectedLanding(Field field, Change change)
{
    // A file still being read as the program quits has no page left to take its list.
    if (field == Field::SignalFile && change == Change::Quit)
        return Landing::Nowhere;
    if (!specOf(field).explicitForm)
        return Landing::Origin;
    switch (change) {
    case Change::Interface:
        // The session name and a new interface belong to the session, which stays.
        return field == Field::SessionName || field == Field::NewInterface ? Landing::Origin : Landing::Nowhere;
    case Change::Page: return Landing::Origin;
    case Change::Session:
    case Change::ActiveSession:
    case Change::Quit: return Landing::Nowhere;
    }
    return Landing::Nowhere;
}

// Lets the database go, if the test holds it, and waits until the program has seen it answer again.
void letTheDatabaseGo()
{
    DatabaseHolder::release();
    // Not a check: the test has said what failed, this only tidies up after it.
    static_cast<void>(MachineLoad::waitFor([] { return !DatabaseLockWatch::instance()->isBlocked(); }, 10000));
}
} // namespace

QString PendingEditsTest::loadWindow()
{
    const QString failure = m_program.load();
    if (!failure.isEmpty())
        return failure;
    m_window = m_program.window();
    const QString pages = m_program.waitForPages();
    if (!pages.isEmpty())
        return pages;
    m_uiState = qobject_cast<UiStateManager *>(m_program.singleton("Tandemix", "UiStateManager"));
    return m_uiState ? QString() : QStringLiteral("no UiStateManager");
}

void PendingEditsTest::initTestCase()
{
    ProgramWindow::markReturningUser();
    const QString failure = loadWindow();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTRY_VERIFY_WITH_TIMEOUT(Backend::instance()->isInitialized(), UiWaitMs);
    m_stored.open(SqliteDataAccess::databasePath());

    Backend *backend = Backend::instance();
    QSignalSpy created(backend, &Backend::sessionCreated);
    QVERIFY(backend->createSession(QStringLiteral("Bench")).isSuccess());
    QCOMPARE(created.size(), 1);
    m_benchId = created.constFirst().constFirst().toInt();
    m_benchFolder = scratchFolder(QStringLiteral("bench-logs"));
    QCOMPARE(m_stored.sessionName(m_defaultId), QStringLiteral("Default"));
    // The list shows the new session.
    QVERIFY(QMetaObject::invokeMethod(sessionsMain()->property("sessionListStore").value<QObject *>(),
                                      "fetchSessions"));
    QTRY_VERIFY_WITH_TIMEOUT(sessionRow(QStringLiteral("Bench")), UiWaitMs);
}

QString PendingEditsTest::scratchFolder(const QString &name) const
{
    return QDir(qEnvironmentVariable("TANDEMIX_TEST_SCRATCH", QDir::tempPath())).filePath(name);
}

QQuickItem *PendingEditsTest::sessionsMain() const
{
    return m_window ? m_window->findChild<QQuickItem *>(QStringLiteral("sessionsMain")) : nullptr;
}

namespace {

// The items below root, visual children included (delegates and repeated items have no QObject
// parent), whose object name is name.
void collectNamed(QQuickItem *root, const QString &name, QList<QQuickItem *> &found)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        collectNamed(child, name, found);
    }
}

// The first button below root that shows the text.
QQuickItem *buttonWithText(QQuickItem *root, const QString &text)
{
    if (!root)
        return nullptr;
    if (root->inherits("QQuickAbstractButton") && root->property("text").toString() == text)
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = buttonWithText(child, text))
            return found;
    }
    return nullptr;
}

} // namespace

QQuickItem *PendingEditsTest::find(const char *objectName) const
{
    m_lookedFor = QLatin1String(objectName);
    QQuickItem *main = sessionsMain();
    QList<QQuickItem *> found;
    if (main)
        collectNamed(main, QLatin1String(objectName), found);
    return found.isEmpty() ? nullptr : found.first();
}

QQuickItem *PendingEditsTest::findVisible(const QString &objectName) const
{
    m_lookedFor = objectName;
    QQuickItem *main = sessionsMain();
    QList<QQuickItem *> found;
    if (main)
        collectNamed(main, objectName, found);
    for (QQuickItem *item : found) {
        if (item->isVisible())
            return item;
    }
    return nullptr;
}

QQuickItem *PendingEditsTest::sessionRow(const QString &name) const
{
    QQuickItem *list = find("sessionList");
    for (int i = 0; list && i < list->property("count").toInt(); ++i) {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
        if (row && row->property("itemTitle").toString() == name)
            return row;
    }
    return nullptr;
}

QQuickItem *PendingEditsTest::menuItem(const QString &text) const
{
    // A menu's items stand in the window's overlay, outside the page.
    QList<QQuickItem *> items{m_window->contentItem()};
    for (qsizetype i = 0; i < items.size(); ++i)
        items << items.at(i)->childItems();
    for (QQuickItem *item : items) {
        if (item->inherits("QQuickMenuItem") && item->isVisible() && item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

void PendingEditsTest::click(QQuickItem *item, Qt::MouseButton button)
{
    QVERIFY2(item, qPrintable(QStringLiteral("nothing to click; looked for ") + m_lookedFor));
    QVERIFY2(QuickWaits::waitUntilAtRest(item).isEmpty(), qPrintable(item->objectName()));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, button, {}, centre.toPoint());
}

QQuickItem *PendingEditsTest::contentOf(QQuickItem *control) const
{
    return control ? control->property("contentItem").value<QQuickItem *>() : nullptr;
}

void PendingEditsTest::clickToType(QQuickItem *input)
{
    click(input);
    if (QTest::currentTestFailed())
        return;
    if (!MachineLoad::waitFor([input] { return input->hasActiveFocus(); }, 5000)) {
        m_window->grabWindow().save(artefactPath(QStringLiteral("pending-edits-nofocus-%1.png").arg(m_case)));
        QQuickItem *holder = m_window->activeFocusItem();
        QFAIL(qPrintable(input->objectName() + QStringLiteral(" has no focus; it is with ")
                         + (holder ? QString::fromLatin1(holder->metaObject()->className()) + QLatin1Char(' ')
                                             + holder->objectName()
                                   : QStringLiteral("nothing"))));
    }
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
}

void PendingEditsTest::typeKeys(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(m_window, c.toLatin1());
}

// Both sessions hold the interfaces "Device" and "Spare" of the field's type, as new, and no folder
// or name of an earlier case; "Default" is active and on show, on the page the edit is made on.
void PendingEditsTest::prepare(Field field)
{
    Backend *backend = Backend::instance();
    const QString type = QLatin1String(specOf(field).pluginType);
    for (const int sessionId : {m_defaultId, m_benchId}) {
        // Straight from the database: a session load brings the live instances into line with it.
        for (const QString &name : m_stored.interfaces(sessionId))
            QVERIFY(SqliteDataAccess::instance()->removeComInterface(sessionId, name).isSuccess());
        for (const QString &name : {QStringLiteral("Device"), QStringLiteral("Spare")}) {
            QVERIFY(backend->createComInterface(sessionId, name, type).isSuccess());
            // Every list stored as the page would store it on the interface's first showing.
            const QVariantList defaults = backend->getDefaultSignals(type);
            if (!defaults.isEmpty())
                QVERIFY(backend->saveInterfaceSignals(sessionId, name, defaults).isSuccess());
        }
        LoggingConfig folder;
        folder.filePath = sessionId == m_benchId && field == Field::OwnLogFolder ? m_benchFolder : QString();
        QVERIFY(SqliteDataAccess::instance()->saveLoggingConfig(sessionId, folder));
        SessionDetailsDto details = backend->getSessionById(sessionId);
        details.setName(sessionId == m_defaultId ? QStringLiteral("Default") : QStringLiteral("Bench"));
        QVERIFY(backend->updateSession(details).isSuccess());
    }
    if (m_uiState->activeSessionId() != m_defaultId)
        m_uiState->setActiveSessionId(m_defaultId);
    QVERIFY(QMetaObject::invokeMethod(sessionsMain()->property("sessionListStore").value<QObject *>(),
                                      "fetchSessions"));
    click(m_window->findChild<QQuickItem *>(QStringLiteral("navSessions")));
    QTRY_VERIFY_WITH_TIMEOUT(sessionsMain()->isVisible(), UiWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(sessionRow(QStringLiteral("Default")), UiWaitMs);
    click(sessionRow(QStringLiteral("Default")));
    QTRY_COMPARE_WITH_TIMEOUT(find("sessionNameLabel")->property("text").toString(), QStringLiteral("Default"), UiWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(find("interfaceTab_Device"), UiWaitMs);
    const bool logging = field == Field::LogFolder || field == Field::OwnLogFolder;
    click(find(logging ? "loggingTab" : "comTab"));
    if (logging)
        QTRY_VERIFY_WITH_TIMEOUT(find("loggingConfigPanel")->isVisible(), UiWaitMs);
    else
        QTRY_COMPARE_WITH_TIMEOUT(find("instanceLabel")->property("text").toString(), QStringLiteral("Device"), UiWaitMs);
    if (logging)
        return;
    // The list on show is read again from the database after the interfaces were made anew: until then
    // it may still show what the last case stored, and a file chosen then would be asked about first.
    const int storedSignals = int(m_stored.signalNames(m_defaultId, QStringLiteral("Device")).size());
    QTRY_COMPARE_WITH_TIMEOUT(findVisible(QStringLiteral("signalList"))->property("count").toInt(), storedSignals, UiWaitMs);
}

void PendingEditsTest::begin(Field field, const QString &value)
{
    switch (field) {
    case Field::LogFolder:
    case Field::OwnLogFolder:
        clickToType(find("logRootField"));
        break;
    case Field::Text:
        clickToType(findVisible(QStringLiteral("textField_ipAddress")));
        break;
    case Field::Number:
        clickToType(contentOf(findVisible(QStringLiteral("numberField_port"))));
        break;
    case Field::Password:
        clickToType(findVisible(QStringLiteral("passwordField_password")));
        break;
    case Field::File:
        clickToType(findVisible(QStringLiteral("pathField_audioFile")));
        break;
    case Field::TypedChoice:
        clickToType(contentOf(findVisible(QStringLiteral("comboBox_portName"))));
        break;
    case Field::Slider: {
        // Pressed on its handle, which takes the keyboard without moving it; then moved by keys.
        QQuickItem *slider = findVisible(QStringLiteral("slider_updateRate"));
        QVERIFY(slider);
        QVERIFY(QuickWaits::waitUntilAtRest(slider).isEmpty());
        auto *handle = slider->property("handle").value<QQuickItem *>();
        QVERIFY(handle);
        const QPoint centre = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centre);
        QTRY_VERIFY_WITH_TIMEOUT(slider->hasActiveFocus(), UiWaitMs);
        const int presses = value.toInt();
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(m_window, Qt::Key_Right);
        return;
    }
    case Field::NewSignal:
        click(findVisible(QStringLiteral("addSignalButton")));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("nameField")), UiWaitMs);
        clickToType(findVisible(QStringLiteral("nameField")));
        break;
    case Field::EditedSignal: {
        QQuickItem *list = findVisible(QStringLiteral("signalList"));
        QVERIFY(list);
        QTRY_VERIFY_WITH_TIMEOUT(list->property("count").toInt() > 0, UiWaitMs);
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
        click(row);
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("unitField")), UiWaitMs);
        clickToType(findVisible(QStringLiteral("unitField")));
        break;
    }
    case Field::SignalFile: {
        // A pipe stands in for a file that takes long to read: the read waits until the test writes it.
        m_signalFile = scratchFolder(QStringLiteral("signals-%1.json").arg(m_case));
        QVERIFY(::mkfifo(QFile::encodeName(m_signalFile).constData(), 0600) == 0);
        QObject *dialog = sessionsMain()->findChild<QObject *>(QStringLiteral("signalFileDialog"));
        QVERIFY(dialog);
        // The chooser's own file view is not clicked through: the choice is set and accepted.
        dialog->setProperty("selectedFile", QUrl::fromLocalFile(m_signalFile));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accepted"));
        QTRY_VERIFY_WITH_TIMEOUT(Backend::instance()->isReadingSignalFile(QStringLiteral("Device")), UiWaitMs);
        return;
    }
    case Field::RemoveAll:
        click(findVisible(QStringLiteral("removeAllButton")));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(QStringLiteral("confirmRemoveAllButton")), UiWaitMs);
        return;
    case Field::SessionName:
        click(find("editButton"));
        QTRY_VERIFY_WITH_TIMEOUT(find("sessionNameTextField")->hasActiveFocus(), UiWaitMs);
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        break;
    case Field::NewInterface: {
        click(find("addInterfaceButton"));
        QQuickItem *box = find("interfaceTypeBox");
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), UiWaitMs);
        int simulated = -1;
        QMetaObject::invokeMethod(box, "find", Q_RETURN_ARG(int, simulated), Q_ARG(QString, QStringLiteral("Simulated")));
        QVERIFY(simulated >= 0);
        box->setProperty("currentIndex", simulated);
        clickToType(find("interfaceNameField"));
        break;
    }
    }
    typeKeys(value);
}

void PendingEditsTest::change(Change change)
{
    switch (change) {
    case Change::Interface:
        click(find("interfaceTab_Spare"));
        QTRY_COMPARE_WITH_TIMEOUT(find("instanceLabel")->property("text").toString(), QStringLiteral("Spare"), UiWaitMs);
        return;
    case Change::Session:
        click(sessionRow(QStringLiteral("Bench")));
        QTRY_COMPARE_WITH_TIMEOUT(find("sessionNameLabel")->property("text").toString(), QStringLiteral("Bench"), UiWaitMs);
        return;
    case Change::ActiveSession:
        setBenchActiveFromItsMenu();
        QTRY_COMPARE_WITH_TIMEOUT(find("sessionNameLabel")->property("text").toString(), QStringLiteral("Bench"), UiWaitMs);
        return;
    case Change::Page:
        click(m_window->findChild<QQuickItem *>(QStringLiteral("navDashboard")));
        QTRY_VERIFY_WITH_TIMEOUT(!sessionsMain()->isVisible(), UiWaitMs);
        click(m_window->findChild<QQuickItem *>(QStringLiteral("navSessions")));
        QTRY_VERIFY_WITH_TIMEOUT(sessionsMain()->isVisible(), UiWaitMs);
        // The dashboard fades out over the page and takes the clicks meant for it until it is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->findChild<QObject *>(QStringLiteral("dashboardPageLoader"))
                                          ->property("item").value<QQuickItem *>()->isVisible(),
                                 UiWaitMs);
        return;
    case Change::Quit: {
        QSignalSpy quit(m_program.engine(), &QQmlEngine::quit);
        m_window->close();
        QTRY_COMPARE_WITH_TIMEOUT(quit.size(), 1, UiWaitMs);
        m_program.close();
        return;
    }
    }
}

void PendingEditsTest::setBenchActiveFromItsMenu()
{
    click(sessionRow(QStringLiteral("Bench")), Qt::RightButton);
    QTRY_VERIFY_WITH_TIMEOUT(menuItem(QStringLiteral("Set as Active Session")), UiWaitMs);
    // Clicked once the menu has opened: an entry still on its way in may be missed for the next.
    QPointer<QObject> menu = menuItem(QStringLiteral("Set as Active Session"))->property("menu").value<QObject *>();
    QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), UiWaitMs);
    click(menuItem(QStringLiteral("Set as Active Session")));
    // Gone before anything else is clicked: a menu on its way out still takes the clicks on it.
    QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), UiWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_uiState->activeSessionId(), m_benchId, UiWaitMs);
}

// The user ends what is still open as they would have: the button or key of a form still on show.
void PendingEditsTest::finish(Field field, const QString &value)
{
    switch (field) {
    case Field::NewSignal:
    case Field::EditedSignal:
        if (QQuickItem *save = findVisible(QStringLiteral("saveSignalButton")))
            click(save);
        return;
    case Field::RemoveAll:
        if (QQuickItem *confirm = findVisible(QStringLiteral("confirmRemoveAllButton")))
            click(confirm);
        return;
    case Field::SignalFile:
        completeSignalFile(value);
        return;
    case Field::SessionName:
        if (find("sessionNameTextField")->isVisible()) {
            click(find("sessionNameTextField"));
            QTest::keyClick(m_window, Qt::Key_Return);
        }
        return;
    case Field::NewInterface:
        if (find("interfaceNameField")->isVisible()) {
            click(find("interfaceNameField"));
            QTest::keyClick(m_window, Qt::Key_Return);
        }
        return;
    default:
        return;
    }
}

void PendingEditsTest::completeSignalFile(const QString &signalName)
{
    QFile pipe(m_signalFile);
    QVERIFY(pipe.open(QIODevice::WriteOnly));
    pipe.write(QStringLiteral("{\"dataSignals\": [{\"name\": \"%1\", \"dataType\": \"int\", \"db\": 10, "
                              "\"byteOffset\": 0}]}")
                       .arg(signalName)
                       .toUtf8());
    pipe.close();
    QTRY_VERIFY_WITH_TIMEOUT(!Backend::instance()->isReadingSignalFile(QStringLiteral("Device")), UiWaitMs);
}

bool PendingEditsTest::holds(Field field, const Thing &thing, const QString &value) const
{
    const FieldSpec spec = specOf(field);
    switch (field) {
    case Field::LogFolder:
    case Field::OwnLogFolder: return m_stored.folder(thing.sessionId) == value;
    case Field::Password:
        return m_stored.configuration(thing.sessionId, thing.instanceName).value(QLatin1String(spec.key)).toBool();
    case Field::Number:
    case Field::Slider:
        return m_stored.configuration(thing.sessionId, thing.instanceName).value(QLatin1String(spec.key)).toVariant()
                       .toString()
               == value;
    case Field::Text:
    case Field::File:
    case Field::TypedChoice:
        return m_stored.configuration(thing.sessionId, thing.instanceName).value(QLatin1String(spec.key)).toString()
               == value;
    case Field::NewSignal: return m_stored.signalNames(thing.sessionId, thing.instanceName).contains(value);
    case Field::EditedSignal: return m_stored.signalUnits(thing.sessionId, thing.instanceName).contains(value);
    case Field::RemoveAll: return m_stored.signalNames(thing.sessionId, thing.instanceName).isEmpty();
    case Field::SignalFile:
        return m_stored.signalNames(thing.sessionId, thing.instanceName).contains(value)
               || m_stored.configuration(thing.sessionId, thing.instanceName).value(QLatin1String(spec.key)).toString()
                          == m_signalFile;
    case Field::SessionName: return m_stored.sessionName(thing.sessionId) == value;
    case Field::NewInterface: return m_stored.interfaces(thing.sessionId).contains(value);
    }
    return false;
}

bool PendingEditsTest::holdsTheWholeSignalFile(const Thing &thing, const QString &signalName) const
{
    return m_stored.signalNames(thing.sessionId, thing.instanceName).contains(signalName)
            && m_stored.configuration(thing.sessionId, thing.instanceName)
                               .value(QLatin1String(specOf(Field::SignalFile).key))
                               .toString()
                       == m_signalFile;
}

QList<PendingEditsTest::Thing> PendingEditsTest::othersThanTheOrigin(Field field) const
{
    const bool ofTheSession = field == Field::LogFolder || field == Field::OwnLogFolder
            || field == Field::SessionName || field == Field::NewInterface;
    return ofTheSession ? QList<Thing>{{m_benchId, QString()}}
                        : QList<Thing>{{m_defaultId, QStringLiteral("Spare")},
                                       {m_benchId, QStringLiteral("Device")},
                                       {m_benchId, QStringLiteral("Spare")}};
}

QString PendingEditsTest::describe(const Thing &thing)
{
    return QStringLiteral("session %1, interface %2").arg(thing.sessionId).arg(thing.instanceName);
}

void PendingEditsTest::verifyLanding(Field field, Change change, const QString &value)
{
    const Landing landing = expectedLanding(field, change);
    const Thing origin{m_defaultId, QStringLiteral("Device")};
    const QList<Thing> others = othersThanTheOrigin(field);
    if (landing == Landing::Origin)
        QTRY_VERIFY2_WITH_TIMEOUT(holds(field, origin, value), qPrintable(QStringLiteral("not stored in ") + describe(origin)), UiWaitMs);
    if (landing == Landing::Origin && field == Field::SignalFile)
        QTRY_VERIFY_WITH_TIMEOUT(holdsTheWholeSignalFile(origin, value), UiWaitMs);
    for (const Thing &other : others)
        QVERIFY2(!holds(field, other, value), qPrintable(QStringLiteral("stored in ") + describe(other)));
    if (landing == Landing::Nowhere)
        QVERIFY2(!holds(field, origin, value), qPrintable(QStringLiteral("stored though dropped")));
    if (field == Field::Password) {
        // The secret itself never reaches the database.
        for (const Thing &thing : QList<Thing>{origin} + others)
            QVERIFY(!m_stored.configuration(thing.sessionId, thing.instanceName).contains(QStringLiteral("password")));
    }
    if (change == Change::Quit)
        return;

    // What is on show is what is stored for it.
    if (field == Field::LogFolder || field == Field::OwnLogFolder) {
        const bool onBench = change == Change::Session || change == Change::ActiveSession;
        const QString shown = onBench ? (field == Field::OwnLogFolder ? m_benchFolder : Backend::instance()->defaultLogPath())
                                      : value;
        QTRY_COMPARE_WITH_TIMEOUT(find("logRootField")->property("text").toString(), shown, UiWaitMs);
        // The recordings of the active session go to its own folder.
        const QString activeFolder = change == Change::ActiveSession ? shown : value;
        QTRY_COMPARE_WITH_TIMEOUT(Backend::instance()->logRoot(), activeFolder, UiWaitMs);
    }
    // What the signal editor had open for the interface on show before is closed.
    const bool editorMovedOn = change == Change::Interface || change == Change::Session || change == Change::ActiveSession;
    if (editorMovedOn && (field == Field::NewSignal || field == Field::EditedSignal || field == Field::RemoveAll)) {
        QVERIFY2(!findVisible(QStringLiteral("signalForm")), "the form stays open");
        QVERIFY2(!findVisible(QStringLiteral("confirmRemoveAllButton")), "the question stays open");
    }
}

void PendingEditsTest::addLandingRows(std::initializer_list<Field> fields)
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<Change>("change");
    const Change changes[] = {Change::Interface, Change::Session, Change::ActiveSession, Change::Page, Change::Quit};
    for (const Field field : fields) {
        for (const Change change : changes) {
            const bool logFolder = field == Field::LogFolder || field == Field::OwnLogFolder;
            // The log folder is edited on the recording page, away from the interface tabs; a folder of
            // the other session of its own matters only where that session comes on show.
            if (logFolder && change == Change::Interface)
                continue;
            if (field == Field::OwnLogFolder && change != Change::Session && change != Change::ActiveSession)
                continue;
            QTest::addRow("%s, then %s", specOf(field).name, nameOf(change)) << field << change;
        }
    }
}

void PendingEditsTest::checkWhereTheEditLands()
{
    QFETCH(Field, field);
    QFETCH(Change, change);
    if (!m_window) {
        const QString failure = loadWindow();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    ++m_case;
    prepare(field);
    if (QTest::currentTestFailed())
        return;

    QString value;
    switch (field) {
    case Field::LogFolder:
    case Field::OwnLogFolder: value = scratchFolder(QStringLiteral("logs-%1").arg(m_case)); break;
    case Field::Text: value = QStringLiteral("10.0.%1.7").arg(m_case); break;
    case Field::Number: value = QString::number(40000 + m_case); break;
    case Field::Password: value = QStringLiteral("secret%1").arg(m_case); break;
    case Field::File: value = scratchFolder(QStringLiteral("tone-%1.wav").arg(m_case)); break;
    case Field::TypedChoice: value = QStringLiteral("/dev/ttyEdit%1").arg(m_case); break;
    case Field::Slider: value = QStringLiteral("2"); break;
    case Field::NewSignal: value = QStringLiteral("added%1").arg(m_case); break;
    case Field::EditedSignal: value = QStringLiteral("unit%1").arg(m_case); break;
    case Field::RemoveAll: break;
    case Field::SignalFile: value = QStringLiteral("fromFile%1").arg(m_case); break;
    case Field::SessionName: value = QStringLiteral("Renamed %1").arg(m_case); break;
    case Field::NewInterface: value = QStringLiteral("Added %1").arg(m_case); break;
    }
    begin(field, value);
    if (QTest::currentTestFailed())
        return;
    if (field == Field::Slider) {
        // The value the keys moved it to.
        value = findVisible(QStringLiteral("slider_updateRate"))->property("value").toString();
    }

    this->change(change);
    if (change != Change::Quit)
        finish(field, value);
    else if (field == Field::SignalFile)
        completeSignalFile(value);
    verifyLanding(field, change, value);
}

// The user asks to remove an interface of the session on show while another session, clicked while
// another program held the database, is still to come: it comes while the question is open. The
// answer removes the interface the question named, from the session it named.
void PendingEditsTest::checkThatALaterAnswerRemovesWhatTheQuestionNamed()
{
    if (!m_window) {
        const QString failure = loadWindow();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    prepare(Field::Text);
    if (QTest::currentTestFailed())
        return;
    const auto release = qScopeGuard(&letTheDatabaseGo);
    {
        // The views that read while the database is held say so.
        const UnexpectedWarnings::Acceptance heldReads(QStringLiteral("database is locked|once it answers|backend not ready"));
        QVERIFY(DatabaseHolder::hold(SqliteDataAccess::databasePath()));
        click(sessionRow(QStringLiteral("Bench")));
        QTRY_VERIFY_WITH_TIMEOUT(DatabaseLockWatch::instance()->isBlocked(), UiWaitMs);
        QCOMPARE(find("sessionNameLabel")->property("text").toString(), QStringLiteral("Default"));

        QQuickItem *tab = find("interfaceTab_Device");
        QVERIFY(tab);
        click(tab);
        QList<QQuickItem *> crosses;
        collectNamed(tab, QStringLiteral("removeButton"), crosses);
        QVERIFY(!crosses.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(crosses.first()->isVisible(), UiWaitMs);
        click(crosses.first());
        QObject *question = sessionsMain()->findChild<QObject *>(QStringLiteral("confirmRemoveInterfaceDialog"));
        QVERIFY(question);
        QTRY_VERIFY_WITH_TIMEOUT(question->property("opened").toBool(), UiWaitMs);

        QVERIFY(DatabaseHolder::release());
        QTRY_COMPARE_WITH_TIMEOUT(find("sessionNameLabel")->property("text").toString(), QStringLiteral("Bench"),
                                  UiWaitMs);
        QVERIFY(question->property("opened").toBool());
        QVERIFY(QMetaObject::invokeMethod(question, "accept"));
        // Gone before anything else is clicked: a dialog on its way out still takes the clicks on it.
        QTRY_VERIFY_WITH_TIMEOUT(!question->property("visible").toBool(), UiWaitMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_stored.interfaces(m_defaultId), QStringList{QStringLiteral("Spare")}, UiWaitMs);
    QCOMPARE(m_stored.interfaces(m_benchId), (QStringList{QStringLiteral("Device"), QStringLiteral("Spare")}));
}

// The user clicks "Bench" while another program holds the database: "Default" stays on show, its name
// in the header. The pencil opens the rename on that name, and the name typed is saved while "Bench" is
// still to come. The rename is for "Default": the list shows it on Default's row and on no other, and
// once the database answers, "Default" is stored with it and "Bench" keeps its own.
void PendingEditsTest::checkThatARenameWhileAnotherSessionWaitsRenamesTheOneOnShow()
{
    if (!m_window) {
        const QString failure = loadWindow();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    ++m_case;
    prepare(Field::SessionName);
    if (QTest::currentTestFailed())
        return;
    const QString value = QStringLiteral("Renamed %1").arg(m_case);
    const auto rowOf = [this](const QString &name) {
        const QQuickItem *row = sessionRow(name);
        return row ? row->property("sessionId").toInt() : -1;
    };
    const auto release = qScopeGuard(&letTheDatabaseGo);
    {
        // The views that read while the database is held say so.
        const UnexpectedWarnings::Acceptance heldReads(QStringLiteral("database is locked|once it answers|backend not ready"));
        QVERIFY(DatabaseHolder::hold(SqliteDataAccess::databasePath()));
        click(sessionRow(QStringLiteral("Bench")));
        QTRY_VERIFY_WITH_TIMEOUT(DatabaseLockWatch::instance()->isBlocked(), UiWaitMs);
        const QString shown = find("sessionNameLabel")->property("text").toString();
        QCOMPARE(shown, QStringLiteral("Default"));

        click(find("editButton"));
        QTRY_VERIFY_WITH_TIMEOUT(find("sessionNameTextField")->hasActiveFocus(), UiWaitMs);
        QCOMPARE(find("sessionNameTextField")->property("text").toString(), shown);
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        typeKeys(value);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!find("sessionNameTextField")->isVisible(), UiWaitMs);

        QCOMPARE(rowOf(value), m_defaultId);
        QCOMPARE(rowOf(QStringLiteral("Bench")), m_benchId);

        QVERIFY(DatabaseHolder::release());
        QTRY_COMPARE_WITH_TIMEOUT(find("sessionNameLabel")->property("text").toString(), QStringLiteral("Bench"), UiWaitMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_stored.sessionName(m_defaultId), value, UiWaitMs);
    QCOMPARE(m_stored.sessionName(m_benchId), QStringLiteral("Bench"));
    QTRY_COMPARE_WITH_TIMEOUT(rowOf(value), m_defaultId, UiWaitMs);
    QCOMPARE(rowOf(QStringLiteral("Bench")), m_benchId);
}

void PendingEditsTest::addOpenWhileAnotherSessionComesRows()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<Change>("change");
    // The session that comes: "Bench", or one without interfaces, which takes the form's rows away
    // after the page has let go of the interface on show.
    QTest::addColumn<QString>("next");
    const std::pair<Field, const char *> choosers[] = {
        {Field::LogFolder, "log folder chooser"}, {Field::File, "audio file chooser"},
        {Field::SignalFile, "signal-list file chooser"}};
    for (const auto &[field, name] : choosers) {
        for (const Change change : {Change::Session, Change::ActiveSession})
            QTest::addRow("%s, then %s once the database answers", name, nameOf(change)) << field << change << "Bench";
    }
    QTest::addRow("S7 address typed, then a session without interfaces viewed once the database answers")
            << Field::Text << Change::Session << "Empty";
}

// The user asks for "Bench" (to view it, or to make it active) while another program holds the
// database, and types into a field or opens a chooser on "Default", still on show; "Bench" comes
// while the field keeps the keyboard or the chooser is open, so the page moves on before the edit
// ends. The typed value goes to its interface as its row goes. A chooser still open then takes what
// it was opened for; one that closed has taken nothing. Either way nothing lands in "Bench", nor in
// the other interface of "Default".
void PendingEditsTest::checkThatTheOpenEditKeepsItsTarget()
{
    QFETCH(Field, field);
    QFETCH(Change, change);
    QFETCH(QString, next);
    if (!m_window) {
        const QString failure = loadWindow();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    if (next == QLatin1String("Empty") && Backend::instance()->getSessionName(m_emptyId).isEmpty()) {
        QSignalSpy created(Backend::instance(), &Backend::sessionCreated);
        QVERIFY(Backend::instance()->createSession(next).isSuccess());
        m_emptyId = created.constFirst().constFirst().toInt();
    }
    ++m_case;
    prepare(field);
    if (QTest::currentTestFailed())
        return;
    QString value;
    const char *opener = nullptr;
    const char *dialogName = nullptr;
    switch (field) {
    case Field::Text: value = QStringLiteral("10.1.%1.9").arg(m_case); break;
    case Field::LogFolder:
        value = scratchFolder(QStringLiteral("chosen-logs-%1").arg(m_case));
        opener = "browseButton";
        dialogName = "logRootDialog";
        break;
    case Field::File:
        value = scratchFolder(QStringLiteral("chosen-tone-%1.wav").arg(m_case));
        opener = "browseButton_audioFile";
        dialogName = "fileDialog_audioFile";
        break;
    default: {
        value = QStringLiteral("chosen%1").arg(m_case);
        opener = "loadConfigButton";
        dialogName = "signalFileDialog";
        m_signalFile = scratchFolder(QStringLiteral("chosen-signals-%1.json").arg(m_case));
        QFile file(m_signalFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("{\"dataSignals\": [{\"name\": \"%1\", \"dataType\": \"int\", \"db\": 10, "
                                  "\"byteOffset\": 0}]}")
                           .arg(value)
                           .toUtf8());
        break;
    }
    }

    const auto release = qScopeGuard(&letTheDatabaseGo);
    QPointer<QObject> chooser;
    {
        // The views that read while the database is held say so.
        const UnexpectedWarnings::Acceptance heldReads(QStringLiteral("database is locked|once it answers|backend not ready"));
        QVERIFY(DatabaseHolder::hold(SqliteDataAccess::databasePath()));
        if (change == Change::Session)
            click(sessionRow(next));
        else
            setBenchActiveFromItsMenu();
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(DatabaseLockWatch::instance()->isBlocked(), UiWaitMs);
        QCOMPARE(find("sessionNameLabel")->property("text").toString(), QStringLiteral("Default"));

        if (field == Field::Text) {
            begin(field, value);
        } else {
            QQuickItem *button = findVisible(QLatin1String(opener));
            // The chooser belongs to the panel or the field row of its button.
            for (QQuickItem *item = button; item && !chooser; item = item->parentItem())
                chooser = item->findChild<QObject *>(QLatin1String(dialogName));
            QVERIFY2(chooser, dialogName);
            click(button);
            QTRY_VERIFY_WITH_TIMEOUT(chooser->property("opened").toBool(), UiWaitMs);
        }

        QVERIFY(DatabaseHolder::release());
        QObject *viewState = sessionsMain()->property("sessionViewState").value<QObject *>();
        if (next == QLatin1String("Empty")) {
            QTRY_COMPARE_WITH_TIMEOUT(find("sessionNameLabel")->property("text").toString(), next, UiWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(viewState->property("currentInstanceName").toString(), QString(), UiWaitMs);
        } else {
            const char *shownSession = field == Field::LogFolder ? "logFolderSessionId" : "configSessionId";
            QTRY_COMPARE_WITH_TIMEOUT(viewState->property(shownSession).toInt(), m_benchId, UiWaitMs);
        }
    }

    const Thing origin{m_defaultId, QStringLiteral("Device")};
    const QList<Thing> others = othersThanTheOrigin(field);
    const bool taken = field == Field::Text || (chooser && chooser->property("opened").toBool());
    if (taken && chooser) {
        const QString chosen = field == Field::SignalFile ? m_signalFile : value;
        chooser->setProperty(field == Field::LogFolder ? "selectedFolder" : "selectedFile", QUrl::fromLocalFile(chosen));
        // Its own file view is not clicked through, but its button is.
        m_lookedFor = QStringLiteral("the chooser's Open button");
        click(buttonWithText(chooser->property("footer").value<QQuickItem *>(), QStringLiteral("Open")));
    }
    // Gone, taken or closed, before anything else is clicked: a dialog on its way out still takes the
    // clicks on it.
    if (chooser)
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->property("visible").toBool(), UiWaitMs);
    if (taken) {
        const auto landed = [&] {
            return std::any_of(others.begin(), others.end(), [&](const Thing &thing) { return holds(field, thing, value); })
                    || holds(field, origin, value);
        };
        QTRY_VERIFY2_WITH_TIMEOUT(landed(), "the value was stored nowhere", UiWaitMs);
    }
    for (const Thing &other : others)
        QVERIFY2(!holds(field, other, value), qPrintable(QStringLiteral("stored in ") + describe(other)));
    if (taken)
        QVERIFY2(holds(field, origin, value), qPrintable(QStringLiteral("not stored in ") + describe(origin)));
    if (taken && field == Field::SignalFile)
        QTRY_VERIFY_WITH_TIMEOUT(holdsTheWholeSignalFile(origin, value), UiWaitMs);
    if (field == Field::LogFolder) {
        // The field shows the folder of the session on show; the recordings go to the active one's.
        const QString defaultFolder = Backend::instance()->defaultLogPath();
        QTRY_COMPARE_WITH_TIMEOUT(find("logRootField")->property("text").toString(), defaultFolder, UiWaitMs);
        QCOMPARE(Backend::instance()->logRoot(), taken && change == Change::Session ? value : defaultFolder);
    }
}
