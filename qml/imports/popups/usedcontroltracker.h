#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickWindow>

class QQuickItem;

// Remembers where in its window the control lies that the user used last, so that what the window
// shows next (a toast) can keep clear of it: the item that held the pointer when a button or touch
// was released (the button, not the label inside it), or the item with the keyboard focus when a key
// was pressed (none when only the window's own content has it). Watches the window's input without
// taking any of it.
class UsedControlTracker : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The window whose input is watched; none watches nothing.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    // The control's box in the window's scene as it was when it was used; empty before any use and
    // after a key press that reached no control.
    Q_PROPERTY(QRectF usedRect READ usedRect NOTIFY usedRectChanged)

public:
    explicit UsedControlTracker(QObject *parent = nullptr);

    QQuickWindow *window() const;
    void setWindow(QQuickWindow *window);
    QRectF usedRect() const;

signals:
    void windowChanged();
    void usedRectChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isWindowContent(const QQuickItem *item) const;
    void remember(const QQuickItem *item);
    void rememberRect(const QRectF &rect);

    QPointer<QQuickWindow> m_window;
    QRectF m_usedRect;
};
