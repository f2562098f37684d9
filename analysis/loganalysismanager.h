#pragma once

#include "logdatasourceinterface.h"

#include <QPointer>

// The one way the logging views reach recorded data: holds at most one active source, a
// ParquetLogSource over a folder or a MockLogSource over a synthetic recording, creates it (QML
// cannot) and relays its opened/openFailed.
class LogAnalysisManager : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(LogDataSourceInterface *activeLogDataSource READ activeLogDataSource NOTIFY activeLogDataSourceChanged)

public:
    explicit LogAnalysisManager(QObject *parent = nullptr);

    LogDataSourceInterface *activeLogDataSource() const { return m_active.data(); }

    /// Loads a folder of Parquet files into the active Parquet source. True when the source accepted
    /// the folder (the outcome follows as opened or openFailed).
    Q_INVOKABLE bool openParquetDirectory(const QString &dir);
    /// Loads the synthetic recording into the active synthetic source.
    Q_INVOKABLE bool openMock();
    /// Drops the active source.
    Q_INVOKABLE void close();

signals:
    void activeLogDataSourceChanged();
    void opened();
    void openFailed(const QString &reason);

private:
    template<typename Source>
    bool openWith(const QStringList &paths);
    void setActiveSource(LogDataSourceInterface *source);

    QPointer<LogDataSourceInterface> m_active;
};
