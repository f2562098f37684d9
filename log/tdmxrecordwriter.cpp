/*
 * Frames the parts of a recording and keeps m_bytesWritten equal to the file's whole content.
 * Header, records and trailer go through writeParts(), which counts bytes only after both parts
 * and the flush succeed and otherwise has undoPartialWrite() restore the previous end.
 */
#include "log/tdmxrecordwriter.h"

#include "log/tdmxformat.h"

#include <QFileDevice>

namespace Log {

TdmxRecordWriter::TdmxRecordWriter(QIODevice *device)
    : m_device(device)
{
}

void TdmxRecordWriter::setDevice(QIODevice *device)
{
    m_device = device;
    m_bytesWritten = 0;
    m_broken = false;
    m_errorString.clear();
}

bool TdmxRecordWriter::writeHeader(QByteArrayView header)
{
    return writeParts(header, {});
}

bool TdmxRecordWriter::writeRecord(quint16 type, quint16 flags, QByteArrayView payload)
{
    const auto recordHeader = TdmxFormat::encodeRecordHeader(type, flags, payload);
    return writeParts(QByteArrayView(recordHeader.data(), recordHeader.size()), payload);
}

bool TdmxRecordWriter::writeTrailer(qint64 footerOffset)
{
    const auto trailer = TdmxFormat::encodeTrailer(footerOffset);
    return writeParts(QByteArrayView(trailer.data(), trailer.size()), {});
}

bool TdmxRecordWriter::writeParts(QByteArrayView first, QByteArrayView second)
{
    if (!m_device || m_broken) {
        m_errorString = QStringLiteral("the recording cannot be appended to after an earlier failure");
        return false;
    }
    auto file = qobject_cast<QFileDevice *>(m_device);
    bool whole = writeAll(first) && writeAll(second);
    if (whole && file)
        whole = file->flush();
    if (whole) {
        m_bytesWritten += first.size() + second.size();
        return true;
    }
    // Taken before the undo, whose resize and seek can replace the device's error text.
    m_errorString = m_device->errorString();
    if (!undoPartialWrite())
        m_broken = true;
    return false;
}

// A device may take part of a write; asking again for the rest either finishes it or makes the
// device say why it cannot.
bool TdmxRecordWriter::writeAll(QByteArrayView bytes)
{
    while (!bytes.isEmpty()) {
        const qint64 written = m_device->write(bytes.data(), bytes.size());
        // Zero counts as failure too; retrying it could loop forever.
        if (written <= 0)
            return false;
        bytes = bytes.sliced(written);
    }
    return true;
}

bool TdmxRecordWriter::undoPartialWrite()
{
    auto file = qobject_cast<QFileDevice *>(m_device);
    if (!file)
        return false;
    // With 1000 bytes counted and a payload cut off partway, the file shrinks to 1000 bytes and
    // the next write starts there. A position left elsewhere would shift all later offsets.
    return file->resize(m_bytesWritten) && file->seek(m_bytesWritten) && file->pos() == m_bytesWritten;
}

} // namespace Log
