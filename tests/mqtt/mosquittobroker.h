#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <mosquitto.h>

#include <unistd.h>

// A private mosquitto broker on a free loopback port, with its own configuration and log file.
class MosquittoBroker
{
public:
    MosquittoBroker() { m_port = freePort(); }
    ~MosquittoBroker() { stop(); }

    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    quint16 port() const { return m_port; }
    // Credentials the publishing client logs in with.
    void setPublisherLogin(const QByteArray &user, const QByteArray &password)
    {
        m_user = user;
        m_password = password;
    }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString log() const
    {
        QFile file(path("broker.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Extra lines go into the listener's section (password_file, certfile, ...).
    bool start(const QStringList &listenerLines = {})
    {
        QStringList config{QStringLiteral("listener %1 127.0.0.1").arg(m_port),
                           QStringLiteral("log_dest file %1").arg(path("broker.log")),
                           QStringLiteral("log_type all"), QStringLiteral("persistence false")};
        // Run as root, the broker drops to user "mosquitto" and could not read our files.
        if (::geteuid() == 0)
            config << QStringLiteral("user root");
        bool anonymous = true;
        for (const QString &line : listenerLines) {
            if (line.startsWith(QLatin1String("password_file")))
                anonymous = false;
        }
        config << QStringLiteral("allow_anonymous %1").arg(anonymous ? "true" : "false") << listenerLines;
        QFile file(path("mosquitto.conf"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(config.join('\n').toUtf8() + '\n');
        file.close();
        m_process.setProgram(QStandardPaths::findExecutable("mosquitto", {"/usr/sbin", "/usr/bin"}));
        m_process.setArguments({"-c", path("mosquitto.conf")});
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        // Until the port answers or the broker has ended; the time limit only guards against a hang.
        bool listening = false;
        return QTest::qWaitFor(
                       [&] {
                           QTcpSocket socket;
                           socket.connectToHost(QHostAddress::LocalHost, m_port);
                           listening = socket.waitForConnected(200);
                           return listening || m_process.state() != QProcess::Running;
                       },
                       60000)
                && listening;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Publishes with a plain libmosquitto client and waits until the broker has it.
    bool publish(const QList<std::pair<QString, QByteArray>> &messages, bool retain = false, int qos = 1)
    {
        mosquitto_lib_init();
        mosquitto *client = mosquitto_new(nullptr, true, nullptr);
        if (client && !m_user.isEmpty())
            mosquitto_username_pw_set(client, m_user.constData(), m_password.constData());
        if (!client || mosquitto_connect(client, "127.0.0.1", m_port, 30) != MOSQ_ERR_SUCCESS)
            return false;
        int published = 0;
        mosquitto_user_data_set(client, &published);
        mosquitto_publish_callback_set(client, [](mosquitto *, void *data, int) { ++*static_cast<int *>(data); });
        for (const auto &[topic, payload] : messages) {
            mosquitto_publish(client, nullptr, topic.toUtf8().constData(), int(payload.size()), payload.constData(), qos,
                              retain);
        }
        // Until the broker has acknowledged every message or the connection breaks; the time limit
        // only guards against a broker that hangs (large messages take a busy machine a while).
        QElapsedTimer waited;
        waited.start();
        int status = MOSQ_ERR_SUCCESS;
        while (published < messages.size() && status == MOSQ_ERR_SUCCESS && waited.elapsed() < 120000)
            status = mosquitto_loop(client, 50, 1);
        mosquitto_disconnect(client);
        mosquitto_loop(client, 50, 1);
        mosquitto_destroy(client);
        return published == messages.size();
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_user;
    QByteArray m_password;
};
