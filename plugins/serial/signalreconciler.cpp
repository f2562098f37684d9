/*
 * Walks the device's column names in order and gives each column one signal: the configured signal
 * whose normalised name matches, or else a default one. The loop also sorts the columns that need
 * explaining into lists, which become notes once it has ended, since their texts need the full
 * counts. Configured signals that no column matched are collected after the loop. The check for a
 * merely numbered list builds its expected signals with the same helper as the merge, so the two
 * agree on what a default signal is.
 */
#include "signalreconciler.h"

#include "columnnames.h"

#include "plugins/common/signalnames.h"

#include <QHash>

namespace {

constexpr int ListedNames = 5;

// Both the merge and isNumberedSignalList depend on these exact defaults: change one here and
// lists made earlier with the old defaults no longer count as numbered only.
ComSignalConfig newSignal(const QString &name)
{
    ComSignalConfig config;
    config.dataSignal = DataSignalBuilder()
                            .setName(name)
                            .setDataType(DataType::Float64)
                            .setDescription(QString())
                            .setUnit(QString())
                            .setMinValue(0.0)
                            .setMaxValue(100.0)
                            .build();
    return config;
}

// The first five names, and " ...and N more." after the message's full stop when there are more.
QString listWithMore(const QString &message, const QStringList &names)
{
    // The count is that of all names, although at most five are listed. With 7 names the text
    // counts 7, quotes five and ends with " ...and 2 more."
    QString text = message.arg(names.size()).arg(quotedNameList(names.mid(0, ListedNames)));
    if (names.size() > ListedNames)
        text += QStringLiteral(" ...and %1 more.").arg(names.size() - ListedNames);
    return text;
}

} // namespace

ReconcileResult reconcileSignals(const QStringList &columnNames, const QList<ComSignalConfig> &configured)
{
    QHash<QString, ComSignalConfig> configuredByName;
    QHash<QString, bool> matched;
    for (const ComSignalConfig &signal : configured) {
        const QString key = normalisedColumnName(signal.dataSignal.name());
        // Two configured signals whose names normalise alike share one key, and the later one
        // replaces the earlier.
        configuredByName.insert(key, signal);
        matched.insert(key, false);
    }

    QHash<QString, int> occurrences;
    QStringList unnamedColumns;
    QStringList repeatedNames;
    QStringList undescribedColumns;
    QStringList missingSignals;
    ReconcileResult result;
    result.comSignals.reserve(columnNames.size());

    for (int i = 0; i < columnNames.size(); ++i) {
        QString name = columnNames.at(i).trimmed();
        if (name.isEmpty()) {
            name = numberedColumnName(i);
            unnamedColumns.append(name);
        }
        // An absent key starts at 0, so the first column of a name gets n = 1 and keeps its name.
        // Counting uses the normalised name: "Temp" followed by "temp" gives n = 2, and the second
        // column becomes "temp (2)".
        const int n = ++occurrences[normalisedColumnName(name)];
        if (n > 1) {
            repeatedNames.append(name);
            name = QStringLiteral("%1 (%2)").arg(name).arg(n);
        }
        // The key is taken again because the name may just have been numbered. A configured "temp
        // (2)" therefore matches the second "temp" column instead of being reported as missing.
        const QString key = normalisedColumnName(name);
        const auto configuredIt = configuredByName.constFind(key);
        if (configuredIt != configuredByName.constEnd()) {
            matched[key] = true;
            result.comSignals.append(*configuredIt);
            continue;
        }
        // Unnamed and repeated columns are left out because they get notes of their own further
        // down. With no configured list there is nothing a column could be missing from.
        if (!configured.isEmpty() && n == 1 && !unnamedColumns.contains(name))
            undescribedColumns.append(name);
        result.comSignals.append(newSignal(name));
    }

    using Severity = Enums::NotificationSeverity;
    if (configured.isEmpty()) {
        result.notes.append({QStringLiteral("%1 signal(s) discovered from the device: %2. Units and ranges default "
                                            "to 0-100 until you set them, or load a signal file.")
                                 .arg(result.comSignals.size())
                                 .arg(quotedNameList(columnNames)),
                             Severity::Info});
    } else {
        for (const ComSignalConfig &signal : configured) {
            if (!matched.value(normalisedColumnName(signal.dataSignal.name())))
                missingSignals.append(signal.dataSignal.name());
        }
        if (!undescribedColumns.isEmpty()) {
            result.notes.append({listWithMore(QStringLiteral("the device sends %1 column(s) the signal file does not "
                                                             "describe (%2); they were added with default units and "
                                                             "range."),
                                              undescribedColumns),
                                 Severity::Warning});
        }
        if (!missingSignals.isEmpty()) {
            result.notes.append({listWithMore(QStringLiteral("%1 signal(s) in the file have no matching column on the "
                                                             "wire (%2) and will receive no data."),
                                              missingSignals),
                                 Severity::Warning});
        }
        // Order is compared only when no column was reported as undescribed and no signal as
        // missing; otherwise those notes already explain the difference.
        if (undescribedColumns.isEmpty() && missingSignals.isEmpty()) {
            // Starting with the size comparison keeps both at(i) calls in range, as the loop does
            // not run when the sizes differ.
            bool sameOrder = result.comSignals.size() == configured.size();
            for (qsizetype i = 0; sameOrder && i < configured.size(); ++i) {
                sameOrder = normalisedColumnName(result.comSignals.at(i).dataSignal.name())
                    == normalisedColumnName(configured.at(i).dataSignal.name());
            }
            if (!sameOrder) {
                result.notes.append({QStringLiteral("the signal file lists these columns in a different order; the "
                                                    "device's order is used."),
                                     Severity::Info});
            }
        }
    }
    if (!unnamedColumns.isEmpty()) {
        result.notes.append({QStringLiteral("%1 column(s) in the header have no name; listed as %2.")
                                 .arg(unnamedColumns.size())
                                 .arg(quotedNameList(unnamedColumns)),
                             Severity::Warning});
    }
    if (!repeatedNames.isEmpty()) {
        result.notes.append({QStringLiteral("the device sends more than one column named %1; the repeats are numbered "
                                            "so every column keeps its own signal.")
                                 .arg(quotedNameList(repeatedNames)),
                             Severity::Warning});
    }
    return result;
}

bool isNumberedSignalList(const QList<ComSignalConfig> &signalList)
{
    // Without this test the loop would have nothing to compare and an empty list would pass as
    // numbered.
    if (signalList.isEmpty())
        return false;
    for (qsizetype i = 0; i < signalList.size(); ++i) {
        // The whole signal is compared, not just its name, so an edited unit or range is enough to
        // make the list count as the user's own.
        if (signalList.at(i) != newSignal(numberedColumnName(i)))
            return false;
    }
    return true;
}
