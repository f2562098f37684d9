#pragma once

#include <QColor>
#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickImageProvider>

class QQmlEngine;
class QJSEngine;

// Pictures drawn in one colour, as ColoredImage shows them: the URL of a picture recoloured by
// the image provider "tinted", which the singleton adds to its engine. A recoloured pixel keeps its
// own alpha and takes the colour mixed in by the colour's alpha, as a colour overlay effect draws
// it, without an offscreen layer per picture; equal pictures in equal colours are loaded once.
class TintedImages : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr const char *ProviderId = "tinted";

    // The engine's instance; adds the provider to the engine unless it has one of that name.
    static TintedImages *create(QQmlEngine *engine, QJSEngine *);

    // The URL of the picture at source (a file or a resource) in colour; an empty URL for an empty
    // source.
    Q_INVOKABLE QUrl url(const QUrl &source, const QColor &color) const;

    // The picture at source recoloured as described above, scaled to requestedSize (a missing width
    // or height keeps the picture's aspect; both fit it inside, keeping its aspect); its size before
    // scaling in size. A null image when source cannot be read.
    static QImage tinted(const QUrl &source, const QColor &color, QSize *size, const QSize &requestedSize);

private:
    // Only through create(), so that the engine never makes one that has not added the provider.
    TintedImages() = default;
};

// Answers the URLs of TintedImages::url.
class TintedImageProvider : public QQuickImageProvider
{
public:
    TintedImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
