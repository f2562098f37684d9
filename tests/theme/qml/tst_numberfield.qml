import QtQuick
import QtTest
import imports.controls 1.0 as TmControls

TestCase {
    id: testCase
    name: "NumberField"
    when: windowShown
    visible: true
    width: 400
    height: 200

    Component {
        id: fieldComponent
        TmControls.TmNumberField {
            property var reported: []
            onNumberEdited: number => reported.push(number)
        }
    }

    Component {
        id: otherFocus
        Item { focus: true }
    }

    function typeText(text) {
        for (const ch of text)
            keyClick(ch)
    }

    function test_parse_data() {
        return [
            { tag: "integer", text: "42", value: 42 },
            { tag: "decimal point", text: "1.5", value: 1.5 },
            { tag: "decimal comma", text: "1,5", value: 1.5 },
            { tag: "trailing point", text: "1.", value: 1 },
            { tag: "leading point", text: ".5", value: 0.5 },
            { tag: "exponent", text: "1e3", value: 1000 },
            { tag: "negative exponent", text: "2.5E-2", value: 0.025 },
            { tag: "negative", text: "-3", value: -3 },
            { tag: "leading zeros", text: "007", value: 7 },
            { tag: "blanks around", text: "  12 ", value: 12 },
            { tag: "overflow", text: "1e400", value: Infinity },
            { tag: "empty", text: "", value: NaN },
            { tag: "lone minus", text: "-", value: NaN },
            { tag: "lone point", text: ".", value: NaN },
            { tag: "exponent without mantissa", text: "e5", value: NaN },
            { tag: "exponent without digits", text: "1e", value: NaN },
            { tag: "two separators", text: "1,5,3", value: NaN },
            { tag: "plus sign", text: "+1", value: NaN },
            { tag: "letters", text: "12a", value: NaN },
        ]
    }

    function test_parse(data) {
        const field = createTemporaryObject(fieldComponent, testCase)
        const v = field.parse(data.text)
        if (isNaN(data.value))
            verify(isNaN(v), "parse gave " + v)
        else
            compare(v, data.value)
    }

    function test_format() {
        const field = createTemporaryObject(fieldComponent, testCase)
        compare(field.text, "0")
        compare(field.horizontalAlignment, Text.AlignRight)
        compare(field.format(12.5), "12.5")
        compare(field.format(1e21), "1e+21")
        compare(field.format(NaN), "")
        compare(field.format(-Infinity), "")
        field.number = Infinity
        compare(field.text, "")
        field.number = -7
        field.minimum = 0
        compare(field.text, "-7")
    }

    function test_typing_data() {
        return [
            { tag: "comma", keys: "1,5", minimum: -Infinity, maximum: Infinity, reported: [1, 1, 1.5], text: "1,5" },
            { tag: "exponent", keys: "1e3", minimum: -Infinity, maximum: Infinity, reported: [1, 1000], text: "1e3" },
            { tag: "negative exponent", keys: "2e-1", minimum: 0, maximum: Infinity, reported: [2, 0.2], text: "2e-1" },
            { tag: "lone minus", keys: "-", minimum: -Infinity, maximum: Infinity, reported: [], text: "-" },
            { tag: "minus refused at minimum 0", keys: "-5", minimum: 0, maximum: Infinity, reported: [5], text: "5" },
            { tag: "above maximum", keys: "150", minimum: -Infinity, maximum: 100, reported: [1, 15], text: "150" },
            { tag: "letter refused", keys: "1x2", minimum: -Infinity, maximum: Infinity, reported: [1, 12], text: "12" },
            { tag: "second separator refused", keys: "1.2.3", minimum: -Infinity, maximum: Infinity, reported: [1, 1, 1.2, 1.23], text: "1.23" },
        ]
    }

    function test_typing(data) {
        const field = createTemporaryObject(fieldComponent, testCase, { minimum: data.minimum, maximum: data.maximum })
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Backspace)
        compare(field.text, "")
        compare(field.reported.length, 0)
        typeText(data.keys)
        compare(field.text, data.text)
        compare(field.reported, data.reported)
    }

    function test_focusLossShowsNumber() {
        const field = createTemporaryObject(fieldComponent, testCase, { number: 3 })
        const other = createTemporaryObject(otherFocus, testCase)
        field.onNumberEdited.connect(n => field.number = n)
        field.forceActiveFocus()
        field.selectAll()
        typeText("12,5")
        compare(field.number, 12.5)
        keyClick(Qt.Key_Return)
        compare(field.text, "12,5")
        field.number = 99 // not shown while the user types
        compare(field.text, "12,5")
        other.forceActiveFocus()
        compare(field.text, "99")
    }

    function test_focusLossDropsUnreportedText() {
        const field = createTemporaryObject(fieldComponent, testCase, { number: 4, maximum: 100 })
        const other = createTemporaryObject(otherFocus, testCase)
        field.forceActiveFocus()
        field.selectAll()
        typeText("500")
        other.forceActiveFocus()
        compare(field.text, "4")
    }
}
