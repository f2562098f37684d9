#pragma once

#include "models/rawframemodel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQuickWindow>
#include <QStringList>
#include <QTimer>

// The lines the raw console shows for one interface: at most 500, newest last. While `live` (the
// console shown and not paused) it takes the interface's new frames from the frame store, once per
// frame of `window` at most and only in a frame after the store said there are new ones; at full
// speed all of them, paced one line per `intervalMs` from a queue of the newest 50. While not live
// it reads nothing and does nothing per frame.
class RawConsoleLines : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(RawFrameModel *frames READ frames WRITE setFrames NOTIFY framesChanged)
    Q_PROPERTY(QString instanceName READ instanceName NOTIFY instanceNameChanged)
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged)
    Q_PROPERTY(int intervalMs READ intervalMs WRITE setIntervalMs NOTIFY intervalMsChanged)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    static constexpr int MaxLines = 500;
    static constexpr int MaxPendingLines = 50;
    enum Role { LineRole = Qt::UserRole + 1 };

    explicit RawConsoleLines(QObject *parent = nullptr);

    RawFrameModel *frames() const { return m_frames; }
    void setFrames(RawFrameModel *frames);
    QString instanceName() const { return m_instanceName; }
    bool live() const { return m_live; }
    void setLive(bool live);
    int intervalMs() const { return m_intervalMs; }
    void setIntervalMs(int intervalMs);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// Shows the interface (none when the name is empty): drops the queue and shows the lines of
    /// the frames the store keeps for it.
    Q_INVOKABLE void reseed(const QString &instanceName);
    /// The line in the given row, or an empty text.
    Q_INVOKABLE QString lineAt(int row) const;

signals:
    void framesChanged();
    void instanceNameChanged();
    void liveChanged();
    void intervalMsChanged();
    void windowChanged();
    void countChanged();
    /// Lines were added at the end.
    void appended();

private:
    void onFramesArrived(const QString &instanceName);
    void scheduleRead();
    void readDue();
    void paceTick();
    void appendLines(const QStringList &lines);
    void updatePaceTimer();

    QPointer<RawFrameModel> m_frames;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_framesConnection;
    QMetaObject::Connection m_windowConnection;
    QString m_instanceName;
    bool m_live = false;
    int m_intervalMs = 0;
    bool m_readDue = false;
    qint64 m_lastSequence = -1;
    QStringList m_lines;
    QStringList m_pending;
    QTimer m_paceTimer;
};
