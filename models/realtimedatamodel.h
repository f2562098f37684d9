#pragma once

#include <QAbstractListModel>

class QQmlEngine;
class QJSEngine;

namespace Com {
class ComManager;
}

// The process-wide hub of live signal values. Start-up creates it first, so constructing it
// brings up the communication manager and with it the plug-ins.
class RealtimeDataModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit RealtimeDataModel(QObject *parent = nullptr);
    ~RealtimeDataModel() override;

    /// The process-wide instance, constructed without parent on the first call (arguments unused).
    static RealtimeDataModel *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);
    /// The process-wide instance; null before the first construction, never creates.
    static RealtimeDataModel *instance();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    Com::ComManager *m_comManager = nullptr;

    static RealtimeDataModel *s_instance;
};
