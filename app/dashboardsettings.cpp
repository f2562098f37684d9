/*
 * Keeps the graph palette in memory and in QSettings together. The constructor starts from the
 * factory colours and lays the valid stored ones over them. The setters return early when nothing
 * would change and otherwise end in store(), which saves the whole list and then emits
 * graphColorsChanged; instance() forwards that signal to ApplicationContext.
 */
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
    // A list of another length is ignored as a whole. In one of the right length only a bad entry
    // falls back, so one unreadable text among six still leaves five stored colours.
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
    ApplicationContext &context = ApplicationContext::instance(); // made first, so it outlives the settings
    static DashboardSettings settings;
    // The initialiser of a local static runs once, so repeated calls of instance() do not connect
    // the signal again.
    static const bool handedIn = [&context] {
        context.setGraphPalette(&settings);
        QObject::connect(&settings, &DashboardSettings::graphColorsChanged, &context,
                         &ApplicationContext::graphColorsChanged);
        return true;
    }();
    Q_UNUSED(handedIn);
    return settings;
}

QStringList DashboardSettings::defaultGraphColors()
{
    return ApplicationContext::factoryGraphColors();
}

void DashboardSettings::setGraphColor(int index, const QString &hex)
{
    if (index < 0 || index >= ColorCount)
        return;
    QString colour = normalisedColor(hex);
    if (colour.isEmpty())
        colour = defaultGraphColors().at(index);
    // Compared after normalising: with "#ff0000" in place, "red" or "#F00" changes nothing and is
    // neither saved nor announced.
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
