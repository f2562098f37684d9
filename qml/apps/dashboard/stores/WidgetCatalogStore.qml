import QtQuick

// The fixed list of widget types a dashboard can hold, in library order.
QtObject {
    id: root

    readonly property ListModel catalogModel: ListModel {
        ListElement {
            name: "Gauge"
            icon: "gauge"
            description: "Displays a single value as a circular gauge"
            defaultColSpan: 2
            defaultRowSpan: 3
            widgetType: "gauge"
            thumbnailSource: "qrc:/tandemix/imports/imports/utils/assets/images/gauge-widget-preview.png"
        }
        ListElement {
            name: "Metric"
            icon: "metric"
            description: "Displays a single value as a horizontal bar"
            defaultColSpan: 2
            defaultRowSpan: 2
            widgetType: "metric"
            thumbnailSource: "qrc:/tandemix/imports/imports/utils/assets/images/metric-widget-preview.png"
        }
        ListElement {
            name: "Single Graph"
            icon: "singleGraph"
            description: "Single data series line or bar chart"
            defaultColSpan: 3
            defaultRowSpan: 3
            widgetType: "singleGraph"
            thumbnailSource: "qrc:/tandemix/imports/imports/utils/assets/images/singlegraph-widget-preview.png"
        }
        ListElement {
            name: "Multi Graph"
            icon: "multiGraph"
            description: "Up to three stacked charts on a shared time axis"
            defaultColSpan: 10
            defaultRowSpan: 6
            widgetType: "multiGraph"
            thumbnailSource: "qrc:/tandemix/imports/imports/utils/assets/images/multigraph-widget-preview.png"
        }
        ListElement {
            name: "Text Display"
            icon: "textDisplay"
            description: "Shows a numeric or text value"
            defaultColSpan: 2
            defaultRowSpan: 3
            widgetType: "textDisplay"
            thumbnailSource: "qrc:/tandemix/imports/imports/utils/assets/images/text-widget-preview.png"
        }
        ListElement {
            name: "Boolean"
            icon: "boolean"
            description: "Single true/false value as a colored indicator"
            defaultColSpan: 1
            defaultRowSpan: 1
            widgetType: "boolean"
            thumbnailSource: "qrc:/tandemix/imports/imports/utils/assets/images/card.png"
        }
        ListElement {
            name: "Boolean List"
            icon: "boolGrid"
            description: "Status list of multiple true/false signals"
            defaultColSpan: 3
            defaultRowSpan: 4
            widgetType: "boolGrid"
            thumbnailSource: "qrc:/tandemix/imports/imports/utils/assets/images/card.png"
        }
        ListElement {
            name: "Video Stream"
            icon: "video"
            description: "A video camera or server video stream widget"
            defaultColSpan: 12
            defaultRowSpan: 12
            widgetType: "video"
            thumbnailSource: "qrc:/tandemix/imports/imports/utils/assets/images/card.png"
        }
        ListElement {
            name: "Vertical Tape"
            icon: "vertTape"
            description: "A scrolling vertical scale that shows a single value, like an altimeter tape"
            defaultColSpan: 2
            defaultRowSpan: 12
            widgetType: "vertTape"
            thumbnailSource: "qrc:/tandemix/imports/imports/utils/assets/images/card.png"
        }
    }
}
