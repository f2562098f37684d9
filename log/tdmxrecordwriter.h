#pragma once

#include <QByteArrayView>
#include <QString>

class QIODevice;

namespace Log {

/// Appends the framed parts of a recording file to a device and keeps the offset of the next record.
/// A write that comes out short is undone by cutting the file back to the last whole record, so that
/// later records, index offsets and the footer still match the file. Where that is impossible (the
/// device cannot be truncated, or truncating fails) the writer is broken and refuses further writes.
class TdmxRecordWriter
{
public:
    /// Writes to `device`, which must be open for writing at position 0; the device is not owned.
    explicit TdmxRecordWriter(QIODevice *device = nullptr);

    /// Starts over on `device` (open for writing, at position 0).
    void setDevice(QIODevice *device);
    /// Lets go of the device; bytesWritten() keeps its value.
    void detach() { m_device = nullptr; }
    QIODevice *device() const { return m_device; }

    /// Offset of the next record: the bytes of every part that was written whole.
    qint64 bytesWritten() const { return m_bytesWritten; }
    /// True after a short write that could not be undone; nothing more can be appended safely.
    bool isBroken() const { return m_broken; }
    /// The device's error text of the last failed write.
    QString errorString() const { return m_errorString; }

    /// Writes the file header at the start of the device.
    [[nodiscard]] bool writeHeader(QByteArrayView header);
    /// Writes one record (record header, then payload).
    [[nodiscard]] bool writeRecord(quint16 type, quint16 flags, QByteArrayView payload);
    /// Writes the trailer after the footer record at `footerOffset`, in one write.
    [[nodiscard]] bool writeTrailer(qint64 footerOffset);

private:
    bool writeParts(QByteArrayView first, QByteArrayView second);
    bool writeAll(QByteArrayView bytes);
    bool undoPartialWrite();

    QIODevice *m_device = nullptr;
    qint64 m_bytesWritten = 0;
    bool m_broken = false;
    QString m_errorString;
};

} // namespace Log
