/*
 * Keeps a list of QML Text items that are created on first use, updated on later uses and hidden
 * rather than destroyed. show() gets its item from itemAt(), which builds one shared component
 * when first needed and creates an item from it for each index that has none.
 */
#include "textitempool.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtDebug>

TextItemPool::TextItemPool(QQuickItem *owner) : m_owner(owner) {}

QQuickItem *TextItemPool::show(int index, const QString &text, const QFont &font, const QColor &color)
{
    QQuickItem *item = itemAt(index);
    if (!item)
        return nullptr;
    // Writes only what differs: most labels keep their font and colour from frame to frame.
    if (item->property("text").toString() != text)
        item->setProperty("text", text);
    if (item->property("font").value<QFont>() != font)
        item->setProperty("font", font);
    if (item->property("color").value<QColor>() != color)
        item->setProperty("color", color);
    item->setVisible(true);
    return item;
}

void TextItemPool::hideFrom(int index)
{
    for (qsizetype i = index; i < m_items.size(); ++i) {
        if (m_items[i])
            m_items[i]->setVisible(false);
    }
}

QQuickItem *TextItemPool::itemAt(int index)
{
    // An entry whose item was destroyed elsewhere reads as null through its QPointer and is
    // created again below.
    if (index < m_items.size() && m_items[index])
        return m_items[index];
    QQmlEngine *engine = qmlEngine(m_owner);
    if (!engine)
        return nullptr;
    if (!m_component) {
        m_component = new QQmlComponent(engine, m_owner);
        // Plain text: axis titles may come from user input and must never be read as markup.
        m_component->setData("import QtQuick\nText { textFormat: Text.PlainText }\n", QUrl());
        if (m_component->isError()) {
            qWarning() << "GraphsView - cannot create axis labels:" << m_component->errorString();
            return nullptr;
        }
    }
    // A component that failed is kept, so the warning is not repeated on later calls.
    if (m_component->isError())
        return nullptr;
    auto *item = qobject_cast<QQuickItem *>(m_component->create(qmlContext(m_owner)));
    if (!item)
        return nullptr;
    // The QObject parent decides the item's lifetime, the parent item where it is drawn.
    item->setParent(m_owner);
    item->setParentItem(m_owner);
    // Index 3 in an empty list appends four null entries, of which the last is then set.
    while (m_items.size() <= index)
        m_items.append(nullptr);
    m_items[index] = item;
    return item;
}
