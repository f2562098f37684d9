#include "serialworker.h"

#include "signalreconciler.h"

#include "core/monotonicclock.h"

#include <QDateTime>
#include <QDebug>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A line whose other end hung up (a pseudo-terminal whose master closed, some USB adapters) reads
// end-of-file, which the port reports as a read error on every notification; the device is gone.
bool lineHungUp(QSerialPort *port)
{
    pollfd descriptor{int(port->handle()), POLLIN, 0};
    return port->handle() >= 0 && ::poll(&descriptor, 1, 0) > 0
        && (descriptor.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Where the port name leads in the file system, as the port resolves it: a bare name lives in /dev.
QString systemLocation(const QString &portName)
{
    if (portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./"))
        || portName.startsWith(QLatin1String("../")))
        return portName;
    return QStringLiteral("/dev/") + portName;
}

// A character device that the kernel files under a class other than "tty" (/dev/null is "mem", a
// sound card "sound"). Pseudo-terminals have no such entry and pass, as do devices on a system
// without /sys.
bool isOtherKindOfCharacterDevice(dev_t device)
{
    const QString entry = QStringLiteral("/sys/dev/char/%1:%2/subsystem").arg(major(device)).arg(minor(device));
    const QFileInfo subsystem(entry);
    return subsystem.isSymLink() && QFileInfo(subsystem.symLinkTarget()).fileName() != QLatin1String("tty");
}

// Why the port cannot be a serial device at all, in the user's words; empty when it may be one.
// Only looked at, never opened: opening a port may reset the board behind it.
QString unusablePortReason(const QString &portName)
{
    if (portName.trimmed().isEmpty())
        return QStringLiteral("Cannot open the port: no serial port is chosen");
    struct stat info{};
    if (::stat(QFile::encodeName(systemLocation(portName)).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return QStringLiteral("Cannot open port %1: it does not exist").arg(portName);
        return {};
    }
    if (!S_ISCHR(info.st_mode) || isOtherKindOfCharacterDevice(info.st_rdev))
        return QStringLiteral("Cannot open port %1: it is not a serial device").arg(portName);
    return {};
}

// Why opening failed, in the user's words. A refusal for want of permission on a port this process
// may read means another program holds it: its lock file, or its exclusive open.
QString openFailureReason(const QSerialPort &port, const QString &portName)
{
    switch (port.error()) {
    case QSerialPort::UnsupportedOperationError:
        // A character device that takes no terminal settings (a sound device, a sensor).
        return QStringLiteral("it is not a serial device");
    case QSerialPort::PermissionError:
        if (::access(QFile::encodeName(systemLocation(portName)).constData(), R_OK) == 0)
            return QStringLiteral("it is in use by another program");
        return port.errorString();
    default:
        return port.errorString();
    }
}

} // namespace

SerialWorker::SerialWorker(QObject *parent)
    : QObject(parent)
    , m_diagnosticLimiter(diagnosticWindowMs, [this](const QString &, const QString &lastMessage, quint64 count) {
        emit diagnosticOccurred(DiagnosticLimiter::summaryText(lastMessage, count),
                                Enums::NotificationSeverity::Warning);
    })
{
}

SerialWorker::~SerialWorker()
{
    if (m_running) {
        closePort();
        emit comStateChanged(Enums::ComState::DisConnected);
    }
}

void SerialWorker::initialize()
{
    if (m_port)
        return;
    m_port = new QSerialPort(this);
    connect(m_port, &QSerialPort::readyRead, this, &SerialWorker::onReadyRead, Qt::DirectConnection);
    connect(m_port, &QSerialPort::errorOccurred, this, &SerialWorker::onPortError, Qt::DirectConnection);
}

void SerialWorker::start(const SerialConfigData &config)
{
    closePort();
    initialize();
    if (!m_port) {
        qWarning() << "SerialWorker::start() - port could not be created";
        emit comStateChanged(Enums::ComState::ConnectError);
        emit errorOccurred(QStringLiteral("Internal error: serial port could not be created"));
        return;
    }
    QStringList configuredNames;
    for (const ComSignalConfig &signal : config.comSignals)
        configuredNames << signal.dataSignal.name();
    m_parser.configure(int(config.comSignals.size()), config.delimiterMode, config.customDelimiter, configuredNames,
                       isNumberedSignalList(config.comSignals) ? SerialLineParser::ConfiguredNames::Numbered
                                                               : SerialLineParser::ConfiguredNames::Named);

    m_port->setPortName(config.portName);
    m_port->setBaudRate(config.baudRate, QSerialPort::AllDirections);
    m_port->setDataBits(static_cast<QSerialPort::DataBits>(config.dataBits));
    m_port->setParity(static_cast<QSerialPort::Parity>(config.parity));
    m_port->setStopBits(static_cast<QSerialPort::StopBits>(config.stopBits));
    m_port->setFlowControl(static_cast<QSerialPort::FlowControl>(config.flowControl));

    emit comStateChanged(Enums::ComState::Connecting);
    if (const QString reason = unusablePortReason(config.portName); !reason.isEmpty()) {
        emit comStateChanged(Enums::ComState::ConnectError);
        emit errorOccurred(reason);
        return;
    }
    // What the port reports while it opens is said once, by the refusal below.
    m_opening = true;
    const bool opened = m_port->open(QIODevice::ReadOnly);
    m_opening = false;
    if (opened) {
        // What the device sent while the port was closed is old; what comes now is read, its first
        // line too (a board that resets on open prints its header then).
        m_port->clear(QSerialPort::Input);
        m_running = true;
        emit comStateChanged(Enums::ComState::WaitingForData);
        return;
    }
    emit comStateChanged(Enums::ComState::ConnectError);
    emit errorOccurred(
        QStringLiteral("Cannot open port %1: %2").arg(config.portName, openFailureReason(*m_port, config.portName)));
}

void SerialWorker::stop()
{
    if (!m_running)
        return;
    closePort();
    emit comStateChanged(Enums::ComState::DisConnected);
}

void SerialWorker::resetParser()
{
    m_parser.configure(0, DelimiterMode::Auto, QByteArray());
}

void SerialWorker::closePort()
{
    m_running = false;
    if (m_port && m_port->isOpen())
        m_port->close();
    resetParser();
    m_diagnosticLimiter.clear();
    m_headerNoticeShown = false;
    m_reportedHeaders.clear();
}

void SerialWorker::onReadyRead()
{
    if (!m_port)
        return;
    const SerialLineParser::ReadResult read = m_parser.feed(m_port->readAll());
    using Severity = Enums::NotificationSeverity;

    if (read.bufferOverflow) {
        const QString message = QStringLiteral("No line ending seen in %1 KB of data - discarding the buffer. Check "
                                               "the baud rate and that the device sends newline-terminated text.")
                                    .arg(SerialLineParser::maxBufferBytes / 1024);
        if (m_diagnosticLimiter.allow(QStringLiteral("buffer-overflow"), message))
            emit diagnosticOccurred(message, Severity::Warning);
    }
    if (!read.detectedDelimiter.isEmpty()) {
        emit diagnosticOccurred(QStringLiteral("Delimiter detected: %1. Every line is split the same way for the rest "
                                               "of this connection.")
                                    .arg(read.detectedDelimiter),
                                Severity::Info);
    }
    if (read.discovery != SerialLineParser::ColumnDiscovery::None)
        emit signalsDiscovered(read.columnNames, read.discovery == SerialLineParser::ColumnDiscovery::FromHeader);
    if (!read.conflictingHeader.isEmpty() && !m_reportedHeaders.contains(read.conflictingHeader)) {
        // Said once per header and connection: a device that repeats its header repeats nothing new.
        m_reportedHeaders.append(read.conflictingHeader);
        emit diagnosticOccurred(QStringLiteral("the device sent a different header mid-stream (now: %1). The columns "
                                               "keep the names of the signal list; to take the device's names, "
                                               "rename the signals to them (or load a signal file that names them) "
                                               "and connect again.")
                                    .arg(read.conflictingHeader.join(QStringLiteral(", "))),
                                Severity::Warning);
    }

    for (const SerialLineParser::LineResult &line : read.lines) {
        emit rawDataProcessed(RawFrame{line.line, QDateTime::currentMSecsSinceEpoch()});
        switch (line.kind) {
        case SerialLineParser::LineKind::Sample:
            emit dataProcessed(DataSample{MonotonicClock::instance().nowUs(), line.values});
            break;
        case SerialLineParser::LineKind::HeaderLine:
            if (!m_headerNoticeShown) {
                m_headerNoticeShown = true;
                const QString text = line.namedColumns ? QStringLiteral("Columns named by the header line: \"%1\"")
                                                       : QStringLiteral("Ignoring a header line: \"%1\"");
                emit diagnosticOccurred(text.arg(QString::fromUtf8(line.line)), Severity::Info);
            }
            break;
        case SerialLineParser::LineKind::Unconfirmed:
            reportFrameDrop(QStringLiteral("column-mismatch"),
                            QStringLiteral("line has %1 field(s), unlike the line after it - the columns are settled "
                                           "once two lines in a row agree")
                                .arg(line.fieldCount));
            break;
        case SerialLineParser::LineKind::ColumnMismatch:
            reportFrameDrop(QStringLiteral("column-mismatch"),
                            QStringLiteral("line has %1 field(s) but %2 column(s) are expected - check the delimiter "
                                           "and the signal list")
                                .arg(line.fieldCount)
                                .arg(m_parser.expectedColumns()));
            break;
        case SerialLineParser::LineKind::NonNumericField:
            reportFrameDrop(QStringLiteral("non-numeric-field"),
                            QStringLiteral("field %1 is not a number: \"%2\"")
                                .arg(line.badFieldIndex + 1)
                                .arg(QString::fromUtf8(line.badField)));
            break;
        case SerialLineParser::LineKind::Unreadable:
            reportFrameDrop(QStringLiteral("unreadable-line"),
                            QStringLiteral("unreadable line of %1 byte(s): it is not text - check the baud rate and "
                                           "the other port settings")
                                .arg(line.line.size()));
            break;
        }
    }
}

void SerialWorker::reportFrameDrop(const QString &key, const QString &reason)
{
    emit frameDropped(reason);
    if (m_diagnosticLimiter.allow(key, reason))
        emit diagnosticOccurred(reason, Enums::NotificationSeverity::Warning);
}

void SerialWorker::onPortError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || !m_port || m_opening)
        return;
    const bool failedRead = error == QSerialPort::ResourceError || error == QSerialPort::ReadError;
    if (failedRead && m_running && m_port->isOpen() && !lineHungUp(m_port)) {
        // A read that found nothing on a line that is still up: another program that has the device
        // open took the bytes first, or the wake-up had nothing behind it. Nothing is wrong, and the
        // port's text for it is a stale system error. Reading goes on: the port stopped watching
        // for data on a resource error, and a read turns that on again.
        m_port->clearError();
        onReadyRead();
        return;
    }
    const QString text = m_port->errorString();
    qWarning() << "SerialWorker::onPortError() -" << text;
    const bool deviceGone = error == QSerialPort::ResourceError || error == QSerialPort::DeviceNotFoundError
        || (error == QSerialPort::ReadError && m_port->isOpen() && lineHungUp(m_port));
    if (deviceGone) {
        // The system's text for a vanished device ("Inappropriate ioctl for device") says nothing to
        // the user; an open port that fails this way lost its device.
        const bool wasOpen = m_running;
        m_running = false;
        if (m_port->isOpen())
            m_port->close();
        resetParser();
        emit errorOccurred(wasOpen ? QStringLiteral("The serial device %1 was disconnected. When it is back, Connect "
                                                    "opens it again.")
                                         .arg(m_port->portName())
                                   : text);
        emit comStateChanged(Enums::ComState::ConnectionLost);
        return;
    }
    if (m_diagnosticLimiter.allow(QStringLiteral("port-error"), text))
        emit diagnosticOccurred(text, Enums::NotificationSeverity::Warning);
}
