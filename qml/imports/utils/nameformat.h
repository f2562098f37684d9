#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqml.h>

// Lays out a name that comes from outside (an interface, session, dashboard, signal or recording
// name) for a one-line place such as a tab or a list row. Line breaks become spaces, so a name
// keeps to its own line and never draws over the next row or tab. Embedding, override and
// isolate controls are dropped, so a name is shown in the order it is stored (a right-to-left
// override cannot show "evil.exe" as "exe.live"); a name holding right-to-left text is wrapped
// in a first-strong isolate, so it cannot reorder the text around it. Any other name comes back
// unchanged.
class NameFormat : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The name as one line of display text (see the class comment).
    Q_INVOKABLE static QString line(const QString &name);
};
