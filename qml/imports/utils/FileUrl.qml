pragma Singleton
import QtQuick

QtObject {
    id: root

    // The local path of a file URL from a file or folder dialog (a url value or a text).
    function toLocalPath(url) {
        let path = String(url).replace(/^(file:\/{2,3})/, "")
        path = decodeURIComponent(path)
        if (Qt.platform.os !== "windows" && !path.startsWith("/"))
            path = "/" + path
        return path
    }
}
