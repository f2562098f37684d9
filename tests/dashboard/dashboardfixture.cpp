// What the dashboard's Qt Quick tests need of the core beyond QML: a database opened the way the
// program opens it, sessions, live values pushed as a plug-in batch would, and the settings file.
#include "app/backend.h"
#include "core/comsignalconfig.h"
#include "core/datasignal.h"
#include "models/graphsignalmanager.h"
#include "models/realtimedatamodel.h"
#include "storage/databaselockwatch.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/databaseholder.h"
#include "tests/support/testsignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QQmlEngine>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <memory>

namespace {

class DashboardFixture : public QObject
{
    Q_OBJECT

public:
    DashboardFixture() { ensureHub(); }

    // Opens (and on the first call seeds) the database, as the window does at start-up.
    Q_INVOKABLE bool initializeBackend()
    {
        Backend::instance()->tryInitialize();
        return Backend::instance()->isInitialized();
    }

    Q_INVOKABLE int createSession(const QString &name) { return SqliteDataAccess::instance()->createSession(name); }

    // The process-wide live-value hub, created when nothing has created it yet. The per-signal
    // registry takes the hub once, when it is created, so tests create the hub first.
    Q_INVOKABLE bool ensureHub()
    {
        if (!RealtimeDataModel::instance())
            RealtimeDataModel::create(nullptr, nullptr);
        return RealtimeDataModel::instance() != nullptr;
    }

    // Describes one interface's signals to the hub, as a plug-in's signal list would, beside the other
    // interfaces this fixture described: each entry a map with "name" and optional "dataType" (a
    // DataType value), "unit", "min" and "max".
    Q_INVOKABLE void setSignals(const QString &interfaceName, const QVariantList &signalSpecs)
    {
        ensureHub();
        QList<ComSignalConfig> configs;
        for (const QVariant &entry : signalSpecs) {
            const QVariantMap spec = entry.toMap();
            configs.append(TestSignals::SignalForm(DataType(spec.value(QStringLiteral("dataType"), int(DataType::Float64)).toInt()))
                                   .unit(spec.value(QStringLiteral("unit")).toString())
                                   .range(spec.value(QStringLiteral("min"), 0.0).toDouble(),
                                          spec.value(QStringLiteral("max"), 0.0).toDouble())
                                   .config(spec.value(QStringLiteral("name")).toString()));
        }
        m_signalLists.insert(interfaceName, configs);
        RealtimeDataModel::instance()->updateInterfaces(m_signalLists);
    }

    // Takes an interface away from the hub, as its deletion does.
    Q_INVOKABLE void removeInterface(const QString &interfaceName)
    {
        ensureHub();
        m_signalLists.remove(interfaceName);
        RealtimeDataModel::instance()->removeInterface(interfaceName);
        RealtimeDataModel::instance()->updateInterfaces(m_signalLists);
    }

    // One batch of latest values, in signal-list order, published on the hub's next tick.
    Q_INVOKABLE void push(const QString &interfaceName, const QVariantList &values)
    {
        ensureHub();
        SignalValuesList batch;
        for (const QVariant &value : values)
            batch.append(value.toDouble());
        RealtimeDataModel::instance()->onNewData(interfaceName, batch);
    }

    // Reports an interface connected or disconnected to the hub, as the communication manager would.
    Q_INVOKABLE void setConnected(const QString &interfaceName, bool connected)
    {
        ensureHub();
        RealtimeDataModel::instance()->setInterfaceState(
                interfaceName, connected ? Enums::ComState::Connected : Enums::ComState::DisConnected);
    }

    // Gives an occupied slot of a multi-graph's manager a history of its own.
    Q_INVOKABLE bool loadHistory(QObject *manager, int slot, const QList<double> &times, const QList<double> &values)
    {
        auto *graphManager = qobject_cast<GraphSignalManager *>(manager);
        return graphManager && graphManager->loadHistory(slot, times, values);
    }

    // A Theora clip of the test pattern, made now in the temporary folder; its path, or "" on failure.
    Q_INVOKABLE QString makeClip(const QString &fileName, int frames)
    {
        const QString path = QDir::temp().filePath(fileName);
        QProcess gst;
        gst.start(QStringLiteral("gst-launch-1.0"),
                  {"-q", "videotestsrc", QStringLiteral("num-buffers=%1").arg(frames), "!",
                   "video/x-raw,width=160,height=120,framerate=15/1", "!", "theoraenc", "!", "matroskamux", "!",
                   "filesink", "location=" + path});
        if (!gst.waitForFinished(60000) || gst.exitStatus() != QProcess::NormalExit || gst.exitCode() != 0)
            return {};
        return path;
    }

    // The text stored in column config of a dashboard widget, as the database holds it.
    Q_INVOKABLE QString storedWidgetConfig(int widgetId) const
    {
        QSqlQuery query;
        query.prepare(QStringLiteral("SELECT config FROM dashboard_widgets WHERE id = ?"));
        query.addBindValue(widgetId);
        if (!query.exec() || !query.next())
            return QStringLiteral("<no row>");
        return query.value(0).toString();
    }

    // A value as another reader of the settings file sees it.
    Q_INVOKABLE QVariant storedSetting(const QString &key) const
    {
        QSettings settings;
        settings.sync();
        return settings.value(key);
    }

    // Holds the database as another program would; false when the lock could not be taken.
    Q_INVOKABLE bool holdDatabase() { return DatabaseHolder::hold(SqliteDataAccess::databasePath()); }

    // Reads the database as another program would, so that nothing can be committed meanwhile;
    // false when the read could not be begun.
    Q_INVOKABLE bool readDatabase()
    {
        m_reader = std::make_unique<DatabaseReader>(SqliteDataAccess::databasePath());
        return m_reader->isReading();
    }

    // Lets the database go again; false when it was neither held nor read.
    Q_INVOKABLE bool releaseDatabase()
    {
        const bool read = m_reader && m_reader->isReading();
        m_reader.reset();
        return DatabaseHolder::release() || read;
    }

    // Whether the program takes the database as answering; after a release, once its probe has run.
    Q_INVOKABLE bool databaseAnswers() const { return !DatabaseLockWatch::instance()->isBlocked(); }

private:
    QMap<QString, QList<ComSignalConfig>> m_signalLists;
    std::unique_ptr<DatabaseReader> m_reader;
};

void registerFixture()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    qmlRegisterSingletonType<DashboardFixture>("DashboardTest", 1, 0, "DashboardFixture",
                                               [](QQmlEngine *, QJSEngine *) { return new DashboardFixture; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerFixture)

#include "dashboardfixture.moc"
