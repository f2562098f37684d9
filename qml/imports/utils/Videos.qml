pragma Singleton
import QtQuick

QtObject {
    property string splashVideo: "qrc:/tandemix/imports/imports/utils/assets/videos/splash-vid.mov"
}
