/*
 * Packs a signal, its interface name and list row into MIME data and runs a drag with it, drawing
 * one coloured cursor image for each outcome. The drag object is remembered only while the drag
 * runs, which is what turns away a second start. A start that is refused announces an end too, so
 * a caller waiting for one is not left hanging.
 */
#include "app/signaldraginterface.h"

#include <QDataStream>
#include <QDrag>
#include <QIODevice>
#include <QMimeData>
#include <QPainter>

SignalDragInterface::SignalDragInterface(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<QMimeData *>("QMimeData*");
}

void SignalDragInterface::startDrag(int listRowIndex, const QString &interfaceName, const DataSignal &signal,
                                    int width, int height)
{
    if (m_drag) {
        // Only one drag runs at a time; the running one keeps its state and reports its own end.
        emit dragFinished();
        return;
    }
    // A pixmap with a zero side is null and cannot be painted on, so 0 x 20 ends here before
    // anything is allocated.
    if (width < 1 || height < 1) {
        emit dragFinished();
        return;
    }

    auto *mimeData = new QMimeData;
    mimeData->setText(signal.name());
    mimeData->setData(QString::fromLatin1(MimeType), signalRecord(signal, interfaceName, listRowIndex));

    m_drag = new QDrag(this);
    connect(m_drag, &QObject::destroyed, this, &SignalDragInterface::onDragDestroyed);
    // The drag takes ownership of the MIME data.
    m_drag->setMimeData(mimeData);

    const QPixmap copyCursor = cursorImage(Qt::green, signal.name(), width, height);
    const QPixmap moveCursor = cursorImage(Qt::blue, signal.name(), width, height);
    const QPixmap refusedCursor = cursorImage(Qt::red, signal.name(), width, height);
    QPixmap transparent(1, 1);
    transparent.fill(Qt::transparent);
    m_drag->setPixmap(transparent);
    m_drag->setDragCursor(copyCursor, Qt::CopyAction);
    m_drag->setDragCursor(refusedCursor, Qt::IgnoreAction);
    m_drag->setDragCursor(moveCursor, Qt::MoveAction);

    // Blocks until the drop or cancel while events are still handled, so startDrag can be entered
    // again from here; m_drag must be set by now.
    m_drag->exec(Qt::CopyAction | Qt::MoveAction);

    // Only forgets the drag; Qt deletes the object itself.
    m_drag = nullptr;
    emit dragFinished();
}

QByteArray SignalDragInterface::signalRecord(const DataSignal &signal, const QString &interfaceName,
                                             int listRowIndex)
{
    QByteArray record;
    QDataStream stream(&record, QIODevice::WriteOnly);
    // A reader must extract in this same order, with the row as a 32-bit integer.
    stream << signal << interfaceName << qint32(listRowIndex);
    return record;
}

QPixmap SignalDragInterface::cursorImage(const QColor &color, const QString &text, int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    // 100 of 255 leaves the fill about 39% opaque.
    fill.setAlpha(100);
    painter.setBrush(fill);
    painter.setPen(QPen(color.darker(200), 1));
    painter.drawRoundedRect(QRectF(0, 0, width, height), 1, 1, Qt::AbsoluteSize);
    if (!text.isEmpty()) {
        painter.setPen(Qt::lightGray);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    }
    return pixmap;
}

void SignalDragInterface::onDragDestroyed()
{
    // A finished drag that Qt deletes late must not forget a newer drag in progress.
    if (m_drag.data() == sender())
        m_drag = nullptr;
    emit dragFinished();
}
