/*
 * Parses version text with one regular expression and orders the results. Parsing guarantees what
 * the comparison relies on: numbers carry no leading zeros and pre-release identifiers are not
 * empty. Values filled in by hand must keep to the same rules.
 */
#include "services/semver.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &versionPattern()
{
    // Groups 1 to 3 are the numbers, 4 the pre-release and 5 the build metadata. "01.2.3" and
    // "1.0.0-01" do not match because of the leading zero, while "1.0.0-0a" does, as its
    // identifier is not a number.
    static const QRegularExpression pattern(QStringLiteral(
            R"(^v?(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*))"
            R"((?:-((?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*)(?:\.(?:0|[1-9]\d*|\d*[a-zA-Z-][0-9a-zA-Z-]*))*))?)"
            R"((?:\+([0-9a-zA-Z-]+(?:\.[0-9a-zA-Z-]+)*))?$)"));
    return pattern;
}

bool isNumericIdentifier(const QString &identifier)
{
    if (identifier.isEmpty())
        return false;
    for (QChar c : identifier) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

template<typename T>
int sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareIdentifiers(const QString &a, const QString &b)
{
    const bool aNumeric = isNumericIdentifier(a);
    const bool bNumeric = isNumericIdentifier(b);
    if (aNumeric && bNumeric) {
        // Without leading zeros the longer number is the greater, so "9" sorts before "11". No
        // conversion is needed, and numbers of any length compare without overflow.
        if (a.size() != b.size())
            return sign(a.size(), b.size());
        return sign(QString::compare(a, b, Qt::CaseSensitive), 0);
    }
    // A numeric identifier sorts below one with letters or hyphens.
    if (aNumeric != bNumeric)
        return aNumeric ? -1 : 1;
    return sign(QString::compare(a, b, Qt::CaseSensitive), 0);
}

} // namespace

SemVer SemVer::parse(const QString &text)
{
    const QRegularExpressionMatch match = versionPattern().match(text.trimmed());
    if (!match.hasMatch())
        return {};
    SemVer version;
    bool okMajor = false;
    bool okMinor = false;
    bool okPatch = false;
    version.major = match.captured(1).toULongLong(&okMajor, 10);
    version.minor = match.captured(2).toULongLong(&okMinor, 10);
    version.patch = match.captured(3).toULongLong(&okPatch, 10);
    // The pattern sets no limit on digits, so a number beyond 64 bits fails here and makes the
    // whole version invalid.
    if (!okMajor || !okMinor || !okPatch)
        return {};
    const QString prerelease = match.captured(4);
    if (!prerelease.isEmpty())
        version.prerelease = prerelease.split(QLatin1Char('.'));
    version.valid = true;
    return version;
}

int SemVer::compare(const SemVer &a, const SemVer &b)
{
    // Two invalid versions compare as equal.
    if (!a.valid || !b.valid)
        return sign(int(a.valid), int(b.valid));
    if (a.major != b.major)
        return sign(a.major, b.major);
    if (a.minor != b.minor)
        return sign(a.minor, b.minor);
    if (a.patch != b.patch)
        return sign(a.patch, b.patch);
    // A release sorts above its own pre-releases: for 1.0.0 against 1.0.0-rc.1 this is sign(1, 0),
    // which is 1.
    if (a.prerelease.isEmpty() || b.prerelease.isEmpty())
        return sign(int(a.prerelease.isEmpty()), int(b.prerelease.isEmpty()));
    const qsizetype common = std::min(a.prerelease.size(), b.prerelease.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (const int result = compareIdentifiers(a.prerelease.at(i), b.prerelease.at(i)); result != 0)
            return result;
    }
    // With all shared identifiers equal the longer list wins, so 1.0.0-alpha sorts below
    // 1.0.0-alpha.1.
    return sign(a.prerelease.size(), b.prerelease.size());
}
