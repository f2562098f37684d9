import QtQuick

// One accent colour family the user can choose; `key` is what the appearance setting stores.
QtObject {
    required property string key
    required property string displayName
    required property color accent
    required property color accentText
    required property color accentContainer
    required property color accentContainerText
}
