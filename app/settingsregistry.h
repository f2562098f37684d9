#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QQmlEngine;
class QJSEngine;

// One settings page: where it is listed, what the list shows, which view is loaded and which object
// that view works on. The store is not owned: whoever registers the page keeps it alive.
struct SettingsPageDescriptor
{
    Q_GADGET
    Q_PROPERTY(QString section MEMBER section)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString description MEMBER description)
    Q_PROPERTY(QString iconSource MEMBER iconSource)
    Q_PROPERTY(QUrl pageUrl MEMBER pageUrl)
    Q_PROPERTY(QObject *store MEMBER store)
    Q_PROPERTY(int order MEMBER order)
    Q_PROPERTY(QStringList keywords MEMBER keywords)
    Q_PROPERTY(bool preview MEMBER preview)

public:
    QString section;
    QString id;
    QString title;
    QString description;
    QString iconSource;
    QUrl pageUrl;
    QObject *store = nullptr;
    int order = 100;
    QStringList keywords;
    bool preview = false;

    /// A page can be registered only with an id and a well-formed page URL.
    bool isValid() const { return !id.isEmpty() && pageUrl.isValid(); }
};

// The sorted list of registered settings pages: by section rank, then order, then title ignoring
// case; equal pages keep their registration order.
class SettingsRegistry : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Roles {
        SectionRole = Qt::UserRole + 1,
        IdRole,
        TitleRole,
        DescriptionRole,
        IconSourceRole,
        PageUrlRole,
        StoreRole,
        OrderRole,
        KeywordsRole,
        PreviewRole,
        DescriptorRole,
    };
    Q_ENUM(Roles)

    explicit SettingsRegistry(QObject *parent = nullptr);

    static SettingsRegistry &instance();
    static SettingsRegistry *create(QQmlEngine *engine, QJSEngine *);

    /// "Core", "Modules", "Plugins", "Advanced", "Other".
    static QStringList sectionOrder();
    static int sectionIndex(const QString &section);

    void registerPage(const SettingsPageDescriptor &descriptor);
    void registerPages(const QList<SettingsPageDescriptor> &descriptors);

    Q_INVOKABLE bool unregisterPage(const QString &id);
    Q_INVOKABLE SettingsPageDescriptor pageById(const QString &id) const;
    Q_INVOKABLE int indexOfPage(const QString &id) const;
    Q_INVOKABLE QStringList sections() const;
    Q_INVOKABLE QString firstPageId() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void pageRegistered(const QString &id);
    void pageUnregistered(const QString &id);

private:
    int insertPosition(const SettingsPageDescriptor &descriptor) const;

    QList<SettingsPageDescriptor> m_pages;
};

// Which settings page the settings shell shows.
class SettingsShellState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString selectedPageId READ selectedPageId WRITE setSelectedPageId NOTIFY selectedPageIdChanged)
    Q_PROPERTY(SettingsPageDescriptor selectedDescriptor READ selectedDescriptor WRITE setSelectedDescriptor NOTIFY
                       selectedDescriptorChanged)

public:
    explicit SettingsShellState(QObject *parent = nullptr);

    QString selectedPageId() const { return m_selectedPageId; }
    void setSelectedPageId(const QString &id);
    SettingsPageDescriptor selectedDescriptor() const { return m_selectedDescriptor; }
    void setSelectedDescriptor(const SettingsPageDescriptor &descriptor);

signals:
    void selectedPageIdChanged();
    void selectedDescriptorChanged();

private:
    QString m_selectedPageId;
    SettingsPageDescriptor m_selectedDescriptor;
};
