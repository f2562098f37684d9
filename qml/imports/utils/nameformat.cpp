/*
 * Turns a name into one line of display text in a single pass over its code points. A line break
 * becomes a space, an explicit direction control is dropped, and the rest is copied. Strong
 * right-to-left characters are noted on the way and decide at the end whether the result is
 * wrapped.
 */
#include "nameformat.h"

#include <utility>

namespace {

constexpr char16_t FirstStrongIsolate = 0x2068;
constexpr char16_t PopDirectionalIsolate = 0x2069;

bool isLineBreak(char32_t c)
{
    switch (c) {
    case 0x0A: // line feed
    case 0x0B: // line tabulation
    case 0x0C: // form feed
    case 0x0D: // carriage return
    case 0x85: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// The mark U+200F is not covered: it counts as a strong right-to-left character, so it stays in
// the name and brings on the isolate.
bool isExplicitDirectionControl(QChar::Direction direction)
{
    switch (direction) {
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

} // namespace

QString NameFormat::line(const QString &name)
{
    QString shown;
    shown.reserve(name.size() + 2);
    bool rightToLeft = false;
    char32_t previous = 0;
    for (qsizetype i = 0; i < name.size();) {
        const QChar unit = name.at(i);
        // A surrogate without its partner is copied as a single unit.
        const bool pair = unit.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(unit, name.at(i + 1)) : char32_t(unit.unicode());
        const QStringView piece = QStringView(name).mid(i, pair ? 2 : 1);
        i += piece.size();
        // The predecessor is recorded even when it is not shown, so "a\r\nb" gives one space and
        // "a\n\nb" gives two.
        const char32_t before = std::exchange(previous, c);

        if (isLineBreak(c)) {
            // A CR LF pair is one break.
            if (c != 0x0A || before != 0x0D)
                shown += QLatin1Char(' ');
            continue;
        }
        const QChar::Direction direction = QChar::direction(c);
        if (isExplicitDirectionControl(direction))
            continue;
        rightToLeft = rightToLeft || direction == QChar::DirR || direction == QChar::DirAL;
        shown += piece;
    }
    if (!rightToLeft)
        return shown;
    // The loop has removed isolate controls from the name, so none of them can close this pair
    // early.
    return QChar(FirstStrongIsolate) + shown + QChar(PopDirectionalIsolate);
}
