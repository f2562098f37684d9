#pragma once

#include "logdatasourceinterface.h"
#include "parquetsessionmetadata.h"

#include <QThread>

#include <atomic>

class ParquetQueryWorker;

// The recorded-data source over a set of Parquet files (an archive folder or a user's folder).
// Hands out request ids on the GUI thread and forwards every request to its ParquetQueryWorker on
// the thread "ParquetLogSource", which lives as long as the source.
class ParquetLogSource : public LogDataSourceInterface
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Log data sources are created by LogAnalysisManager, not from QML.")
    /// An open is on its way (asked and neither opened nor failed yet).
    Q_PROPERTY(bool opening READ isOpening NOTIFY openingChanged)
    /// How far the newest open has come, from 0 to 1.
    Q_PROPERTY(double openProgress READ openProgress NOTIFY openProgressChanged)

public:
    explicit ParquetLogSource(QObject *parent = nullptr);
    ~ParquetLogSource() override;

    std::optional<QString> open(const QStringList &paths) override;
    quint64 requestWindow(const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints, qint64 originUs,
                          qint64 unitUs) override;
    quint64 requestOverview(const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints, qint64 originUs,
                            qint64 unitUs) override;
    quint64 requestEvents(const QVariantMap &query, qint64 t0Us, qint64 t1Us) override;
    void cancel(quint64 requestId) override;
    void invalidateOverview() override;

    qint64 rangeStartUs() const override { return m_metadata.rangeStartUs; }
    qint64 rangeEndUs() const override { return m_metadata.rangeEndUs; }
    QStringList signalNames() const override { return m_metadata.signalNames; }
    QVariantList gaps() const override { return m_metadata.gaps; }
    QVariantList segments() const override { return m_metadata.segments; }
    QVariantMap globalStats() const override { return m_metadata.globalStats; }
    int preferredCoalesceMs() const override { return 50; }
    QVariantMap signalUnits() const override { return m_metadata.signalUnits; }
    QVariantList interfaces() const override { return m_metadata.interfaces; }
    QStringList unreadableFiles() const override { return m_metadata.unreadableFiles; }

    bool isOpening() const { return m_opensPending > 0; }
    double openProgress() const { return m_openProgress; }
    /// Ends the opens on their way: each fails with "Opening was cancelled.", and what was open
    /// before stays as it was reported.
    Q_INVOKABLE void cancelOpen();

    /// The files of the last accepted open.
    QStringList files() const { return m_files; }
    /// Turns the argument of open() into the file list, or answers why it cannot.
    std::optional<QString> discoverFiles(const QStringList &paths);

signals:
    void openRequested(const QStringList &files);
    void windowRequested(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                         qint64 originUs, qint64 unitUs);
    void overviewRequested(quint64 requestId, const QStringList &names, qint64 t0Us, qint64 t1Us, int maxPoints,
                           qint64 originUs, qint64 unitUs);
    void eventsRequested(quint64 requestId, const QVariantMap &query, qint64 t0Us, qint64 t1Us);
    void openingChanged();
    void openProgressChanged();

private:
    void askOpen();
    void openEnded();

    QStringList m_files;
    ParquetSessionMetadata m_metadata;
    bool m_isOpened = false;
    QThread m_thread;
    ParquetQueryWorker *m_worker = nullptr;
    std::atomic_bool m_stopping {false};
    quint64 m_nextRequestId = 1;
    /// Opens asked of the worker so far, and those of them not answered yet.
    quint64 m_opensAsked = 0;
    int m_opensPending = 0;
    double m_openProgress = 0.0;
};
