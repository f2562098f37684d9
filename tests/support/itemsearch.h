// Finds items in a window's visual tree. Delegates, repeated items and the tabs of a tab bar have no
// QObject parent, so QObject::findChild does not reach them; these helpers walk the child items.
#pragma once

#include <QQuickItem>
#include <QString>

#include <functional>

namespace ItemSearch {

// The first item of the tree below and including root for which test holds, depth first.
inline QQuickItem *firstWhere(QQuickItem *root, const std::function<bool(QQuickItem *)> &test)
{
    if (!root)
        return nullptr;
    if (test(root))
        return root;
    for (QQuickItem *child : root->childItems()) {
        if (QQuickItem *found = firstWhere(child, test))
            return found;
    }
    return nullptr;
}

// The first item of that object name in the tree below and including root.
inline QQuickItem *named(QQuickItem *root, const QString &name)
{
    return firstWhere(root, [&name](QQuickItem *item) { return item->objectName() == name; });
}

} // namespace ItemSearch
