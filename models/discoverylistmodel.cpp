/*
 * Turns discovery reports, passed in as maps, into list rows and hands the ticked ones back as
 * maps. Entries stay in arrival order; a hash leads from key to position in that list, and a
 * second list holds the ascending positions that pass the label filter, so a view row is an index
 * into that second list. Code that shifts entry positions has to correct the hash and rebuild the
 * visible rows before the model reset ends, because data() follows a row straight to its entry.
 */
#include "models/discoverylistmodel.h"

DiscoveryListModel::DiscoveryListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

int DiscoveryListModel::selectedCount() const
{
    // Entries hidden by the filter count too, so the number can exceed the ticks on view.
    int count = 0;
    for (const DiscoveryEntry &entry : m_discoveryEntries) {
        if (entry.selected)
            ++count;
    }
    return count;
}

void DiscoveryListModel::setFilterText(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    emit filterTextChanged();
    beginResetModel();
    rebuildVisibleRows();
    endResetModel();
    emit itemCountChanged();
}

void DiscoveryListModel::upsertItem(const QVariantMap &item)
{
    const QString key = item.value(QStringLiteral("key")).toString();
    if (key.isEmpty())
        return;

    // A missing label falls back to the key, while a label that is present but empty stays empty.
    const auto labelIt = item.constFind(QStringLiteral("label"));
    const QString label = labelIt != item.constEnd() ? labelIt->toString() : key;
    const QString preview = item.value(QStringLiteral("preview")).toString();
    bool numeric = false;
    qint64 lastSeenMs = item.value(QStringLiteral("lastSeenMs")).toLongLong(&numeric);
    if (!numeric)
        lastSeenMs = 0;

    const auto known = m_indexByKey.constFind(key);
    if (known != m_indexByKey.constEnd()) {
        const int position = *known;
        DiscoveryEntry &entry = m_discoveryEntries[position];
        entry.key = key;
        entry.label = label;
        entry.preview = preview;
        entry.lastSeenMs = lastSeenMs;
        // The selected flag is left alone, so a tick survives repeated reports for the same key.
        entry.itemMap = item;
        // The filter is not applied again here: a row does not jump in or out while it is reported.
        const int row = int(m_visibleRows.indexOf(position));
        // Row -1 means the filter hides the entry: its data is stored but views are not told. The
        // empty role list in the signal stands for all roles, so RetainedRole, read from the map,
        // is covered too.
        if (row >= 0) {
            const QModelIndex changed = index(row, 0);
            emit dataChanged(changed, changed, {});
        }
        return;
    }

    DiscoveryEntry entry;
    entry.key = key;
    entry.label = label;
    entry.preview = preview;
    entry.lastSeenMs = lastSeenMs;
    entry.itemMap = item;
    // The new entry gets the highest position, so appending it to the visible rows below keeps
    // them ascending without a rebuild.
    const int position = int(m_discoveryEntries.size());
    m_discoveryEntries.append(entry);
    m_indexByKey.insert(key, position);
    if (!matchesFilter(entry))
        return;
    const int row = int(m_visibleRows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_visibleRows.append(position);
    endInsertRows();
    emit itemCountChanged();
}

void DiscoveryListModel::removeByKeys(const QStringList &keys)
{
    if (keys.isEmpty())
        return;
    // One reset spans the whole loop, since the visible rows hold outdated positions until the
    // rebuild.
    beginResetModel();
    for (const QString &key : keys) {
        const auto found = m_indexByKey.constFind(key);
        if (found == m_indexByKey.constEnd())
            continue;
        // Later entries move up by one, so their positions in the hash must follow. With a, b, c
        // at 0, 1, 2, removing a leaves b at 0 and c at 1. A key given twice is not found the
        // second time and is skipped.
        const int position = *found;
        m_discoveryEntries.removeAt(position);
        m_indexByKey.erase(found);
        for (int &other : m_indexByKey) {
            if (other > position)
                --other;
        }
    }
    rebuildVisibleRows();
    endResetModel();
    emit itemCountChanged();
    emit selectedCountChanged();
}

void DiscoveryListModel::clear()
{
    beginResetModel();
    m_discoveryEntries.clear();
    m_indexByKey.clear();
    m_visibleRows.clear();
    endResetModel();
    emit itemCountChanged();
    emit selectedCountChanged();
}

void DiscoveryListModel::setSelected(int index, bool selected)
{
    if (index < 0 || index >= m_visibleRows.size())
        return;
    // The index is a row of the filtered list and has to be translated to an entry position.
    DiscoveryEntry &entry = m_discoveryEntries[m_visibleRows.at(index)];
    if (entry.selected == selected)
        return;
    entry.selected = selected;
    const QModelIndex changed = this->index(index, 0);
    emit dataChanged(changed, changed, {SelectedRole});
    emit selectedCountChanged();
}

void DiscoveryListModel::selectAll()
{
    setSelectionOfShownEntries(true);
}

void DiscoveryListModel::selectNone()
{
    setSelectionOfShownEntries(false);
}

QVariantList DiscoveryListModel::selectedItems() const
{
    QVariantList items;
    for (const DiscoveryEntry &entry : m_discoveryEntries) {
        if (!entry.selected)
            continue;
        // The reported map is the base, so extra fields are passed on. The four stored values then
        // overwrite theirs, so an item reported without a label comes back with its key as label.
        QVariantMap map = entry.itemMap;
        map.insert(QStringLiteral("key"), entry.key);
        map.insert(QStringLiteral("label"), entry.label);
        map.insert(QStringLiteral("preview"), entry.preview);
        map.insert(QStringLiteral("lastSeenMs"), entry.lastSeenMs);
        items.append(map);
    }
    return items;
}

int DiscoveryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visibleRows.size());
}

QVariant DiscoveryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_visibleRows.size())
        return {};
    const DiscoveryEntry &entry = m_discoveryEntries.at(m_visibleRows.at(index.row()));
    switch (role) {
    case KeyRole:
        return entry.key;
    case LabelRole:
        return entry.label;
    case PreviewRole:
        return entry.preview;
    case LastSeenMsRole:
        return entry.lastSeenMs;
    case SelectedRole:
        return entry.selected;
    case RetainedRole:
        return entry.itemMap.value(QStringLiteral("retained")).toBool();
    default:
        return {};
    }
}

QHash<int, QByteArray> DiscoveryListModel::roleNames() const
{
    return {
        {KeyRole, "key"},
        {LabelRole, "label"},
        {PreviewRole, "preview"},
        {LastSeenMsRole, "lastSeenMs"},
        {SelectedRole, "selected"},
        {RetainedRole, "retained"},
    };
}

bool DiscoveryListModel::matchesFilter(const DiscoveryEntry &entry) const
{
    return m_filterText.isEmpty() || entry.label.contains(m_filterText, Qt::CaseInsensitive);
}

void DiscoveryListModel::rebuildVisibleRows()
{
    m_visibleRows.clear();
    for (int position = 0; position < m_discoveryEntries.size(); ++position) {
        if (matchesFilter(m_discoveryEntries.at(position)))
            m_visibleRows.append(position);
    }
}

void DiscoveryListModel::setSelectionOfShownEntries(bool selected)
{
    // Entries hidden by the filter keep their ticks: with 3 of 10 entries shown, selectNone()
    // unticks at most those 3.
    for (int position : std::as_const(m_visibleRows))
        m_discoveryEntries[position].selected = selected;
    if (!m_visibleRows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_visibleRows.size()) - 1, 0), {SelectedRole});
    emit selectedCountChanged();
}
