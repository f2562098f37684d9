/*
 * Recolours pictures on their way into QML. url() packs the colour and the source into one image
 * URL; the engine passes what follows the provider name to requestImage(), which unpacks it and
 * lets tinted() read, scale and recolour the picture. The id layout is shared by url() and
 * requestImage(), so the two must change together.
 */
#include "tintedimages.h"

#include <QImageReader>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlFile>

TintedImages *TintedImages::create(QQmlEngine *engine, QJSEngine *)
{
    // The engine owns its image providers, so the new one is never deleted here.
    if (!engine->imageProvider(QLatin1String(ProviderId)))
        engine->addImageProvider(QLatin1String(ProviderId), new TintedImageProvider);
    return new TintedImages;
}

QUrl TintedImages::url(const QUrl &source, const QColor &color) const
{
    if (source.isEmpty())
        return {};
    // The colour first, then the whole source URL percent-encoded, so that the id splits at its
    // first slash whatever the source holds.
    return QUrl(QStringLiteral("image://%1/%2/%3")
                        .arg(QLatin1String(ProviderId), color.name(QColor::HexArgb).mid(1),
                             QString::fromLatin1(QUrl::toPercentEncoding(source.toString()))));
}

QImage TintedImages::tinted(const QUrl &source, const QColor &color, QSize *size, const QSize &requestedSize)
{
    QImageReader reader(QQmlFile::urlToLocalFileOrQrc(source));
    const QSize original = reader.size();
    if (size)
        *size = original;
    QSize scaled = original;
    // The size is invalid when the reader cannot tell it before decoding; the picture is then read
    // unscaled.
    if (original.isValid() && (requestedSize.width() > 0 || requestedSize.height() > 0)) {
        // For a 200x100 picture, a request of 0x50 gives 100x50, and one of 50x50 gives 50x25.
        if (requestedSize.width() <= 0)
            scaled = QSize(qRound(original.width() * qreal(requestedSize.height()) / original.height()),
                           requestedSize.height());
        else if (requestedSize.height() <= 0)
            scaled = QSize(requestedSize.width(),
                           qRound(original.height() * qreal(requestedSize.width()) / original.width()));
        else
            scaled = original.scaled(requestedSize, Qt::KeepAspectRatio);
        // A very flat picture can round to nothing: 1000x1 at width 100 gives height 0, which is
        // raised to 1. Set before read(), so that the decoder itself delivers the scaled picture.
        reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // The loop below reads each pixel as one 32-bit QRgb with premultiplied channels, which only
    // holds after this conversion.
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int mix = color.alpha();
    const int red = color.red();
    const int green = color.green();
    const int blue = color.blue();
    for (int y = 0; y < image.height(); ++y) {
        auto *pixel = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(pixel[x]);
            // A fully transparent pixel has no colour to recover, and the division by alpha below
            // would fail.
            if (alpha == 0)
                continue;
            // The pixel's own colour (its premultiplied channels over its alpha) mixed with the
            // colour by the colour's alpha, then premultiplied by the pixel's alpha again.
            const auto channel = [&](int premultiplied, int target) {
                // With alpha 128, a premultiplied 64 gives own = 127. Towards target 255, a mix of
                // 255 yields 255 and is stored as 128; a mix of 128 yields 191 and is stored as
                // 95.
                const int own = premultiplied * 255 / alpha;
                return (own * 255 + (target - own) * mix) / 255 * alpha / 255;
            };
            pixel[x] = qRgba(channel(qRed(pixel[x]), red), channel(qGreen(pixel[x]), green),
                             channel(qBlue(pixel[x]), blue), alpha);
        }
    }
    return image;
}

TintedImageProvider::TintedImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage TintedImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    const QColor color = QColor::fromString(QLatin1Char('#') + id.left(slash));
    const QUrl source(QUrl::fromPercentEncoding(id.mid(slash + 1).toLatin1()));
    // An unreadable colour falls back to opaque white, so the picture still appears.
    return TintedImages::tinted(source, color.isValid() ? color : QColor(Qt::white), size, requestedSize);
}
