#pragma once

// Signal-list files written for tests and benchmarks of the reading of such files.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace SignalFiles {

/// Writes a signal-list file of `entries` signals into dir, each with a description of
/// descriptionBytes bytes; every signal of a faulty file has a data type no plug-in knows. Ends the
/// process when the file cannot be written.
inline QString write(const QTemporaryDir &dir, int entries, int descriptionBytes, bool faulty)
{
    const QString path = dir.filePath(QStringLiteral("signals-%1-%2.json").arg(entries).arg(faulty));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    const QByteArray description(descriptionBytes, 'd');
    const QByteArray type = faulty ? "complex" : "float64";
    file.write("{\"dataSignals\": [\n");
    for (int i = 0; i < entries; ++i) {
        file.write("{\"name\": \"s" + QByteArray::number(i) + "\", \"dataType\": \"" + type
                   + "\", \"unit\": \"V\", \"minValue\": 0, \"maxValue\": 100, \"description\": \""
                   + description + "\"}" + (i + 1 < entries ? ",\n" : "\n"));
    }
    file.write("]}\n");
    return path;
}

} // namespace SignalFiles
