#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The S7 server of tests/s7/s7testserver.js (node-snap7's S7Server) as a child process on
// 127.0.0.1 and a free port. Byte i of DB n holds expectedByte(n, i) until written. A missing node
// or node-snap7 makes start() fail with the reason: the tests need the server and never skip.
class S7TestServer
{
public:
    ~S7TestServer() { shutDown(); }

    static quint8 expectedByte(int db, int index) { return quint8((index * 31 + db) & 0xFF); }

    // Starts the server with blocks like "1:14" (DB1 of 14 bytes); false with error() set on failure.
    bool start(const QStringList &blocks)
    {
        const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
        if (node.isEmpty())
            return failWith(QStringLiteral("node is not installed (scripts/setup.sh installs it)"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("NODE_PATH"),
                           QStringLiteral(TANDEMIX_SOURCE_DIR "/third_party/s7server/node_modules"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(node, QStringList{QStringLiteral(TANDEMIX_SOURCE_DIR "/tests/s7/s7testserver.js")} + blocks);
        if (!m_process.waitForStarted(10000))
            return failWith(QStringLiteral("node did not start: ") + m_process.errorString());
        const QString line = readLine();
        if (!line.startsWith(QLatin1String("READY ")))
            return failWith(QStringLiteral("S7 test server did not start (is node-snap7 installed by scripts/setup.sh?): ")
                            + line);
        m_port = quint16(line.mid(6).toUInt());
        return m_port != 0 || failWith(QStringLiteral("no port in ") + line);
    }

    quint16 port() const { return m_port; }
    QString error() const { return m_error; }

    // Sends one command ("stop", "start", "write 1 0 0102") and waits for its answer.
    bool command(const QString &line)
    {
        m_process.write(line.toUtf8() + '\n');
        const QString answer = readLine();
        return answer == QLatin1String("OK") || failWith(line + QStringLiteral(": ") + answer);
    }

    // The data-block reads served since the last call, as "<db>:<start>:<size>".
    QStringList lastReads()
    {
        m_process.write("reads\n");
        const QString answer = readLine();
        if (!answer.startsWith(QLatin1String("READS")))
            return {answer};
        return answer.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }

    void shutDown()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

private:
    QString readLine()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(15000))
                return QStringLiteral("(no answer, exit code %1)").arg(m_process.exitCode());
        }
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    bool failWith(const QString &reason)
    {
        m_error = reason;
        return false;
    }

    QProcess m_process;
    quint16 m_port = 0;
    QString m_error;
};
