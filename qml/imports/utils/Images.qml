pragma Singleton
import QtQuick

QtObject {
    readonly property string _images: "qrc:/tandemix/imports/imports/utils/assets/images/"

    property string brandLogoSource: _images + "brand-logo.svg"
    property string cardSource: _images + "card.png"
    property string bg1: _images + "bg1.jpg"
    property string bg2: _images + "bg2.jpg"
    property string bg3: _images + "bg3.jpg"
    property string gaugeWidgetPreview: _images + "gauge-widget-preview.png"
    property string metricWidgetPreview: _images + "metric-widget-preview.png"
    property string multiGraphWidgetPreview: _images + "multigraph-widget-preview.png"
    property string singleGraphWidgetPreview: _images + "singlegraph-widget-preview.png"
    property string textWidgetPreview: _images + "text-widget-preview.png"
}
