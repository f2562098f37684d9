#pragma once

#include <QString>
#include <QVariantMap>

// The options of a text field that takes an IPv4 address: the pattern that the field editor checks a
// typed text against ("regex"), the words it shows when a text does not match ("formatHint") and the
// field's placeholder. With an emptyMeaning the field also takes no text at all, which then means what
// emptyMeaning says ("accept any sender").
inline QVariantMap ipv4FieldOptions(const QString &placeholder, const QString &example,
                                    const QString &emptyMeaning = QString())
{
    const QString octet = QStringLiteral("(?:25[0-5]|2[0-4][0-9]|1[0-9]{2}|[1-9]?[0-9])");
    QString pattern = QStringLiteral("^(?:%1\\.){3}%1$").arg(octet);
    QString hint = QStringLiteral("enter an IPv4 address: four numbers from 0 to 255 with points between, such as %1")
                       .arg(example);
    if (!emptyMeaning.isEmpty()) {
        pattern = QStringLiteral("^$|") + pattern;
        hint += QStringLiteral(", or nothing to ") + emptyMeaning;
    }
    return {{QStringLiteral("regex"), pattern},
            {QStringLiteral("formatHint"), hint},
            {QStringLiteral("placeholder"), placeholder}};
}
