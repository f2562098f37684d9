#include "video/mediabackendcheck.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
#include <QStringList>
#include <QtGlobal>

#include <gst/gst.h>

namespace MediaBackendCheck {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("VideoStreamController", text);
}

// What Qt 6.4's player makes by name: its decodebin (without it, making a player crashes), the
// uridecodebin that opens every address with typefind and multiqueue inside, the track selectors'
// input-selector, and the video path's queue, identity, videoconvert and fakesink. Without any of the
// others no stream shows a picture. A stream with sound also needs audioconvert, volume and
// autoaudiosink; without them such a stream fails as it opens and says so, and silent ones still play.
constexpr const char *RequiredElements[] = {
        "decodebin", "uridecodebin", "typefind", "multiqueue", "input-selector",
        "queue",     "identity",     "videoconvert", "fakesink",
};

} // namespace

QString findOut()
{
    // Another back-end chosen for Qt Multimedia answers for itself.
    const QByteArray backend = qgetenv("QT_MEDIA_BACKEND");
    if (!backend.isEmpty() && backend != "gstreamer")
        return {};
    GError *error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        const QString reason = error ? QString::fromUtf8(error->message) : QString();
        g_clear_error(&error);
        return tr("Video cannot play on this computer: GStreamer cannot start (%1).").arg(reason);
    }
    QStringList missing;
    for (const char *name : RequiredElements) {
        GstElementFactory *factory = gst_element_factory_find(name);
        if (factory)
            gst_object_unref(factory);
        else
            missing << QString::fromLatin1(name);
    }
    if (missing.isEmpty())
        return {};
    return tr("Video cannot play on this computer: these GStreamer elements are missing: %1.")
            .arg(missing.join(QStringLiteral(", ")));
}

QString unavailableReason()
{
    static const QString reason = [] {
        QString found = findOut();
        if (!found.isEmpty())
            qWarning().noquote() << "MediaBackendCheck -" << found;
        return found;
    }();
    return reason;
}

} // namespace MediaBackendCheck
