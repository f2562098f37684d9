#pragma once

#include "serialconfigdata.h"
#include "seriallineparser.h"

#include "core/datasample.h"
#include "core/diagnosticlimiter.h"
#include "core/enums.h"
#include "core/rawframe.h"

#include <QObject>
#include <QSerialPort>

// Owns the serial port of one instance on the connection's worker thread. Opens it read-only with
// the instance's settings, feeds what arrives to its SerialLineParser and turns the results into
// samples, raw frames (one per non-empty line), states, dropped-frame reports, the announced columns
// and notices; repeated warnings are folded by a 2000 ms DiagnosticLimiter. At open, what the port
// buffered before is discarded; the first line after it is read (a board that resets on open prints
// its header then), and the parser keeps it from deciding the layout alone, since a port opened
// while the device is sending starts in the middle of a line. A port name that leads to nothing, to
// no character device or to a device the system files as something other than a terminal, is refused
// before opening (whatever another program holds), and a device that takes no terminal settings or
// that another program holds, when opened; each with one reason naming it. A header that differs
// from the named columns is reported once per connection, with what makes its names count. A device is lost when its
// line hangs up or goes away; a read that finds nothing on a line still up (another program reading
// the same device took the bytes) is no loss, and reading goes on. Never writes to the port
// and never reconnects by itself. Knows no instance name: the connection adds it.
class SerialWorker : public QObject
{
    Q_OBJECT

public:
    explicit SerialWorker(QObject *parent = nullptr);
    // Closes an open port (and reports DisConnected).
    ~SerialWorker() override;

    static constexpr int diagnosticWindowMs = 2000;

signals:
    // One line gave one number per column.
    void dataProcessed(const DataSample &sample);
    // Every non-empty line, trimmed, before it is interpreted.
    void rawDataProcessed(const RawFrame &frame);
    // Connecting, WaitingForData, ConnectError, ConnectionLost or DisConnected.
    void comStateChanged(Enums::ComState state);
    // Opening failed or the device went away.
    void errorOccurred(const QString &message);
    // Notices (Info) and limited warnings (Warning).
    void diagnosticOccurred(const QString &message, Enums::NotificationSeverity severity);
    // The column layout became known: from a header line, or generated names; again when a header
    // names columns that were only numbered.
    void signalsDiscovered(const QStringList &columnNames, bool fromHeader);
    // A line was thrown away.
    void frameDropped(const QString &reason);

public slots:
    // Creates the port once; start runs it too.
    void initialize();
    // (Re)opens the port with config; a port that is open is closed first without a state.
    void start(const SerialConfigData &config);
    // Closes the port and reports DisConnected; nothing when the port is not open.
    void stop();

private slots:
    void onReadyRead();
    void onPortError(QSerialPort::SerialPortError error);

private:
    void closePort();
    void reportFrameDrop(const QString &key, const QString &reason);
    void resetParser();

    QSerialPort *m_port = nullptr;
    SerialLineParser m_parser;
    bool m_running = false;
    bool m_opening = false;
    bool m_headerNoticeShown = false;
    // The different headers said so far on this connection.
    QList<QStringList> m_reportedHeaders;
    DiagnosticLimiter m_diagnosticLimiter;
};
