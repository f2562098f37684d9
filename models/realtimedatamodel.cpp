#include "models/realtimedatamodel.h"

#include "com/commanager.h"

RealtimeDataModel *RealtimeDataModel::s_instance = nullptr;

RealtimeDataModel::RealtimeDataModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_comManager(&Com::ComManager::instance())
{
    s_instance = this;
}

RealtimeDataModel::~RealtimeDataModel()
{
    if (s_instance == this)
        s_instance = nullptr;
}

RealtimeDataModel *RealtimeDataModel::create(QQmlEngine *, QJSEngine *)
{
    if (!s_instance)
        new RealtimeDataModel(nullptr);
    return s_instance;
}

RealtimeDataModel *RealtimeDataModel::instance()
{
    return s_instance;
}

int RealtimeDataModel::rowCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 0; // rows arrive with the live signal lists
}

QVariant RealtimeDataModel::data(const QModelIndex &, int) const
{
    return {};
}
