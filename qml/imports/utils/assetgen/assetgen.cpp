// Draws the raster pictures of the theme module (window glyphs, card, backgrounds, widget
// previews and the splash movie) at build time, so that no binary picture is kept in the sources.
//   tm_assetgen <output folder>
// writes icons/*.png, images/*.png, images/*.jpg and videos/splash-vid.mov below the folder.

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtEndian>
#include <QtMath>

#include <cstdio>

namespace {

const QColor glyphColor(0xe3, 0xe3, 0xe3);

QImage blank(int width, int height)
{
    // A new QImage has undefined pixels, so without the fill stray memory would show wherever
    // nothing is painted.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Names the path on stderr when writing fails and returns false, which lets main() chain the calls
// and stop at the first failure. A quality of -1 means the format's default.
bool save(const QImage &image, const QString &path, const char *format, int quality = -1)
{
    if (image.save(path, format, quality))
        return true;
    std::fprintf(stderr, "tm_assetgen: cannot write %s\n", qPrintable(path));
    return false;
}

// Draws a bar for kind 0, a square outline for kind 1 and a diagonal cross for any other value.
QImage windowGlyph(int kind)
{
    QImage image = blank(64, 64);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The square cap adds half the pen width at each end, so the 32-pixel bar becomes 37 long. The
    // outline's edges at 17.5 and 46.5 cover whole pixels, 15 to 20 and 44 to 49, and so stay
    // sharp.
    p.setPen(QPen(glyphColor, 5, Qt::SolidLine, Qt::SquareCap));
    if (kind == 0)
        p.drawLine(16, 40, 48, 40);
    else if (kind == 1)
        p.drawRect(QRectF(17.5, 17.5, 29, 29));
    else {
        p.drawLine(18, 18, 46, 46);
        p.drawLine(46, 18, 18, 46);
    }
    return image;
}

QImage card()
{
    QImage image = blank(555, 481);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The twelve faint rectangles overlap: the outermost pixels are covered only by i = 1, those
    // further in by up to twelve layers, so the grey gets denser inwards.
    for (int i = 12; i > 0; --i) { // soft grey rim
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(128, 128, 128, 6));
        p.drawRoundedRect(QRectF(i, i, 555 - 2 * i, 481 - 2 * i), 48, 48);
    }
    // The body is inset by 14 on each side (555 - 28 = 527, 481 - 28 = 453), which leaves the rim
    // visible. The pen is still off from the loop.
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawRoundedRect(QRectF(14, 14, 527, 453), 40, 40);
    return image;
}

// Paints a diagonal gradient with a white light over it. glow is given in fractions of the size:
// {0.3, 0.2} at 1920 x 1280 puts the centre at (576, 256), with a radius of 0.6 * 1920 = 1152
// pixels.
QImage background(int width, int height, QColor from, QColor to, QPointF glow)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient base(0, 0, width, height);
    base.setColorAt(0, from);
    base.setColorAt(1, to);
    p.fillRect(image.rect(), base);
    QRadialGradient light(QPointF(glow.x() * width, glow.y() * height), width * 0.6);
    light.setColorAt(0, QColor(255, 255, 255, 60));
    // Beyond the radius the gradient keeps its last colour, here fully transparent, so the light
    // has no visible edge.
    light.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(image.rect(), light);
    return image;
}

// Draws a dark rounded panel and on it, inset by 20 pixels, the sketch chosen by kind. Any kind
// without a case of its own gets the text sketch; main() passes 4 for it.
QImage preview(int width, int height, int kind)
{
    QImage image = blank(width, height);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor("#545454"), 2));
    p.setBrush(QColor("#333333"));
    p.drawRoundedRect(QRectF(1, 1, width - 2, height - 2), 12, 12);
    const QColor accent("#00BCD4");
    const QRectF inner(20, 20, width - 40, height - 40);
    switch (kind) {
    case 0: { // gauge
        p.setPen(QPen(QColor("#555555"), 14, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc(inner.center().x() - 90, inner.center().y() - 80, 180, 180);
        // Angles are in sixteenths of a degree, anticlockwise from three o'clock. The track runs
        // from -30 to 210 degrees, which leaves the gap at the bottom.
        p.drawArc(arc, -30 * 16, 240 * 16);
        p.setPen(QPen(accent, 14, Qt::SolidLine, Qt::RoundCap));
        // Runs from 90 to 210 degrees, the left half of the track.
        p.drawArc(arc, 90 * 16, 120 * 16);
        break;
    }
    case 1: { // metric card
        p.setPen(Qt::NoPen);
        // Each bar takes a tenth of the inner width less 2 pixels on either side: a 305-pixel
        // picture has 265 inside, so bars are 26.5 - 4 = 22.5 wide. The first six are lit.
        for (int i = 0; i < 10; ++i) {
            p.setBrush(i < 6 ? accent : QColor("#555555"));
            p.drawRect(QRectF(inner.left() + i * inner.width() / 10 + 2, inner.bottom() - 30, inner.width() / 10 - 4, 24));
        }
        p.setBrush(QColor("#e0e0e0"));
        p.drawRect(QRectF(inner.left(), inner.top() + 20, inner.width() * 0.6, 60));
        break;
    }
    case 2:
    case 3: { // graphs
        const int lines = kind == 2 ? 3 : 1;
        const QColor colors[] = {accent, QColor("#FF9800"), QColor("#9C27B0")};
        for (int l = 0; l < lines; ++l) {
            QPainterPath path;
            for (int x = 0; x <= int(inner.width()); x += 4) {
                // Each further curve is shifted by 40 along x and made flatter by l + 1: the
                // amplitudes are 0.3, 0.15 and 0.1 of the inner height.
                const qreal y = inner.center().y() + qSin((x + l * 40) / 24.0) * inner.height() * 0.3 / (l + 1);
                x == 0 ? path.moveTo(inner.left() + x, y) : path.lineTo(inner.left() + x, y);
            }
            p.setPen(QPen(colors[l], 3));
            // The panel's brush is still set and would otherwise fill the area under the curve.
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
        break;
    }
    default: { // text display
        p.setPen(Qt::NoPen);
        p.setBrush(QColor("#e0e0e0"));
        p.drawRect(QRectF(inner.left() + 30, inner.center().y() - 30, inner.width() - 60, 60));
        p.setBrush(QColor("#b3b3b3"));
        p.drawRect(QRectF(inner.left() + 60, inner.bottom() - 30, inner.width() - 120, 14));
        break;
    }
    }
    return image;
}

// QuickTime atoms are big-endian: a 32-bit size, a four-letter type and the payload.
QByteArray atom(const char *type, const QByteArray &payload)
{
    QByteArray out;
    out.resize(8);
    // The size includes the 8-byte header, so a 4-byte payload gives 12. Containers are made by
    // passing finished atoms as the payload.
    qToBigEndian<quint32>(quint32(payload.size() + 8), out.data());
    out.replace(4, 4, type, 4);
    return out + payload;
}

// These helpers fix the width of each field, and a reader finds fields by offset alone: using u16
// for u32 would shift everything after it. u32(600) gives the bytes 00 00 02 58.
QByteArray u32(quint32 v) { QByteArray b(4, 0); qToBigEndian(v, b.data()); return b; }
QByteArray u16(quint16 v) { QByteArray b(2, 0); qToBigEndian(v, b.data()); return b; }
QByteArray zeros(int n) { return QByteArray(n, 0); }

QByteArray unityMatrix()
{
    // The identity matrix, row by row. The first two columns are 16.16 fixed point, where 0x10000
    // is 1.0; the last is 2.30, where 0x40000000 is 1.0.
    return u32(0x10000) + u32(0) + u32(0) + u32(0) + u32(0x10000) + u32(0) + u32(0) + u32(0) + u32(0x40000000);
}

// A short Photo-JPEG movie: a trace that sweeps across a dark frame.
QByteArray splashMovie()
{
    const int width = 320, height = 180, frames = 48, fps = 24;
    QList<QByteArray> samples;
    for (int f = 0; f < frames; ++f) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor("#121212"));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor("#D41800"), 4));
        QPainterPath path;
        // Multiplying before dividing lets the trace grow evenly: the first frame ends at 320 / 48
        // = 6, the last exactly at 320.
        const int end = width * (f + 1) / frames;
        for (int x = 0; x <= end; x += 2) {
            const qreal y = height / 2 + qSin(x / 18.0) * 40;
            x == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
        }
        p.drawPath(path);
        p.end();
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 80);
        samples.append(jpeg);
    }

    const QByteArray ftyp = atom("ftyp", QByteArray("qt  ") + u32(0x20050300) + QByteArray("qt  "));
    QByteArray media;
    // The pictures lie back to back without separators; only the size table in stsz tells where
    // one ends.
    for (const QByteArray &s : samples)
        media += s;
    const QByteArray mdat = atom("mdat", media);
    // The offset of the first picture in the file: ftyp takes 8 + 12 = 20 bytes and the mdat
    // header 8, so 28. It holds only while mdat directly follows ftyp in the returned data.
    const quint32 firstSample = quint32(ftyp.size() + 8);
    // 600 * 48 / 24 = 1200 units, which is two seconds.
    const quint32 movieScale = 600, duration = movieScale * frames / fps;

    // Rate 0x10000 and volume 0x100 both mean 1.0 in fixed point. The closing 2 is the next free
    // track ID, as the only track has ID 1.
    const QByteArray mvhd = atom("mvhd", u32(0) + u32(0) + u32(0) + u32(movieScale) + u32(duration) + u32(0x10000)
                                             + u16(0x100) + zeros(10) + unityMatrix() + zeros(24) + u32(2));
    // Flags 3 mark the track as enabled and used in the movie. The duration is in movie units, and
    // width and height are 16.16 fixed point, hence the shifts.
    const QByteArray tkhd = atom("tkhd", u32(0x3) + u32(0) + u32(0) + u32(1) + zeros(4) + u32(duration) + zeros(8)
                                             + u16(0) + u16(0) + u16(0) + zeros(2) + unityMatrix()
                                             + u32(width << 16) + u32(height << 16));
    // The media has its own clock of 24 units per second, so each frame lasts one unit, as stts
    // states below.
    const QByteArray mdhd = atom("mdhd", u32(0) + u32(0) + u32(0) + u32(fps) + u32(frames) + u16(0) + u16(0));
    const QByteArray hdlr = atom("hdlr", u32(0) + QByteArray("mhlrvide") + zeros(12) + zeros(1));
    const QByteArray vmhd = atom("vmhd", u32(1) + u16(0x40) + zeros(6));
    const QByteArray dhlr = atom("hdlr", u32(0) + QByteArray("dhlralis") + zeros(12) + zeros(1));
    // Flag 1 in the alis entry means that the media data is in this same file, so no path follows.
    const QByteArray dinf = atom("dinf", atom("dref", u32(0) + u32(1) + atom("alis", u32(1))));
    QByteArray compressor(32, 0);
    // The name is a length byte followed by text in a fixed 32-byte field; the 10 must match the
    // text's length.
    compressor[0] = 10;
    compressor.replace(1, 10, "Photo-JPEG", 10);
    // The first u16(1) selects the first dref entry, 72 << 16 is 72 dpi in fixed point, and 0xffff
    // (-1) means that no colour table follows.
    const QByteArray entry = atom("jpeg", zeros(6) + u16(1) + u16(0) + u16(0) + u32(0) + u32(0) + u32(512)
                                              + u16(width) + u16(height) + u32(72 << 16) + u32(72 << 16) + u32(0)
                                              + u16(1) + compressor + u16(24) + u16(0xffff));
    const QByteArray stsd = atom("stsd", u32(0) + u32(1) + entry);
    const QByteArray stts = atom("stts", u32(0) + u32(1) + u32(frames) + u32(1));
    // From chunk 1 on, each chunk holds all 48 samples and uses sample description 1; stco
    // accordingly lists a single chunk.
    const QByteArray stsc = atom("stsc", u32(0) + u32(1) + u32(1) + u32(frames) + u32(1));
    QByteArray sizes;
    for (const QByteArray &s : samples)
        sizes += u32(quint32(s.size()));
    // The common size of 0 says that a table of single sizes follows. Its order must match mdat,
    // since a sample's position is the chunk offset plus the sizes before it.
    const QByteArray stsz = atom("stsz", u32(0) + u32(0) + u32(frames) + sizes);
    const QByteArray stco = atom("stco", u32(0) + u32(1) + u32(firstSample));
    const QByteArray stbl = atom("stbl", stsd + stts + stsc + stsz + stco);
    const QByteArray minf = atom("minf", vmhd + dhlr + dinf + stbl);
    const QByteArray trak = atom("trak", tkhd + atom("mdia", mdhd + hdlr + minf));
    return ftyp + mdat + atom("moov", mvhd + trak);
}

} // namespace

// Exits with 0 when everything was written, 1 when a file could not be written and 2 when the
// argument count is wrong.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tm_assetgen <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const char *sub : {"icons", "images", "videos"})
        out.mkpath(QString::fromLatin1(sub));

    bool ok = save(windowGlyph(0), out.filePath("icons/minimize_light.png"), "PNG")
        && save(windowGlyph(1), out.filePath("icons/maximize_light.png"), "PNG")
        && save(windowGlyph(2), out.filePath("icons/close_light.png"), "PNG")
        && save(card(), out.filePath("images/card.png"), "PNG")
        && save(background(1920, 1280, QColor("#1b1f2a"), QColor("#3a1410"), {0.3, 0.2}), out.filePath("images/bg1.jpg"), "JPEG", 85)
        && save(background(3840, 2160, QColor("#0f2027"), QColor("#203a43"), {0.7, 0.3}), out.filePath("images/bg2.jpg"), "JPEG", 85)
        && save(background(3840, 2160, QColor("#141414"), QColor("#2c2c54"), {0.5, 0.8}), out.filePath("images/bg3.jpg"), "JPEG", 85)
        && save(preview(300, 295, 0), out.filePath("images/gauge-widget-preview.png"), "PNG")
        && save(preview(305, 282, 1), out.filePath("images/metric-widget-preview.png"), "PNG")
        && save(preview(300, 199, 2), out.filePath("images/multigraph-widget-preview.png"), "PNG")
        && save(preview(300, 176, 3), out.filePath("images/singlegraph-widget-preview.png"), "PNG")
        && save(preview(293, 288, 4), out.filePath("images/text-widget-preview.png"), "PNG");
    if (!ok)
        return 1;

    QFile movie(out.filePath("videos/splash-vid.mov"));
    // The movie is drawn and encoded only once the file is open.
    if (!movie.open(QIODevice::WriteOnly) || movie.write(splashMovie()) < 0) {
        std::fprintf(stderr, "tm_assetgen: cannot write %s\n", qPrintable(movie.fileName()));
        return 1;
    }
    return 0;
}
