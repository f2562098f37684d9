/*
 * Declares a list model that keeps its entries apart from the rows it shows. Incoming maps are
 * stored by key, the filter decides which entries become rows, and ticks live on the entries, so
 * they outlast a filter change. The item count refers to shown rows, whereas the selected count
 * and selectedItems() cover all entries.
 */
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantMap>

// One item a signal discovery reported, kept once per key.
struct DiscoveryEntry
{
    QString key;
    QString label;
    QString preview;
    qint64 lastSeenMs = 0;
    bool selected = false;
    // The map as last reported; RetainedRole and selectedItems() read fields from it that have no
    // member here.
    QVariantMap itemMap;
};

// The results of a running signal discovery: one row per item key, filtered by label, with ticks
// that the user takes over as signals.
class DiscoveryListModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int itemCount READ itemCount NOTIFY itemCountChanged)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY selectedCountChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)

public:
    enum Roles {
        KeyRole = Qt::UserRole + 1,
        LabelRole,
        PreviewRole,
        LastSeenMsRole,
        SelectedRole,
        RetainedRole,
    };
    Q_ENUM(Roles)

    explicit DiscoveryListModel(QObject *parent = nullptr);

    int itemCount() const { return int(m_visibleRows.size()); }
    int selectedCount() const;
    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);

    Q_INVOKABLE void upsertItem(const QVariantMap &item);
    Q_INVOKABLE void removeByKeys(const QStringList &keys);
    Q_INVOKABLE void clear();
    Q_INVOKABLE void setSelected(int index, bool selected);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectNone();
    Q_INVOKABLE QVariantList selectedItems() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void itemCountChanged();
    void selectedCountChanged();
    void filterTextChanged();

private:
    bool matchesFilter(const DiscoveryEntry &entry) const;
    void rebuildVisibleRows();
    void setSelectionOfShownEntries(bool selected);

    QList<DiscoveryEntry> m_discoveryEntries;
    // Position of each key in m_discoveryEntries; must be adjusted whenever an entry is removed.
    QHash<QString, int> m_indexByKey;
    // Positions in m_discoveryEntries that are shown, in ascending order.
    QList<int> m_visibleRows;
    QString m_filterText;
};
