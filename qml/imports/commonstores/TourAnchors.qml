pragma Singleton
import QtQuick

// Controls register themselves under a key so that the onboarding tour can find the one to point
// at. Holds references only; an item unregisters itself before it goes.
QtObject {
    id: root

    property var _items: ({})

    function register(key, item) {
        if (!item)
            return
        const list = _items[key] ? _items[key].slice() : []
        if (list.indexOf(item) < 0)
            list.push(item)
        const items = Object.assign({}, _items)
        items[key] = list
        _items = items
    }

    function unregister(key, item) {
        if (!_items[key])
            return
        const list = _items[key].filter(entry => entry !== item)
        const items = Object.assign({}, _items)
        if (list.length === 0)
            delete items[key]
        else
            items[key] = list
        _items = items
    }

    function find(key) {
        const list = _items[key] || []
        for (const item of list) {
            if (item && item.visible && item.width > 0 && item.height > 0)
                return item
        }
        return null
    }
}
