import QtQuick

// A small flex positioner: lays its visible children out along a row or a column, wraps them
// onto further lines and distributes the free space of each line; items sit at the end of their
// line's cross axis. Sizes are the children's own widths and heights.
Item {
    id: root

    enum FlexboxDirection { Row, Column, RowReverse, ColumnReverse }
    enum FlexboxWrap { NoWrap, Wrap, WrapReverse }
    enum FlexboxJustify { JustifyStart, JustifyCenter, JustifyEnd, JustifySpaceBetween, JustifySpaceAround, JustifySpaceEvenly }
    enum FlexboxAlignment { AlignStart, AlignCenter, AlignEnd }

    property int direction: FlexBox.Row
    property int wrap: FlexBox.Wrap
    property int justifyContent: FlexBox.JustifyStart
    property int alignItems: FlexBox.AlignEnd
    property real columnGap: 16
    property real rowGap: 16

    function _justify(free, count) {
        // Returns [offset before the first item, extra space between items].
        if (free <= 0 || count === 0)
            return [0, 0]
        switch (justifyContent) {
        case FlexBox.JustifyCenter: return [free / 2, 0]
        case FlexBox.JustifyEnd: return [free, 0]
        case FlexBox.JustifySpaceBetween: return count > 1 ? [0, free / (count - 1)] : [0, 0]
        case FlexBox.JustifySpaceAround: return [free / count / 2, free / count]
        case FlexBox.JustifySpaceEvenly: return [free / (count + 1), free / (count + 1)]
        }
        return [0, 0]
    }

    function relayout() {
        const horizontal = direction === FlexBox.Row || direction === FlexBox.RowReverse
        const reversed = direction === FlexBox.RowReverse || direction === FlexBox.ColumnReverse
        const mainSize = horizontal ? width : height
        const mainGap = horizontal ? columnGap : rowGap
        const crossGap = horizontal ? rowGap : columnGap
        const items = []
        for (let i = 0; i < children.length; ++i) {
            if (children[i].visible)
                items.push(children[i])
        }
        const mainOf = item => horizontal ? item.width : item.height
        const crossOf = item => horizontal ? item.height : item.width

        const lines = []
        let line = []
        let used = 0
        for (const item of items) {
            const size = mainOf(item)
            if (wrap !== FlexBox.NoWrap && line.length > 0 && used + mainGap + size > mainSize) {
                lines.push(line)
                line = []
                used = 0
            }
            used += (line.length > 0 ? mainGap : 0) + size
            line.push(item)
        }
        if (line.length > 0)
            lines.push(line)
        if (wrap === FlexBox.WrapReverse)
            lines.reverse()

        let crossPos = 0
        for (const current of lines) {
            const ordered = reversed ? current.slice().reverse() : current
            const total = ordered.reduce((sum, item) => sum + mainOf(item), 0) + mainGap * (ordered.length - 1)
            const lineCross = Math.max(...ordered.map(crossOf))
            const [start, between] = _justify(mainSize - total, ordered.length)
            let mainPos = reversed ? mainSize - start : start
            for (const item of ordered) {
                const size = mainOf(item)
                const crossOffset = alignItems === FlexBox.AlignStart ? 0
                                  : alignItems === FlexBox.AlignCenter ? (lineCross - crossOf(item)) / 2
                                  : lineCross - crossOf(item)
                const main = reversed ? mainPos - size : mainPos
                if (horizontal) {
                    item.x = main
                    item.y = crossPos + crossOffset
                } else {
                    item.y = main
                    item.x = crossPos + crossOffset
                }
                mainPos = reversed ? main - mainGap - between : main + size + mainGap + between
            }
            crossPos += lineCross + crossGap
        }
    }

    onWidthChanged: relayout()
    onHeightChanged: relayout()
    onDirectionChanged: relayout()
    onWrapChanged: relayout()
    onJustifyContentChanged: relayout()
    onAlignItemsChanged: relayout()
    onChildrenChanged: relayout()
    Component.onCompleted: relayout()
}
