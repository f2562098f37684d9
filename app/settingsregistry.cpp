/*
 * Keeps the settings pages in display order and offers them to QML as a flat list model, next to a
 * small object that remembers which page is selected. Code that owns a page registers a
 * descriptor; registerPage() checks it, finds its row with insertPosition() and inserts it there,
 * so the list is sorted at all times and is never sorted afterwards. Lookups go by page id, which
 * is unique within the registry.
 */
#include "app/settingsregistry.h"

#include <QJSEngine>

SettingsRegistry::SettingsRegistry(QObject *parent)
    : QAbstractListModel(parent)
{
}

SettingsRegistry &SettingsRegistry::instance()
{
    static SettingsRegistry registry;
    return registry;
}

SettingsRegistry *SettingsRegistry::create(QQmlEngine *, QJSEngine *)
{
    SettingsRegistry *registry = &instance();
    // The registry is a static object, so the QML engine must not take ownership of it and delete
    // it.
    QJSEngine::setObjectOwnership(registry, QJSEngine::CppOwnership);
    return registry;
}

QStringList SettingsRegistry::sectionOrder()
{
    return {QStringLiteral("Core"), QStringLiteral("Modules"), QStringLiteral("Plugins"), QStringLiteral("Advanced"),
            QStringLiteral("Other")};
}

// The position in sectionOrder() serves as the sort rank: "Core" gives 0 and "Plugins" 2. An
// unknown name gets the rank of the last entry, 4, and so sorts together with "Other".
int SettingsRegistry::sectionIndex(const QString &section)
{
    const QStringList order = sectionOrder();
    const int index = int(order.indexOf(section));
    return index >= 0 ? index : int(order.size()) - 1;
}

void SettingsRegistry::registerPage(const SettingsPageDescriptor &descriptor)
{
    if (!descriptor.isValid()) {
        qWarning("SettingsRegistry: refusing to register invalid descriptor");
        return;
    }
    // Unique ids are what lets indexOfPage() stop at the first match; the page registered first
    // stays and the later one is dropped.
    if (indexOfPage(descriptor.id) >= 0) {
        qWarning("SettingsRegistry: page id '%s' already registered", descriptor.id.toUtf8().constData());
        return;
    }
    // The registering code keeps the store alive; the QML engine that hands it to a page must never
    // collect it.
    if (descriptor.store)
        QJSEngine::setObjectOwnership(descriptor.store, QJSEngine::CppOwnership);
    // The row must be known before beginInsertRows(), which has to announce exactly the place that
    // insert() then fills.
    const int position = insertPosition(descriptor);
    beginInsertRows(QModelIndex(), position, position);
    m_pages.insert(position, descriptor);
    endInsertRows();
    emit pageRegistered(descriptor.id);
}

// Pages are checked one by one, so an invalid or duplicate descriptor is skipped with a warning
// and the rest are still registered.
void SettingsRegistry::registerPages(const QList<SettingsPageDescriptor> &descriptors)
{
    for (const SettingsPageDescriptor &descriptor : descriptors)
        registerPage(descriptor);
}

bool SettingsRegistry::unregisterPage(const QString &id)
{
    const int row = indexOfPage(id);
    if (row < 0)
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_pages.removeAt(row);
    endRemoveRows();
    // Emitted after the removal is complete, so a handler that looks the id up no longer finds the
    // page.
    emit pageUnregistered(id);
    return true;
}

// An unknown id gives a default-constructed descriptor, not an error.
SettingsPageDescriptor SettingsRegistry::pageById(const QString &id) const
{
    const int row = indexOfPage(id);
    return row >= 0 ? m_pages.at(row) : SettingsPageDescriptor();
}

int SettingsRegistry::indexOfPage(const QString &id) const
{
    for (int row = 0; row < m_pages.size(); ++row) {
        if (m_pages.at(row).id == id)
            return row;
    }
    return -1;
}

QStringList SettingsRegistry::sections() const
{
    QStringList sections;
    for (const SettingsPageDescriptor &page : m_pages) {
        // The whole list is searched, not just its last entry: sections with unknown names share
        // one rank, so their pages can alternate with each other and with those of "Other".
        if (!sections.contains(page.section))
            sections.append(page.section);
    }
    return sections;
}

// Preview pages are passed over as long as there is another page; if all are previews the first
// one is taken, and an empty registry gives an empty id.
QString SettingsRegistry::firstPageId() const
{
    for (const SettingsPageDescriptor &page : m_pages) {
        if (!page.preview)
            return page.id;
    }
    return m_pages.isEmpty() ? QString() : m_pages.first().id;
}

int SettingsRegistry::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant SettingsRegistry::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_pages.size())
        return {};
    const SettingsPageDescriptor &page = m_pages.at(index.row());
    switch (role) {
    case SectionRole:
        return page.section;
    case IdRole:
        return page.id;
    case TitleRole:
        return page.title;
    case DescriptionRole:
        return page.description;
    case IconSourceRole:
        return page.iconSource;
    case PageUrlRole:
        return page.pageUrl;
    case StoreRole:
        return QVariant::fromValue(page.store);
    case OrderRole:
        return page.order;
    case KeywordsRole:
        return page.keywords;
    case PreviewRole:
        return page.preview;
    case DescriptorRole:
        return QVariant::fromValue(page);
    default:
        return {};
    }
}

QHash<int, QByteArray> SettingsRegistry::roleNames() const
{
    return {
        {SectionRole, "section"},         {IdRole, "id"},           {TitleRole, "title"},
        {DescriptionRole, "description"}, {IconSourceRole, "iconSource"}, {PageUrlRole, "pageUrl"},
        {StoreRole, "store"},             {OrderRole, "order"},     {KeywordsRole, "keywords"},
        {PreviewRole, "preview"},         {DescriptorRole, "descriptor"},
    };
}

// Compares by section rank, then order, then title without regard to case, and returns the first
// row that belongs after the new page. With rows Core 10, Core 20 and Plugins 5, a Core page of
// order 15 passes row 0 and gets row 1, while a Modules page gets row 2 whatever its order.
int SettingsRegistry::insertPosition(const SettingsPageDescriptor &descriptor) const
{
    const int section = sectionIndex(descriptor.section);
    for (int row = 0; row < m_pages.size(); ++row) {
        const SettingsPageDescriptor &page = m_pages.at(row);
        const int rowSection = sectionIndex(page.section);
        if (section != rowSection) {
            if (section < rowSection)
                return row;
            continue;
        }
        if (descriptor.order != page.order) {
            if (descriptor.order < page.order)
                return row;
            continue;
        }
        // Only a strictly greater title stops the search, so among pages equal in all three keys
        // the new one goes last and registration order is kept.
        if (QString::compare(page.title, descriptor.title, Qt::CaseInsensitive) > 0)
            return row;
    }
    return int(m_pages.size());
}

SettingsShellState::SettingsShellState(QObject *parent)
    : QObject(parent)
{
}

void SettingsShellState::setSelectedPageId(const QString &id)
{
    if (id == m_selectedPageId)
        return;
    m_selectedPageId = id;
    emit selectedPageIdChanged();
}

void SettingsShellState::setSelectedDescriptor(const SettingsPageDescriptor &descriptor)
{
    // Descriptors are not compared, so setting the same one again is announced too, unlike in
    // setSelectedPageId(). The two setters are independent: neither updates the other's value.
    m_selectedDescriptor = descriptor;
    emit selectedDescriptorChanged();
}
