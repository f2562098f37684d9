// QML types for the sessions page tests that need a device behind an interface.

#include "storage/sqlitedataaccess.h"
#include "tests/mqtt/mosquittobroker.h"
#include "tests/serial/pseudoterminal.h"
#include "tests/support/databaseholder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRawFont>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

// A pseudo-terminal pair standing in for a serial device: the page opens path like any serial
// port, the test writes what the device sends.
class PseudoTerminalDevice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path CONSTANT)

public:
    QString path() const { return m_terminal.slavePath(); }
    Q_INVOKABLE bool write(const QString &text) { return m_terminal.write(text.toUtf8()); }

private:
    PseudoTerminal m_terminal;
};

// A private mosquitto broker on a loopback port: the page connects an MQTT interface to it, the test
// publishes what the devices would.
class MqttBroker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int port READ port CONSTANT)

public:
    int port() const { return m_broker.port(); }
    Q_INVOKABLE bool start() { return m_broker.start(); }
    Q_INVOKABLE bool publish(const QString &topic, const QString &payload)
    {
        return m_broker.publish({{topic, payload.toUtf8()}});
    }
    // Whether the broker's log holds the text, as a client's subscription there.
    Q_INVOKABLE bool logged(const QString &text) const { return m_broker.log().contains(text); }

private:
    MosquittoBroker m_broker;
};

// A throw-away folder the test fills while a file chooser looks at it.
class ScratchFolder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url CONSTANT)

public:
    QUrl url() const { return QUrl::fromLocalFile(m_folder.path()); }
    Q_INVOKABLE bool writeFile(const QString &name)
    {
        QFile file(m_folder.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write("{}") == 2;
    }
    Q_INVOKABLE bool makeFolder(const QString &name) { return QDir(m_folder.path()).mkdir(name); }

private:
    QTemporaryDir m_folder;
};

// Another program holding the session database while the page works. It holds the file the
// program's connection has open: a test file that names the application's organisation later moves
// the path the program would open next, not the one it has open.
class DatabaseLock : public QObject
{
    Q_OBJECT

public:
    ~DatabaseLock() override { DatabaseHolder::release(); }
    Q_INVOKABLE bool hold() { return DatabaseHolder::hold(QSqlDatabase::database().databaseName()); }
    Q_INVOKABLE bool release() { return DatabaseHolder::release(); }
};

// The configurations as the database holds them, read past the page and the core's live state.
class StoredSessions : public QObject
{
    Q_OBJECT

public:
    // The stored configuration of the session's interface; empty when there is none.
    Q_INVOKABLE QVariantMap configuration(int sessionId, const QString &instanceName) const
    {
        for (const ComInterface &iface : SqliteDataAccess::instance()->getSessionById(sessionId).interfaces()) {
            if (iface.instanceName() == instanceName)
                return iface.configuration().toVariantMap();
        }
        return {};
    }
};

// Whether a text item draws its text with glyphs of the font it asks for: the family is found and
// holds every character, so that no missing-glyph box and no other font's glyph stands in.
class GlyphCheck : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE bool drawsWithItsFont(QQuickItem *textItem) const
    {
        if (!textItem)
            return false;
        const QFont font = textItem->property("font").value<QFont>();
        const QString text = textItem->property("text").toString();
        if (text.isEmpty() || QFontInfo(font).family() != font.family())
            return false;
        const QRawFont raw = QRawFont::fromFont(font);
        for (const uint character : text.toUcs4()) {
            if (!raw.supportsCharacter(character))
                return false;
        }
        return true;
    }
};

static void registerSessionFixture()
{
    qmlRegisterType<DatabaseLock>("SessionTest", 1, 0, "DatabaseLock");
    qmlRegisterType<PseudoTerminalDevice>("SessionTest", 1, 0, "PseudoTerminal");
    qmlRegisterType<MqttBroker>("SessionTest", 1, 0, "MqttBroker");
    qmlRegisterType<ScratchFolder>("SessionTest", 1, 0, "ScratchFolder");
    qmlRegisterType<GlyphCheck>("SessionTest", 1, 0, "GlyphCheck");
    qmlRegisterType<StoredSessions>("SessionTest", 1, 0, "StoredSessions");
}
Q_COREAPP_STARTUP_FUNCTION(registerSessionFixture)

#include "sessionfixture.moc"
