import QtQuick

// A text field for a real number. It shows `number` while it has no active focus and reports every
// complete in-range number the user types through numberEdited; it never writes `number` itself.
TmTextField {
    id: field

    property real number: 0
    property real minimum: -Infinity
    property real maximum: Infinity

    signal numberEdited(real number)

    horizontalAlignment: Text.AlignRight
    inputMethodHints: Qt.ImhFormattedNumbersOnly

    validator: RegularExpressionValidator {
        regularExpression: field.minimum >= 0 ? /^\d*([.,]\d*)?([eE][-+]?\d*)?$/
                                              : /^-?\d*([.,]\d*)?([eE][-+]?\d*)?$/
    }

    function parse(text) {
        const candidate = String(text).trim().replace(",", ".")
        if (!/^-?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(candidate))
            return NaN
        return Number(candidate)
    }

    function format(v) {
        return isFinite(v) ? String(v) : ""
    }

    onTextEdited: {
        const v = field.parse(field.text)
        if (isFinite(v) && v >= field.minimum && v <= field.maximum)
            field.numberEdited(v)
    }

    Binding {
        target: field
        property: "text"
        value: field.format(field.number)
        when: !field.activeFocus
        restoreMode: Binding.RestoreNone
    }
}
