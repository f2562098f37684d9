/*
 * Lets models read session names and graph colours through interfaces handed in later, with a
 * fallback answer while a pointer is null.
 */
#include "core/applicationcontext.h"

QStringList ApplicationContext::factoryGraphColors()
{
    // Must hold GraphColorCount entries, as a handed-in palette does.
    return {QStringLiteral("#2CDE85"), QStringLiteral("#DBEB00"), QStringLiteral("#FF6B6B"),
            QStringLiteral("#4ECDC4"), QStringLiteral("#45B7D1"), QStringLiteral("#96CEB4")};
}

ApplicationContext &ApplicationContext::instance()
{
    static ApplicationContext context;
    return context;
}

ApplicationContext::ApplicationContext(QObject *parent)
    : QObject(parent)
{
}

void ApplicationContext::setSessionCatalogue(const SessionCatalogue *catalogue)
{
    m_sessionCatalogue = catalogue;
}

void ApplicationContext::setGraphPalette(const GraphPalette *palette)
{
    // Taken before the pointer changes, since graphColors answers from the current palette.
    // Handing in one that equals the factory colours therefore emits nothing.
    const QStringList before = graphColors();
    m_graphPalette = palette;
    if (graphColors() != before)
        emit graphColorsChanged();
}

QStringList ApplicationContext::sessionInterfaceNames(int sessionId) const
{
    return sessionId > 0 && m_sessionCatalogue ? m_sessionCatalogue->sessionInterfaceNames(sessionId) : QStringList();
}

QStringList ApplicationContext::graphColors() const
{
    return m_graphPalette ? m_graphPalette->graphColors() : factoryGraphColors();
}
