#pragma once

#include "core/applicationcontext.h"

#include <QObject>
#include <QStringList>

namespace Dashboard {

// The persisted palette of six colours from which the multi-signal graph colours its signals.
// One process-wide instance; read once at construction, written on every effective change.
// Colours are kept as #rrggbb (lower case), except factory colours, which stay as written.
// The process-wide instance is the palette the models read through ApplicationContext.
class DashboardSettings : public QObject, public ApplicationContext::GraphPalette
{
    Q_OBJECT
    // Always six colour texts.
    Q_PROPERTY(QStringList graphColors READ graphColors NOTIFY graphColorsChanged)

public:
    explicit DashboardSettings(QObject *parent = nullptr);

    // The process-wide instance, created on first use and handed to ApplicationContext.
    static DashboardSettings &instance();
    // The factory palette.
    static QStringList defaultGraphColors();

    QStringList graphColors() const override { return m_graphColors; }

    // Sets entry index (0..5) to the colour, or to its factory colour when hex is no colour.
    Q_INVOKABLE void setGraphColor(int index, const QString &hex);
    // Sets entry index (0..5) to its factory colour.
    Q_INVOKABLE void resetGraphColor(int index);
    // Restores the factory palette.
    Q_INVOKABLE void resetAllGraphColors();

    static constexpr int ColorCount = ApplicationContext::GraphColorCount;

signals:
    void graphColorsChanged();

private:
    void store();

    QStringList m_graphColors;
};

} // namespace Dashboard
