#pragma once

// What the random user types: long text, text of many scripts and emoji, numbers that a field may not
// expect (negative, huge, tiny, not a number), text that looks like markup or code, and nothing.
// No text names a folder from the root or the home folder, so that a path field points nowhere outside
// the test's own folders.

#include <QString>
#include <QStringList>

#include <random>

namespace TextSamples {

inline const QStringList &numbers()
{
    static const QStringList samples = {
        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("-1"), QStringLiteral("42"),
        QStringLiteral("3.14"), QStringLiteral("-273.15"), QStringLiteral("1e308"), QStringLiteral("-1e-308"),
        QStringLiteral("1e309"), QStringLiteral("NaN"), QStringLiteral("inf"), QStringLiteral("-inf"),
        QStringLiteral("99999999999999999999999"), QStringLiteral("-2147483649"), QStringLiteral("4294967296"),
        QStringLiteral("0x1F"), QStringLiteral("1,5"), QStringLiteral("  7  "), QStringLiteral("007"),
        QStringLiteral("-0"), QStringLiteral("65535"), QStringLiteral("65536"), QStringLiteral("1.7976931348623157e308"),
    };
    return samples;
}

inline const QStringList &words()
{
    static const QStringList samples = {
        QStringLiteral("Ünïcödé"), QStringLiteral("日本語のテキスト"), QStringLiteral("עברית"), QStringLiteral("مرحبا بالعالم"),
        QStringLiteral("😀🚀🔥"), QStringLiteral("👩‍👩‍👧‍👦"), QStringLiteral("e\u0301\u0302\u0303"), QStringLiteral("zero\u200bwidth"),
        QStringLiteral("\ufeffbom"), QStringLiteral("Ω≈ç√∫"), QStringLiteral("<b>bold</b>"), QStringLiteral("<img src=x>"),
        QStringLiteral("%1 %2 %n"), QStringLiteral("a\"b'c"), QStringLiteral("' OR 1=1 --"), QStringLiteral("${x}"),
        QStringLiteral("null"), QStringLiteral("undefined"), QStringLiteral("a\\b"), QStringLiteral("tab\there"),
        QStringLiteral("Demo"), QStringLiteral("Default"), QStringLiteral("signal_1"), QStringLiteral("a.b.c"),
        QStringLiteral("x"), QStringLiteral("  "), QStringLiteral("#ff0000"), QStringLiteral("*"),
    };
    return samples;
}

/// A text of one of the kinds above; empty now and then.
inline QString pick(std::mt19937 &random)
{
    const auto any = [&random](const QStringList &list) {
        return list.at(std::uniform_int_distribution<int>(0, int(list.size()) - 1)(random));
    };
    switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0:
        return any(numbers());
    case 1:
    case 2:
        return any(words());
    case 3: {
        // A long text of mixed words.
        QString text;
        const int length = std::uniform_int_distribution<int>(200, 3000)(random);
        while (text.size() < length)
            text += any(words()) + QLatin1Char(' ') + any(numbers()) + QLatin1Char(' ');
        return text;
    }
    case 4:
        return any(words()) + any(numbers());
    default:
        return QString();
    }
}

} // namespace TextSamples
