#pragma once

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <cstdio>
#include <memory>

/// Makes the scene of component, an Item, shows it in view at the item's size and waits until the
/// view is on screen. Null when the scene could not be made (its errors said on stderr) or the
/// view was not shown.
inline std::unique_ptr<QQuickItem> showScene(QQmlComponent &component, QQuickView &view)
{
    std::unique_ptr<QObject> object(component.create());
    if (!object) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(object.release()));
    root->setParentItem(view.contentItem());
    view.resize(int(root->width()), int(root->height()));
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return nullptr;
    return root;
}
