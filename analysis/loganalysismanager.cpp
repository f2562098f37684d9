/*
 * Both open calls go through openWith(), which replaces the source only when its type differs,
 * while outcomes that follow later arrive through the signals connected in setActiveSource().
 */
#include "loganalysismanager.h"

#include "mocklogsource.h"
#include "parquetlogsource.h"

LogAnalysisManager::LogAnalysisManager(QObject *parent)
    : QObject(parent)
{
}

bool LogAnalysisManager::openParquetDirectory(const QString &dir)
{
    return openWith<ParquetLogSource>({dir});
}

bool LogAnalysisManager::openMock()
{
    return openWith<MockLogSource>({});
}

template<typename Source>
bool LogAnalysisManager::openWith(const QStringList &paths)
{
    if (!qobject_cast<Source *>(m_active.data()))
        setActiveSource(new Source(this));
    // A source that refuses emits nothing itself, so the reason is passed on here.
    if (const std::optional<QString> reason = m_active->open(paths)) {
        emit openFailed(*reason);
        return false;
    }
    return true;
}

void LogAnalysisManager::setActiveSource(LogDataSourceInterface *source)
{
    if (m_active) {
        // deleteLater() keeps the old source alive until control returns to the event loop;
        // disconnecting first stops its late signals from being relayed.
        m_active->disconnect(this);
        m_active->deleteLater();
    }
    m_active = source;
    connect(source, &LogDataSourceInterface::opened, this, &LogAnalysisManager::opened);
    connect(source, &LogDataSourceInterface::openFailed, this, &LogAnalysisManager::openFailed);
    emit activeLogDataSourceChanged();
}

void LogAnalysisManager::close()
{
    if (!m_active)
        return;
    m_active->disconnect(this);
    m_active->deleteLater();
    m_active = nullptr;
    emit activeLogDataSourceChanged();
}
