#include "app/dashboardsettings.h"

#include <QColor>
#include <QSettings>

namespace Dashboard {

namespace {

const QString GraphColorsSetting = QStringLiteral("Dashboard/graphColors");

// The #rrggbb form of a colour text; empty when the text is no colour.
QString normalisedColor(const QString &text)
{
    const QColor colour = QColor::fromString(text);
    return colour.isValid() ? colour.name(QColor::HexRgb) : QString();
}

} // namespace

DashboardSettings::DashboardSettings(QObject *parent)
    : QObject(parent)
    , m_graphColors(defaultGraphColors())
{
    const QStringList stored = QSettings().value(GraphColorsSetting).toStringList();
    if (stored.size() != ColorCount)
        return;
    for (int i = 0; i < ColorCount; ++i) {
        const QString colour = normalisedColor(stored.at(i));
        if (!colour.isEmpty())
            m_graphColors[i] = colour;
    }
}

DashboardSettings &DashboardSettings::instance()
{
    static DashboardSettings settings;
    return settings;
}

QStringList DashboardSettings::defaultGraphColors()
{
    return {QStringLiteral("#2CDE85"), QStringLiteral("#DBEB00"), QStringLiteral("#FF6B6B"),
            QStringLiteral("#4ECDC4"), QStringLiteral("#45B7D1"), QStringLiteral("#96CEB4")};
}

void DashboardSettings::setGraphColor(int index, const QString &hex)
{
    if (index < 0 || index >= ColorCount)
        return;
    QString colour = normalisedColor(hex);
    if (colour.isEmpty())
        colour = defaultGraphColors().at(index);
    if (colour == m_graphColors.at(index))
        return;
    m_graphColors[index] = colour;
    store();
}

void DashboardSettings::resetGraphColor(int index)
{
    if (index < 0 || index >= ColorCount)
        return;
    const QString colour = defaultGraphColors().at(index);
    if (colour == m_graphColors.at(index))
        return;
    m_graphColors[index] = colour;
    store();
}

void DashboardSettings::resetAllGraphColors()
{
    const QStringList factory = defaultGraphColors();
    if (m_graphColors == factory)
        return;
    m_graphColors = factory;
    store();
}

void DashboardSettings::store()
{
    QSettings().setValue(GraphColorsSetting, m_graphColors);
    emit graphColorsChanged();
}

} // namespace Dashboard
