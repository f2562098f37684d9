// The logging page inside the real window, on two real recordings of "Demo" and an external folder
// that holds a copy of the first recording's archive file: picking the folder and then a recording
// goes on the recording's OVERVIEW again and again, with the recording's own files and events. A
// folder of the archive files of twelve interfaces shows on ANALYSIS at the smallest and a large
// window size. A recording converted while ANALYSIS stands open is shown whole once converted, and
// the page's lists go to their ends under a mouse wheel.
#include "app/backend.h"
#include "app/sessiondetailsmanager.h"
#include "com/commanager.h"
#include "core/enums.h"
#include "core/loggingsession.h"
#include "core/monotonicclock.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/artefacts.h"
#include "tests/support/checked.h"
#include "tests/support/itemreach.h"
#include "tests/support/itemsearch.h"
#include "tests/support/listwheel.h"
#include "tests/support/parquetfixture.h"
#include "tests/support/programwindow.h"
#include "tests/support/quickwaits.h"
#include "tests/support/recordingfixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QUuid>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>
#include <functional>

namespace {

// A guard against a hang, not a speed limit: the test also runs under valgrind, many times slower.
constexpr int patienceMs = 300000;

// The folder of many interfaces: "Rig01" … "Rig12", with the signals "s0" … "s9" each.
constexpr int interfaceCount = 12;
constexpr int signalsPerInterface = 10;

QString interfaceName(int index)
{
    return QStringLiteral("Rig%1").arg(index + 1, 2, 10, QLatin1Char('0'));
}

QString signalName(int interfaceIndex, int signalIndex)
{
    return interfaceName(interfaceIndex) + QStringLiteral("::s%1").arg(signalIndex);
}

// Items below root (visual children: repeated items have no QObject parent) whose object name is name.
QList<QQuickItem *> itemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            found << child;
        found << itemsNamed(child, name);
    }
    return found;
}

// Items below root whose object name begins with prefix.
QList<QQuickItem *> itemsNamedFrom(QQuickItem *root, const QString &prefix)
{
    QList<QQuickItem *> found;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName().startsWith(prefix))
            found << child;
        found << itemsNamedFrom(child, prefix);
    }
    return found;
}

bool isShown(const QQuickItem *item)
{
    return item->isVisible() && item->width() > 0 && item->height() > 0;
}

QList<QQuickItem *> visibleItemsNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> shown;
    for (QQuickItem *item : itemsNamed(root, name)) {
        if (isShown(item))
            shown << item;
    }
    return shown;
}

// What the items of that name show, for a failure message: how many there are, and whether each
// shows, its size and its text.
QString describeItems(QQuickItem *root, const QString &name)
{
    const QList<QQuickItem *> items = itemsNamed(root, name);
    QStringList each;
    for (const QQuickItem *item : items) {
        each << QStringLiteral("%1 %2x%3 \"%4\"")
                        .arg(isShown(item) ? QStringLiteral("shown") : item->isVisible() ? QStringLiteral("sizeless")
                                                                                        : QStringLiteral("hidden"))
                        .arg(item->width())
                        .arg(item->height())
                        .arg(item->property("text").toString());
    }
    return QStringLiteral("%1 \"%2\" item(s): %3").arg(items.size()).arg(name, each.join(QStringLiteral("; ")));
}

// Empty once an item of that name shows; else what the items of that name show.
QString notShown(QQuickItem *root, const QString &name)
{
    return visibleItemsNamed(root, name).isEmpty() ? describeItems(root, name) : QString();
}

// Waits until whatIsAmiss gives an empty text; else returns its last text, which says what was seen.
QString waitUntil(const std::function<QString()> &whatIsAmiss)
{
    QString amiss;
    return QTest::qWaitFor([&] { return (amiss = whatIsAmiss()).isEmpty(); }, patienceMs) ? QString() : amiss;
}

QString describeBox(const QRectF &box)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height());
}

// Where each item stands in the scene.
QMap<QString, QRectF> sceneBoxes(const QMap<QString, QQuickItem *> &items)
{
    QMap<QString, QRectF> boxes;
    for (auto it = items.cbegin(); it != items.cend(); ++it)
        boxes.insert(it.key(), QuickWaits::sceneBox(it.value()));
    return boxes;
}

} // namespace

class TestLoggingWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void switchingFromAFolderToAnotherRecordingShowsItsOverview();
    void analysisLegendCrossUnplotsItsSignal();
    void overviewGivesTheLengthAnalysisGives();
    void analysisTakesInTheFilesConvertedWhileItIsOpen();
    void analysisOfManyInterfacesFitsTheWindow_data();
    void analysisOfManyInterfacesFitsTheWindow();
    void listsGoToTheirEndByTheWheel_data();
    void listsGoToTheirEndByTheWheel();

private:
    QQuickItem *mainView() const;
    QString record();
    void click(QQuickItem *item);
    QQuickItem *runRow(const QString &runId) const;
    QString runRowMissing(const QString &runId) const;
    QObject *loggingStore() const;
    void pickRecording(const QString &runId);
    QString analysisStillOpening() const;
    QStringList listedGroups() const;
    bool laidOut() const;
    QString manyInterfacesFolder();
    void pickFolder(const QString &folder);
    QMap<QString, QQuickItem *> signalListShowsWhole(QQuickItem *list) const;
    bool signalListAtRest(QQuickItem *list, QMap<QString, QQuickItem *> &shown) const;
    void scrollSignalList(QQuickItem *list);

    ProgramWindow m_program;
    QQuickItem *m_page = nullptr;
    QString m_manyInterfacesFolder;
    // Whether the recordings of more sessions and more external folders are listed.
    bool m_manyListed = false;
};

void TestLoggingWindow::initTestCase()
{
    ProgramWindow::markReturningUser();
    const QString failure = m_program.load([](QQuickWindow *window) { window->resize(1600, 800); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The splash screen gives way to the main view.
    QTRY_VERIFY_WITH_TIMEOUT(Backend::instance()->isInitialized() && mainView()
                                     && mainView()->objectName() == QLatin1String("mainView"),
                             patienceMs);
    // The view makes its pages between the window's frames.
    const QString pages = m_program.waitForPages(patienceMs);
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
    m_page = mainView()->findChild<QQuickItem *>(QStringLiteral("loggingPage"));
    QVERIFY(m_page);

    // "Demo" of the session seeded in the fresh data folder, with its built-in signals.
    Backend *backend = Backend::instance();
    SessionDetailsManager *details = SessionDetailsManager::instance();
    const QString demo = QStringLiteral("Demo");
    QVERIFY(details->loadSession(1));
    backend->saveInterfaceSignals(1, demo, backend->getDefaultSignals(details->getInterfaceType(demo)));
    backend->connect(details->getInterfaceConfig(demo).toVariantMap(), demo, details->getInterfaceType(demo), 1);
    QTRY_VERIFY_WITH_TIMEOUT(backend->getComStateForInterface(demo) == Enums::ComState::Connected, patienceMs);
}

QQuickItem *TestLoggingWindow::mainView() const
{
    auto *loader = m_program.window()->findChild<QQuickItem *>(QStringLiteral("mainLoader"));
    return loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
}

// Records "Demo" for twenty of its samples, stops, and waits until the recording is converted; its run id.
QString TestLoggingWindow::record()
{
    Backend *backend = Backend::instance();
    QList<qint64> sampleTimes;
    const QMetaObject::Connection counting = connect(
        &Com::ComManager::instance(), &Com::ComManager::batchReceived, this,
        [&sampleTimes](const QString &name, const DataBatch &batch) {
            if (name != QLatin1String("Demo"))
                return;
            for (const DataSample &sample : batch.samples)
                sampleTimes << sample.timestamp;
        });
    const qint64 recordedFromUs = MonotonicClock::instance().nowUs();
    backend->setLoggingEnabled(true);
    const QString runId = backend->currentRunId();
    // Counted by their own times: samples made before recording began may still be on their way.
    const auto recordedSamples = [&] {
        return std::count_if(sampleTimes.cbegin(), sampleTimes.cend(),
                             [recordedFromUs](qint64 time) { return time >= recordedFromUs; });
    };
    const bool recorded = QTest::qWaitFor([&] { return recordedSamples() >= 20; }, patienceMs);
    disconnect(counting);
    backend->setLoggingEnabled(false);
    if (runId.isEmpty() || !recorded)
        return {};
    const bool converted = QTest::qWaitFor(
        [&] { return !backend->loggingSessionArchivePath(runId).isEmpty() && !backend->archiving(); }, patienceMs);
    return converted ? runId : QString();
}

void TestLoggingWindow::click(QQuickItem *item)
{
    const QString atRestFailure = QuickWaits::waitUntilAtRest(item, patienceMs);
    QVERIFY2(atRestFailure.isEmpty(), qPrintable(atRestFailure));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_program.window(), Qt::LeftButton, {}, centre.toPoint());
}

QQuickItem *TestLoggingWindow::runRow(const QString &runId) const
{
    for (QQuickItem *row : visibleItemsNamed(m_page, QStringLiteral("runDelegate"))) {
        if (row->property("runId").toString() == runId)
            return row;
    }
    return nullptr;
}

// Empty once the sidebar shows a row of the recording; else the recordings whose rows it shows.
QString TestLoggingWindow::runRowMissing(const QString &runId) const
{
    if (runRow(runId))
        return {};
    QStringList shown;
    for (QQuickItem *row : visibleItemsNamed(m_page, QStringLiteral("runDelegate")))
        shown << row->property("runId").toString();
    return QStringLiteral("no row of %1 shown; rows shown: %2").arg(runId, shown.join(QStringLiteral(", ")));
}

QObject *TestLoggingWindow::loggingStore() const
{
    return m_page->findChild<QQuickItem *>(QStringLiteral("loggingMain"))->property("store").value<QObject *>();
}

// Opens the Logging page and picks the recording in its list.
void TestLoggingWindow::pickRecording(const QString &runId)
{
    QObject *store = loggingStore();
    QVERIFY(store);
    QVERIFY(QMetaObject::invokeMethod(mainView()->findChild<QQuickItem *>(QStringLiteral("navLogging")), "clicked"));
    QTRY_VERIFY_WITH_TIMEOUT(m_page->isVisible(), patienceMs);
    const QString rowMissing = waitUntil([&] { return runRowMissing(runId); });
    QVERIFY2(rowMissing.isEmpty(), qPrintable(rowMissing));
    click(runRow(runId));
    QTRY_COMPARE_WITH_TIMEOUT(store->property("selectedRunId").toString(), runId, patienceMs);
}

// Empty once ANALYSIS holds the data of the selected recording: the last open it asked for, for this
// selection, has ended. Else what it still waits for.
QString TestLoggingWindow::analysisStillOpening() const
{
    auto *panel = m_page->findChild<QQuickItem *>(QStringLiteral("analysisPanel"));
    QObject *manager = m_program.singleton("LogAnalysis", "LogAnalysisManager");
    if (!panel || !manager)
        return QStringLiteral("no analysis panel or manager");
    if (panel->property("_handledSelection") != panel->property("_selectionKey"))
        return QStringLiteral("ANALYSIS has not asked for the selected recording yet");
    if (panel->property("openablePath").toString().isEmpty())
        return QStringLiteral("the selected recording has no archive to open");
    auto *source = manager->property("activeLogDataSource").value<QObject *>();
    if (!source)
        return QStringLiteral("ANALYSIS holds no data; its open failed: \"%1\"")
                .arg(panel->property("_openFailure").toString());
    if (panel->property("_opensPending").toInt() > 0 || source->property("opening").toBool())
        return QStringLiteral("the recording is still opening");
    return {};
}

// Waits until the window has laid out and drawn what changed before: what it shows is then no longer on
// its way, and a check of it can fail at once.
bool TestLoggingWindow::laidOut() const
{
    return QuickWaits::framesShown(m_program.window(), 2, patienceMs);
}

// The OVERVIEW of a recording is built from the previous selection's files and events when a
// recording is picked after an external folder; replacing them while the detail area widens (the
// event panel and the signal list leave with ANALYSIS) once relaid the overview's layouts over rows
// that were already gone, and the program crashed on the first such switch.
void TestLoggingWindow::switchingFromAFolderToAnotherRecordingShowsItsOverview()
{
    Backend *backend = Backend::instance();
    const QString first = record();
    QVERIFY(!first.isEmpty());
    const QString second = record();
    QVERIFY(!second.isEmpty());

    // A folder of its own with a copy of the first recording's archive file, under EXTERNAL LOGS.
    const QDir archive(backend->loggingSessionArchivePath(first));
    const QStringList parquetFiles = archive.entryList({QStringLiteral("*.parquet")}, QDir::Files);
    QCOMPARE(parquetFiles.size(), 1);
    const QString folder = QDir(qEnvironmentVariable("TANDEMIX_TEST_SCRATCH", QDir::tempPath()))
                                   .filePath(QStringLiteral("copied-log"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(archive.filePath(parquetFiles.first()), QDir(folder).filePath(parquetFiles.first())));
    QObject *store = loggingStore();
    QVERIFY(store);
    QVERIFY(QMetaObject::invokeMethod(store, "registerExternalLogSession", Q_ARG(QVariant, folder)));

    // The page's default selection shows a recording's OVERVIEW.
    QVERIFY(QMetaObject::invokeMethod(mainView()->findChild<QQuickItem *>(QStringLiteral("navLogging")), "clicked"));
    QTRY_VERIFY_WITH_TIMEOUT(m_page->isVisible(), patienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!store->property("selectedRunId").toString().isEmpty(), patienceMs);
    QString shown = store->property("selectedRunId").toString();
    QVERIFY(shown == first || shown == second);
    auto *eventPanel = m_page->findChild<QQuickItem *>(QStringLiteral("eventPanel"));
    auto *banner = m_page->findChild<QQuickItem *>(QStringLiteral("folderBanner"));
    QVERIFY(eventPanel && banner);

    // The overview of a recording: its own archive file and its two events, and nothing of another.
    // It is built from the details read as the recording is picked: once they are read and the
    // window has laid them out, it shows them, or what it shows instead is told.
    const auto overviewAmiss = [&](const QString &runId) -> QString {
        const QString unread = waitUntil([&] {
            return store->property("selectedRunUnread").toBool() ? QStringLiteral("the details of %1 stay unread").arg(runId)
                                                                 : QString();
        });
        if (!unread.isEmpty())
            return unread;
        if (!laidOut())
            return QStringLiteral("the window draws no frames");
        const QList<QQuickItem *> overview = visibleItemsNamed(m_page, QStringLiteral("overviewPanel"));
        if (overview.size() != 1)
            return describeItems(m_page, QStringLiteral("overviewPanel"));
        if (eventPanel->isVisible())
            return QStringLiteral("the event panel shows beside the OVERVIEW");
        const QString archiveFile = QDir(backend->loggingSessionArchivePath(runId))
                                            .entryList({QStringLiteral("*.parquet")}, QDir::Files)
                                            .value(0);
        QStringList files;
        for (QQuickItem *row : visibleItemsNamed(overview.first(), QStringLiteral("parRow")))
            files << row->findChild<QQuickItem *>(QStringLiteral("nameLabel"))->property("text").toString();
        const int events = visibleItemsNamed(overview.first(), QStringLiteral("eventRow")).size();
        if (files != QStringList {archiveFile} || events != 2)
            return QStringLiteral("the OVERVIEW of %1 lists the files [%2] and %3 events, not [%4] and 2")
                    .arg(runId, files.join(QStringLiteral(", ")))
                    .arg(events)
                    .arg(archiveFile);
        return {};
    };
    const QString firstOverview = overviewAmiss(shown);
    QVERIFY2(firstOverview.isEmpty(), qPrintable(firstOverview));

    const QString folderMissing = waitUntil([this] { return notShown(m_page, QStringLiteral("folderRow")); });
    QVERIFY2(folderMissing.isEmpty(), qPrintable(folderMissing));
    QQuickItem *folderRow = visibleItemsNamed(m_page, QStringLiteral("folderRow")).first();
    for (int round = 0; round < 8; ++round) {
        click(folderRow);
        QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible() && eventPanel->isVisible(), patienceMs);
        QTRY_COMPARE_WITH_TIMEOUT(store->property("selectedRunExternalUrl").toString(), folder, patienceMs);

        const QString next = shown == first ? second : first;
        const QString rowMissing = waitUntil([&] { return runRowMissing(next); });
        QVERIFY2(rowMissing.isEmpty(), qPrintable(rowMissing));
        click(runRow(next));
        QTRY_COMPARE_WITH_TIMEOUT(store->property("selectedRunId").toString(), next, patienceMs);
        const QString overview = overviewAmiss(next);
        QVERIFY2(overview.isEmpty(), qPrintable(QStringLiteral("round %1: %2").arg(round).arg(overview)));
        shown = next;
    }
}

// The cross of a legend entry on ANALYSIS sits in the entry it removes: a click takes that signal
// off the plot, and the plot keeps the other one.
void TestLoggingWindow::analysisLegendCrossUnplotsItsSignal()
{
    const QString runId = record();
    QVERIFY(!runId.isEmpty());
    CHECKED(pickRecording(runId));
    QObject *store = loggingStore();
    const QString tabMissing = waitUntil([this] { return notShown(m_page, QStringLiteral("analysisTab")); });
    QVERIFY2(tabMissing.isEmpty(), qPrintable(tabMissing));
    click(visibleItemsNamed(m_page, QStringLiteral("analysisTab")).first());

    // The recording is open once its source holds its signals and no open is on its way: an open
    // that ends later starts the plot afresh.
    QObject *analysis = m_program.singleton("LogAnalysis", "LogAnalysisManager");
    QVERIFY(analysis);
    const auto openedNames = [analysis] {
        auto *source = analysis->property("activeLogDataSource").value<QObject *>();
        return source && !source->property("opening").toBool() ? source->property("signalNames").toStringList()
                                                               : QStringList();
    };
    QTRY_VERIFY_WITH_TIMEOUT(openedNames().size() >= 2, patienceMs);
    const QStringList names = openedNames();
    auto *selection = store->property("signalSelection").value<QObject *>();
    QVERIFY(selection);
    QTRY_COMPARE_WITH_TIMEOUT(selection->property("signalNames").toStringList(), names, patienceMs);
    const QString removed = names.at(0);
    const QString kept = names.at(1);
    for (const QString &name : {removed, kept})
        QVERIFY(QMetaObject::invokeMethod(selection, "addSignal", Q_ARG(QVariant, 0), Q_ARG(QVariant, name)));
    const auto legendEntries = [this] {
        QMap<QString, QQuickItem *> entries;
        for (QQuickItem *entry : visibleItemsNamed(m_page, QStringLiteral("legendEntry")))
            entries.insert(entry->property("modelData").toString(), entry);
        return entries;
    };
    QStringList both {removed, kept};
    both.sort();
    QTRY_COMPARE_WITH_TIMEOUT(legendEntries().keys(), both, patienceMs);

    const QList<QQuickItem *> crosses = itemsNamed(legendEntries().value(removed), QStringLiteral("legendRemove"));
    QCOMPARE(crosses.size(), 1);
    click(crosses.first());
    QTRY_COMPARE_WITH_TIMEOUT(legendEntries().keys(), QStringList {kept}, patienceMs);
    QCOMPARE(selection->property("selectedSignals").toStringList(), QStringList {kept});
}

// The stored start and end of a recording are whole seconds: the OVERVIEW gives the recording's
// length as the span of its archived samples, the one ANALYSIS gives, rather than the difference of
// the two whole seconds written with decimals it does not have.
void TestLoggingWindow::overviewGivesTheLengthAnalysisGives()
{
    const QString runId = record();
    QVERIFY(!runId.isEmpty());
    CHECKED(pickRecording(runId));
    QObject *store = loggingStore();

    // OVERVIEW, from the details read as the recording is picked: "<start> — <end> · <length>".
    const QString overviewTabMissing = waitUntil([this] { return notShown(m_page, QStringLiteral("overviewTab")); });
    QVERIFY2(overviewTabMissing.isEmpty(), qPrintable(overviewTabMissing));
    click(visibleItemsNamed(m_page, QStringLiteral("overviewTab")).first());
    QTRY_VERIFY_WITH_TIMEOUT(!store->property("selectedRunUnread").toBool(), patienceMs);
    QVERIFY(laidOut());
    const QList<QQuickItem *> lines = visibleItemsNamed(m_page, QStringLiteral("intervalLine"));
    QVERIFY2(lines.size() == 1, qPrintable(describeItems(m_page, QStringLiteral("intervalLine"))));
    const QString interval = lines.first()->property("text").toString();
    const QString overviewLength = interval.section(QStringLiteral(" · "), 1);
    QVERIFY2(interval.contains(QStringLiteral(" — ")) && !overviewLength.isEmpty(), qPrintable(interval));

    // ANALYSIS, once the open of the recording has ended: "<range>   ·   <length>   ·   <n> signals".
    QQuickItem *analysisTab = visibleItemsNamed(m_page, QStringLiteral("analysisTab")).value(0);
    QVERIFY2(analysisTab, qPrintable(describeItems(m_page, QStringLiteral("analysisTab"))));
    click(analysisTab);
    const QString opening = waitUntil([this] { return analysisStillOpening(); });
    QVERIFY2(opening.isEmpty(), qPrintable(opening));
    QVERIFY(laidOut());
    const QList<QQuickItem *> headers = visibleItemsNamed(m_page, QStringLiteral("rangeHeader"));
    const QString analysisLength = headers.size() == 1 ? headers.first()->property("text").toString()
                                                                 .section(QStringLiteral("   ·   "), 1, 1)
                                                       : QString();
    QVERIFY2(!analysisLength.isEmpty(), qPrintable(describeItems(m_page, QStringLiteral("rangeHeader"))));
    QCOMPARE(overviewLength, analysisLength);
}

// The groups the signal list of ANALYSIS shows: one per interface of the open recording.
QStringList TestLoggingWindow::listedGroups() const
{
    QStringList groups;
    for (QQuickItem *list : visibleItemsNamed(m_page, QStringLiteral("signalList"))) {
        for (QQuickItem *group : itemsNamedFrom(list, QStringLiteral("group_"))) {
            if (group->isVisible())
                groups << group->property("title").toString();
        }
    }
    groups.sort();
    return groups;
}

// A recording of four interfaces of which only "Demo" is converted when ANALYSIS opens it: while the
// others are converted ANALYSIS says so rather than show a part of the recording, and once the
// conversion ends it lists the signals of every interface without being picked again.
void TestLoggingWindow::analysisTakesInTheFilesConvertedWhileItIsOpen()
{
    Backend *backend = Backend::instance();
    const QString runId = record();
    QVERIFY(!runId.isEmpty());
    const QVariantMap artifacts = backend->loggingSessionArtifacts(runId);
    const QDir recordingDir(artifacts.value(QStringLiteral("recordingDir")).toString());
    const QVariantList recorded = artifacts.value(QStringLiteral("recordings")).toList();
    QVERIFY(!recordingDir.path().isEmpty() && recorded.size() == 1);
    // Three more interfaces recorded over the same time, whose files wait for their conversion.
    const QStringList others {QStringLiteral("Lathe"), QStringLiteral("Mill"), QStringLiteral("Press")};
    for (const QString &name : others) {
        RecordingFixture recording;
        recording.runId = runId;
        recording.interfaceName = name;
        recording.columns = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        recording.firstTimeUs = recorded.first().toMap().value(QStringLiteral("firstTUs")).toLongLong();
        QVERIFY(recording.write(recordingDir.filePath(name + QStringLiteral("-000.tdmx"))));
    }

    CHECKED(pickRecording(runId));
    const QString tabMissing = waitUntil([this] { return notShown(m_page, QStringLiteral("analysisTab")); });
    QVERIFY2(tabMissing.isEmpty(), qPrintable(tabMissing));
    click(visibleItemsNamed(m_page, QStringLiteral("analysisTab")).first());
    QString opening = waitUntil([this] { return analysisStillOpening(); });
    QVERIFY2(opening.isEmpty(), qPrintable(opening));
    QVERIFY(laidOut());
    QCOMPARE(listedGroups(), QStringList {QStringLiteral("Demo")});

    // What ANALYSIS shows as the conversion starts: the QML bindings follow the change before this.
    QString duringConversion = QStringLiteral("the conversion never started");
    const QMetaObject::Connection watching = connect(backend, &Backend::archivingChanged, this, [&] {
        if (!backend->archiving())
            return;
        auto *panel = m_page->findChild<QQuickItem *>(QStringLiteral("analysisPanel"));
        const QList<QQuickItem *> texts = panel ? visibleItemsNamed(panel, QStringLiteral("emptyText")) : QList<QQuickItem *>();
        const bool says = texts.size() == 1
                && texts.first()->property("text").toString().startsWith(QLatin1String("Archiving now.\n"));
        duringConversion = says ? QString()
                                : QStringLiteral("while the conversion ran ANALYSIS said nothing of it and showed the "
                                                 "signals of [%1]; %2")
                                          .arg(listedGroups().join(QStringLiteral(", ")),
                                               panel ? describeItems(panel, QStringLiteral("emptyText")) : QString());
    });
    const auto stopWatching = qScopeGuard([&] { disconnect(watching); });
    // As the conversion buttons do.
    QVERIFY(QMetaObject::invokeMethod(loggingStore(), "retryArchiving"));
    const QString converted = waitUntil([&]() -> QString {
        const QVariantList recordings = backend->loggingSessionArtifacts(runId).value(QStringLiteral("recordings")).toList();
        const bool allArchived = std::all_of(recordings.cbegin(), recordings.cend(), [](const QVariant &recording) {
            return recording.toMap().value(QStringLiteral("archived")).toBool();
        });
        return recordings.size() == 4 && allArchived && !backend->archiving()
                ? QString()
                : QStringLiteral("the four recordings are not all converted");
    });
    QVERIFY2(converted.isEmpty(), qPrintable(converted));

    opening = waitUntil([this] { return analysisStillOpening(); });
    QVERIFY2(opening.isEmpty(), qPrintable(opening));
    QVERIFY(laidOut());
    QCOMPARE(listedGroups(), QStringList({QStringLiteral("Demo")}) + others);
    QVERIFY2(duringConversion.isEmpty(), qPrintable(duringConversion));
}

// The archive files of the many interfaces in a folder of their own, written once and registered
// under EXTERNAL LOGS; empty when they cannot be written.
QString TestLoggingWindow::manyInterfacesFolder()
{
    if (!m_manyInterfacesFolder.isEmpty())
        return m_manyInterfacesFolder;
    const QDir folder(QDir(qEnvironmentVariable("TANDEMIX_TEST_SCRATCH", QDir::tempPath()))
                              .filePath(QStringLiteral("many-interfaces")));
    ParquetWriter writer;
    for (int i = 0; i < interfaceCount; ++i) {
        QStringList values;
        QJsonArray columns;
        for (int s = 0; s < signalsPerInterface; ++s) {
            values << QStringLiteral("i * %1.0 AS %2").arg(s + 1).arg(Log::sqlIdentifier(signalName(i, s)));
            columns.append(QJsonObject {{"name", QStringLiteral("s%1").arg(s)}, {"unit", "V"}});
        }
        const QString rows = QStringLiteral("SELECT make_timestamp(1700000000000000 + i * 1000) AS time, %1 "
                                            "FROM range(200) r(i)")
                                     .arg(values.join(QStringLiteral(", ")));
        const QString metadata = ParquetWriter::archiveMetadata(
                interfaceName(i), QString::fromUtf8(QJsonDocument(columns).toJson(QJsonDocument::Compact)));
        if (!writer.write(folder.filePath(interfaceName(i) + QStringLiteral(".parquet")), rows, metadata))
            return {};
    }
    QObject *store = loggingStore();
    if (!store || !QMetaObject::invokeMethod(store, "registerExternalLogSession", Q_ARG(QVariant, folder.path())))
        return {};
    m_manyInterfacesFolder = folder.path();
    return m_manyInterfacesFolder;
}

// Opens the Logging page, picks the external folder in its list and waits until ANALYSIS holds its data.
void TestLoggingWindow::pickFolder(const QString &folder)
{
    QObject *store = loggingStore();
    QVERIFY(store);
    QVERIFY(QMetaObject::invokeMethod(mainView()->findChild<QQuickItem *>(QStringLiteral("navLogging")), "clicked"));
    QTRY_VERIFY_WITH_TIMEOUT(m_page->isVisible(), patienceMs);
    const auto folderRow = [&]() -> QQuickItem * {
        for (QQuickItem *row : visibleItemsNamed(m_page, QStringLiteral("folderRow"))) {
            if (row->property("modelData").toString() == folder)
                return row;
        }
        return nullptr;
    };
    const QString rowMissing = waitUntil(
            [&] { return folderRow() ? QString() : describeItems(m_page, QStringLiteral("folderRow")); });
    QVERIFY2(rowMissing.isEmpty(), qPrintable(rowMissing));
    click(folderRow());
    QTRY_COMPARE_WITH_TIMEOUT(store->property("selectedRunExternalUrl").toString(), folder, patienceMs);
    const QString opening = waitUntil([this] { return analysisStillOpening(); });
    QVERIFY2(opening.isEmpty(), qPrintable(opening));
}

// The group headers and signal rows of the signal list that show whole, no clipping item cutting
// them: a header under "header " and its group's name, a row under its object name.
QMap<QString, QQuickItem *> TestLoggingWindow::signalListShowsWhole(QQuickItem *list) const
{
    const auto whole = [list](QQuickItem *item) {
        if (!isShown(item))
            return false;
        const QRectF box = QuickWaits::sceneBox(item);
        for (QQuickItem *around = item->parentItem(); around && around != list; around = around->parentItem()) {
            if (around->clip() && !QuickWaits::sceneBox(around).adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
                return false;
        }
        return true;
    };
    QMap<QString, QQuickItem *> shown;
    for (QQuickItem *group : itemsNamedFrom(list, QStringLiteral("group_"))) {
        QQuickItem *header = ItemSearch::named(group, QStringLiteral("headerMouse"));
        if (header && whole(header))
            shown.insert(QStringLiteral("header ") + group->property("title").toString(), header);
    }
    for (QQuickItem *row : itemsNamedFrom(list, QStringLiteral("row_"))) {
        if (whole(row))
            shown.insert(row->objectName(), row);
    }
    return shown;
}

// Waits until the signal list has come to rest, showing the same at the same places over two frames
// in a row, and gives what it then shows whole; false when it keeps moving.
bool TestLoggingWindow::signalListAtRest(QQuickItem *list, QMap<QString, QQuickItem *> &shown) const
{
    QMap<QString, QRectF> last;
    return QTest::qWaitFor(
            [&] {
                if (!laidOut())
                    return false;
                shown = signalListShowsWhole(list);
                const QMap<QString, QRectF> boxes = sceneBoxes(shown);
                const bool still = boxes == last;
                last = boxes;
                return still;
            },
            patienceMs);
}

// Scrolls the signal list on by a third of its height, as a touchpad turns the wheel over its middle.
void TestLoggingWindow::scrollSignalList(QQuickItem *list)
{
    const QRectF box = QuickWaits::sceneBox(list);
    const QPointF point = box.center();
    const int pixels = int(box.height() / 3);
    QWheelEvent wheel(point, m_program.window()->mapToGlobal(point), QPoint(0, -pixels), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(m_program.window(), &wheel);
}

void TestLoggingWindow::analysisOfManyInterfacesFitsTheWindow_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1000 x 700") << QSize(1000, 700);
    QTest::newRow("1920 x 1080") << QSize(1920, 1080);
}

// ANALYSIS of twelve interfaces at the smallest and at a large window: the hint on the empty plot
// stays inside its card, clear of the events column beside it, and the user scrolls the signal list
// down to every group's header and every signal's row, each whole in the pane, and ticks every
// signal with a press at the centre of its row.
void TestLoggingWindow::analysisOfManyInterfacesFitsTheWindow()
{
    QFETCH(QSize, size);
    QQuickWindow *window = m_program.window();
    const QSize sizeBefore = window->size();
    const auto restore = qScopeGuard([&] { window->resize(sizeBefore); });
    window->resize(size);
    QTRY_COMPARE_WITH_TIMEOUT(window->size(), size, patienceMs);
    const QString folder = manyInterfacesFolder();
    QVERIFY(!folder.isEmpty());
    CHECKED(pickFolder(folder));
    auto *selection = loggingStore()->property("signalSelection").value<QObject *>();
    QVERIFY(selection);
    QVERIFY(QMetaObject::invokeMethod(selection, "clear"));
    QQuickItem *list = visibleItemsNamed(m_page, QStringLiteral("signalList")).value(0);
    QVERIFY2(list, qPrintable(describeItems(m_page, QStringLiteral("signalList"))));
    const QString groupsMissing = waitUntil([list] {
        const int groups = int(itemsNamedFrom(list, QStringLiteral("group_")).size());
        return groups == interfaceCount ? QString() : QStringLiteral("the signal list makes %1 groups").arg(groups);
    });
    QVERIFY2(groupsMissing.isEmpty(), qPrintable(groupsMissing));
    // The pointer leaves the folder's row, and the tooltip of its path goes.
    QTest::mouseMove(window, QuickWaits::sceneBox(list).center().toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(!ItemReach::anyPopupOpen(window), patienceMs);
    QVERIFY(laidOut());
    window->grabWindow().save(artefactPath(QStringLiteral("logging-many-interfaces-%1x%2.png")
                                                   .arg(size.width())
                                                   .arg(size.height())));

    const QList<QQuickItem *> hints = visibleItemsNamed(m_page, QStringLiteral("plotPlaceholder"));
    QVERIFY2(hints.size() == 1, qPrintable(describeItems(m_page, QStringLiteral("plotPlaceholder"))));
    QQuickItem *hint = hints.first();
    const QRectF card = QuickWaits::sceneBox(hint->parentItem()).adjusted(1, 1, -1, -1);
    const QSizeF painted(hint->property("contentWidth").toReal(), hint->property("contentHeight").toReal());
    const QRectF hintBox(QuickWaits::sceneBox(hint).center() - QPointF(painted.width() / 2, painted.height() / 2),
                         painted);
    QQuickItem *events = m_page->findChild<QQuickItem *>(QStringLiteral("eventPanel"));
    QVERIFY(events);
    const QRectF eventsBox = QuickWaits::sceneBox(events);
    QVERIFY2(card.contains(hintBox) && !card.intersects(eventsBox),
             qPrintable(QStringLiteral("the hint at %1 in its card at %2, the events column at %3")
                                .arg(describeBox(hintBox), describeBox(card), describeBox(eventsBox))));

    QStringList unreached;
    for (int i = 0; i < interfaceCount; ++i) {
        unreached << QStringLiteral("header ") + interfaceName(i);
        for (int s = 0; s < signalsPerInterface; ++s)
            unreached << QStringLiteral("row_") + signalName(i, s);
    }
    const QRectF pane = QuickWaits::sceneBox(list) & QRectF(QPointF(), QSizeF(window->size()));
    QMap<QString, QQuickItem *> shown;
    QVERIFY(signalListAtRest(list, shown));
    for (;;) {
        for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
            if (!unreached.contains(it.key()))
                continue;
            const QString why = ItemReach::whyOutOfReach(it.value(), pane);
            QVERIFY2(why.isEmpty(), qPrintable(why));
            if (it.key().startsWith(QLatin1String("row_"))) {
                const QPointer<QQuickItem> row = it.value();
                const QString name = row->property("name").toString();
                const QString unreached = ItemReach::click(row, Qt::LeftButton, pane);
                QVERIFY2(unreached.isEmpty(), qPrintable(unreached));
                QTRY_VERIFY2_WITH_TIMEOUT(row && row->property("plotted").toBool(),
                                          qPrintable(QStringLiteral("a press on %1 did not tick it").arg(name)),
                                          patienceMs);
                QVERIFY(QMetaObject::invokeMethod(selection, "removeSignal", Q_ARG(QVariant, name)));
                QTRY_VERIFY_WITH_TIMEOUT(row && !row->property("plotted").toBool(), patienceMs);
            }
            unreached.removeOne(it.key());
        }
        const QMap<QString, QRectF> before = sceneBoxes(shown);
        scrollSignalList(list);
        QVERIFY(signalListAtRest(list, shown));
        if (sceneBoxes(shown) == before)
            break;
    }
    QVERIFY2(unreached.isEmpty(), qPrintable(QStringLiteral("never shown whole in the pane of %1: %2")
                                                     .arg(describeBox(pane), unreached.join(QStringLiteral(", ")))));
}

void TestLoggingWindow::listsGoToTheirEndByTheWheel_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("recordings") << QStringLiteral("recordings");
    QTest::newRow("external folders") << QStringLiteral("folders");
    QTest::newRow("signals") << QStringLiteral("signals");
}

// The lists of the Logging page, each holding more than it shows in a window of 1000 x 700 (the
// recordings of nine more sessions, eight more external folders, the signals of twelve interfaces):
// each shows a scroll bar, and notch after notch of a mouse wheel over it brings it down to its last
// entry, whole in the list.
void TestLoggingWindow::listsGoToTheirEndByTheWheel()
{
    QFETCH(QString, list);
    QQuickWindow *window = m_program.window();
    const QSize size(1000, 700);
    const QSize sizeBefore = window->size();
    const auto restore = qScopeGuard([&] { window->resize(sizeBefore); });
    window->resize(size);
    QTRY_COMPARE_WITH_TIMEOUT(window->size(), size, patienceMs);
    QObject *store = loggingStore();
    QVERIFY(store);
    const QString folder = manyInterfacesFolder();
    QVERIFY(!folder.isEmpty());
    if (!m_manyListed) {
        Backend *backend = Backend::instance();
        for (int i = 1; i <= 9; ++i) {
            QSignalSpy created(backend, &Backend::sessionCreated);
            QVERIFY(backend->createSession(QStringLiteral("Line %1").arg(i)).isSuccess());
            QCOMPARE(created.size(), 1);
            LoggingSession run;
            run.setSessionId(QUuid::createUuid().toString(QUuid::WithoutBraces));
            run.setParentSessionId(created.constFirst().constFirst().toInt());
            run.setName(QStringLiteral("Shift %1").arg(i));
            run.setStartTime(QDateTime::currentDateTime().addDays(-i));
            run.setEndTime(QDateTime::currentDateTime().addDays(-i).addSecs(60));
            run.setStatus(int(Enums::LoggingSessionStatus::Completed));
            QVERIFY(!SqliteDataAccess::instance()->createLoggingSession(run).isEmpty());
        }
        const QDir scratch(qEnvironmentVariable("TANDEMIX_TEST_SCRATCH", QDir::tempPath()));
        for (int i = 1; i <= 8; ++i) {
            const QString path = scratch.filePath(QStringLiteral("more-logs/folder-%1").arg(i));
            QVERIFY(QDir().mkpath(path));
            QVERIFY(QMetaObject::invokeMethod(store, "registerExternalLogSession", Q_ARG(QVariant, path)));
        }
        QVERIFY(QMetaObject::invokeMethod(store, "refreshArchive"));
        m_manyListed = true;
    }
    // ANALYSIS of the twelve interfaces shows every list of the page.
    CHECKED(pickFolder(folder));
    auto *selection = store->property("signalSelection").value<QObject *>();
    QVERIFY(selection);
    QVERIFY(QMetaObject::invokeMethod(selection, "clear"));

    // The list, its scroll bar and its last entry, once the list holds it.
    QQuickItem *view = nullptr;
    QQuickItem *bar = nullptr;
    std::function<QQuickItem *()> lastEntry;
    if (list == QLatin1String("recordings")) {
        view = ItemSearch::named(m_page, QStringLiteral("groupList"));
        bar = view ? ItemSearch::named(view, QStringLiteral("groupScrollBar")) : nullptr;
        const QVariantList groups = store->property("_archive").toList();
        QVERIFY(groups.size() >= 9);
        const QString lastGroup = groups.constLast().toMap().value(QStringLiteral("sessionName")).toString();
        lastEntry = [&, lastGroup]() -> QQuickItem * {
            for (QQuickItem *group : itemsNamed(view, QStringLiteral("groupDelegate"))) {
                if (group->property("sessionName").toString() == lastGroup)
                    return group;
            }
            return nullptr;
        };
    } else if (list == QLatin1String("folders")) {
        view = ItemSearch::named(m_page, QStringLiteral("folderList"));
        bar = view ? ItemSearch::named(view, QStringLiteral("folderScrollBar")) : nullptr;
        const QStringList folders = store->property("externalLogFoldersModel").toStringList();
        QVERIFY(folders.size() >= 9);
        const QString lastFolder = folders.constLast();
        lastEntry = [&, lastFolder]() -> QQuickItem * {
            for (QQuickItem *row : itemsNamed(view, QStringLiteral("folderRow"))) {
                if (row->property("modelData").toString() == lastFolder)
                    return row;
            }
            return nullptr;
        };
    } else {
        QQuickItem *signalList = visibleItemsNamed(m_page, QStringLiteral("signalList")).value(0);
        QVERIFY2(signalList, qPrintable(describeItems(m_page, QStringLiteral("signalList"))));
        const QString groupsMissing = waitUntil([signalList] {
            const int groups = int(itemsNamedFrom(signalList, QStringLiteral("group_")).size());
            return groups == interfaceCount ? QString() : QStringLiteral("the signal list makes %1 groups").arg(groups);
        });
        QVERIFY2(groupsMissing.isEmpty(), qPrintable(groupsMissing));
        view = ItemSearch::named(signalList, QStringLiteral("groupStack"));
        bar = view ? ItemSearch::named(view, QStringLiteral("groupScrollBar")) : nullptr;
        const QString lastRow = QStringLiteral("row_") + signalName(interfaceCount - 1, signalsPerInterface - 1);
        lastEntry = [&, lastRow] { return ItemSearch::named(view, lastRow); };
    }
    QVERIFY(view);
    // The pointer rests over the list, as a user's does to turn the wheel; no tooltip stays open.
    QTest::mouseMove(window, QuickWaits::sceneBox(view).center().toPoint());
    QTRY_VERIFY_WITH_TIMEOUT(!ItemReach::anyPopupOpen(window), patienceMs);

    const QString failure = ListWheel::toTheEnd(view, bar, lastEntry,
                                                [&] { return ListWheel::atRest(view, patienceMs, [this] { return laidOut(); }); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    window->grabWindow().save(artefactPath(QStringLiteral("logging-%1-at-their-end.png").arg(list)));
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestLoggingWindow>(argc, argv);
}

#include "tst_loggingwindow.moc"
