#pragma once

#include <QString>
#include <QStringList>

// A version in Semantic Versioning 2.0.0 notation. Text that does not follow the notation parses to
// the invalid value, which sorts below every valid version.
struct SemVer
{
    bool valid = false;
    quint64 major = 0;
    quint64 minor = 0;
    quint64 patch = 0;
    QStringList prerelease;

    /// Parses trimmed text with an optional leading "v"; build metadata is accepted and dropped.
    static SemVer parse(const QString &text);
    /// -1, 0 or 1 by Semantic Versioning precedence.
    static int compare(const SemVer &a, const SemVer &b);
};
