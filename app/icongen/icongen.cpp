// Build-time tool: draws the program's window icon and writes it as an .ico file.
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// Exit code 2 means a wrong argument count, 1 an icon that could not be written, 0 success.
int main(int argc, char *argv[])
{
    // Must precede the application object, which picks its platform plugin when constructed;
    // offscreen needs no display on the build machine.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        qCritical("usage: tm_icongen <output.ico>");
        return 2;
    }

    const int size = 256;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without this the area outside the rounded square
    // would be garbage.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x12, 0x12, 0x12));
    painter.drawRoundedRect(QRectF(8, 8, size - 16, size - 16), 48, 48);

    // Two interleaved traces: the tandem of signals the program watches.
    QPainterPath first;
    QPainterPath second;
    first.moveTo(40, 150);
    second.moveTo(40, 110);
    // One full sine period across 176 pixels, the traces mirrored about y = 128: at x = 84 the
    // phase is about 1.57, giving y = 170 for the first and 86 for the second.
    for (int x = 40; x <= 216; x += 4) {
        const double phase = (x - 40) / 176.0 * 6.283;
        first.lineTo(x, 128 + 42 * std::sin(phase));
        second.lineTo(x, 128 - 42 * std::sin(phase));
    }
    // drawPath also fills open paths, so the dark brush must go first.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0x26, 0xc6, 0xda), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(first);
    painter.setPen(QPen(QColor(0xff, 0xb3, 0x00), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(second);
    painter.end();

    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "ico");
    if (!writer.write(image)) {
        qCritical("tm_icongen: cannot write %s: %s", argv[1], qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
