#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>

class QQmlComponent;
class QQuickItem;

// Plain-text Text items that a graph places beside its axes. Items are made on demand as children of
// the owner item and reused: a layout pass shows the first n items and hides the rest.
class TextItemPool
{
public:
    explicit TextItemPool(QQuickItem *owner);
    TextItemPool(const TextItemPool &) = delete;
    TextItemPool &operator=(const TextItemPool &) = delete;

    // The index-th item with this text, font and colour, visible; nullptr when the owner has no
    // QML engine (then no labels are shown).
    QQuickItem *show(int index, const QString &text, const QFont &font, const QColor &color);
    // Hides the items from index on.
    void hideFrom(int index);

private:
    QQuickItem *itemAt(int index);

    QQuickItem *m_owner;
    QPointer<QQmlComponent> m_component;
    QList<QPointer<QQuickItem>> m_items;
};
