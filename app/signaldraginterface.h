#pragma once

#include "core/datasignal.h"

#include <QByteArray>
#include <QDrag>
#include <QObject>
#include <QPixmap>
#include <QPointer>

class QColor;


// Starts a platform drag that carries one signal of one communication interface, with cursor
// images that show whether the drop would copy, move or be refused.
class SignalDragInterface : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *MimeType = "application/x-tandemix-signaldata";

    explicit SignalDragInterface(QObject *parent = nullptr);

    Q_INVOKABLE void startDrag(int listRowIndex, const QString &interfaceName, const DataSignal &signal, int width,
                               int height);

    bool isDragging() const { return m_drag != nullptr; }

    /// The record under the MIME type: the signal's fields, the interface name and the list row.
    static QByteArray signalRecord(const DataSignal &signal, const QString &interfaceName, int listRowIndex);
    static QPixmap cursorImage(const QColor &color, const QString &text, int width, int height);

signals:
    void dragFinished();

private slots:
    void onDragDestroyed();

private:
    QPointer<QDrag> m_drag;
};
