#pragma once

#include "core/databatch.h"
#include "core/datasignal.h"
#include "log/filesyncer.h"
#include "log/tdmxformat.h"
#include "log/tdmxrecordwriter.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QTimer;

namespace Log {

/// Writes the recording file of one interface during one recording run. Rows are buffered in their
/// on-disk layout and written as data blocks on size or at every 250 ms tick, so that a row waits at
/// most a tick and a little for the disk (what a kill can lose); time anchors, out-of-order reports and
/// a coarse index go with them, and shutdown() closes the file with footer and end marker. The file
/// is forced to disk every 30 s on a thread of its own, so accepting batches never waits for the disk.
/// Every failure is reported through errorOccurred, but logged only when the status turns to "Error"
/// (a full disk fails each tick); the next data block that is written whole turns it back to
/// "Logging". Lives on the log thread and is used only there.
class TdmxWriter : public QObject
{
    Q_OBJECT
    /// Batches are written only while enabled.
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    /// "Idle", "Logging", "Error" or "Flushing".
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)

public:
    enum Status { Idle = 0, Logging = 1, Error = 2, Flushing = 3 };
    Q_ENUM(Status)

    /// Milliseconds on a clock that only moves forward.
    using Clock = std::function<qint64()>;

    explicit TdmxWriter(QObject *parent = nullptr);
    /// Closes the file in order when it is still open.
    ~TdmxWriter() override;

    /// The clock the tick measures the age of the last block, anchor and sync with; the steady clock
    /// unless set. Set it before initialize().
    void setScheduleClock(Clock clock);

    /// Folder below which the run folders are made.
    void setLogRoot(const QString &logRoot);
    /// Run id (a UUID without braces), run start, the interface's name as the user gave it, host name.
    void setRunInfo(const QString &runId, const QDateTime &runStart, const QString &interfaceName, const QString &deviceId);
    /// The interface's signals, one column each, in this order.
    void setColumns(const QList<DataSignal> &columns);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    /// Text of the current status.
    QString status() const { return statusText(m_status); }
    Status statusCode() const { return m_status; }
    static QString statusText(int status);

    /// Path of the recording file once one was opened.
    QString filePath() const { return m_filePath; }
    /// Bytes of the file that were written whole; the offset of the next record.
    qint64 bytesWritten() const { return m_records.bytesWritten(); }

    /// Starts writing into `device` (open for writing, empty) instead of a new file in the run folder.
    /// The device is neither owned nor closed by the writer.
    void initializeOnDevice(QIODevice *device);

    /// Appends one row per sample; `signalNames` names the position of each value in a sample.
    /// Does nothing unless enabled and the file is open.
    void appendBatch(const DataBatch &batch, const QStringList &signalNames);

public slots:
    /// Opens a new file in the run folder and starts writing.
    void initialize();
    /// Writes the buffered rows as one data block.
    void flush();
    /// Closes the file in order: remaining rows, out-of-order report, footer, end marker, fsync.
    void shutdown();
    /// Starts forcing what was written so far to disk in the background, as the 30 s schedule does.
    void requestSync();

signals:
    void enabledChanged();
    void statusChanged();
    void errorOccurred(const QString &message);
    void fileCreated(const QString &sessionId, const QString &filePath);
    void currentFileSizeChanged(qint64 bytes);

private slots:
    void onTick();

private:
    bool isOpen() const { return m_device != nullptr; }
    bool openFile();
    bool begin();
    QByteArray schemaJson() const;
    bool writeRecord(quint16 type, QByteArrayView payload);
    void writeTimeAnchor();
    void writeOutOfOrderReport();
    void collectBackgroundSync();
    void syncNow();
    void closeDevice();
    void stopTimer();
    void rebuildMapping(const QStringList &signalNames);
    void writeRowValues(char *row, const QList<double> &values) const;
    void reportError(const QString &message);
    void setStatus(Status status);
    qint64 scheduleNowMs() const;

    // Run data.
    QString m_logRoot;
    QString m_runId;
    QDateTime m_runStart;
    QString m_interfaceName;
    QString m_deviceId;

    // File.
    QFile m_file;
    QIODevice *m_device = nullptr; // the file or the device given to initializeOnDevice; null when closed
    QString m_filePath;
    TdmxRecordWriter m_records;
    FileSyncer m_syncer;
    QStringList m_foldersToSync;

    Status m_status = Idle;
    bool m_enabled = false;

    // Columns and the mapping of the last list of signal names onto them.
    QList<DataSignal> m_columns;
    QHash<QString, int> m_columnByName;
    int m_columnCount = 0;
    QStringList m_mappedNames;
    QList<int> m_mapping;
    bool m_namesMatchColumns = false; // name i is column i for every column a name reaches

    // Row buffer: the block head (row and column count), then the rows as they go to disk.
    QByteArray m_block;
    quint32 m_bufferedRows = 0;
    qint64 m_bufferFirstTime = 0;
    qint64 m_bufferLastTime = 0;
    qint64 m_lastWrittenTime = 0;

    qint64 m_outOfOrderCount = 0;
    qint64 m_firstOutOfOrder = 0;
    qint64 m_lastOutOfOrder = 0;

    TdmxIndexBuilder m_index;
    qint64 m_totalRows = 0;
    qint64 m_fileFirstTime = 0;

    Clock m_scheduleClock;
    QPointer<QTimer> m_tickTimer;
    qint64 m_lastBlockMs = 0;
    qint64 m_lastAnchorMs = 0;
    qint64 m_lastSyncMs = 0;
};

} // namespace Log
