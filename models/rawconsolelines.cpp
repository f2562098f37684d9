/*
 * Pulls console lines from the frame store on notice: onFramesArrived marks a read as due, readDue
 * fetches what follows m_lastSequence, and the lines go straight to appendLines or wait in
 * m_pending for paceTick. m_readDue folds several requests into one read, and m_lastSequence keeps
 * a frame from being shown twice. Nothing is read until reseed has set an interface name.
 */
#include "models/rawconsolelines.h"

#include "models/rawframemodel.h"

#include <QQuickWindow>

RawConsoleLines::RawConsoleLines(QObject *parent)
    : QAbstractListModel(parent)
{
    connect(&m_paceTimer, &QTimer::timeout, this, &RawConsoleLines::paceTick);
}

void RawConsoleLines::setFrames(RawFrameModel *frames)
{
    if (m_frames == frames)
        return;
    disconnect(m_framesConnection);
    m_frames = frames;
    // The store may emit on another thread; the default connection type then queues the call, so
    // the model changes only on its own thread.
    if (frames)
        m_framesConnection = connect(frames, &RawFrameModel::framesArrived, this, &RawConsoleLines::onFramesArrived);
    emit framesChanged();
}

void RawConsoleLines::setLive(bool live)
{
    if (m_live == live)
        return;
    m_live = live;
    m_readDue = false;
    // Stopping the timer leaves m_pending as it is: queued lines outlast a pause, and only reseed
    // drops them.
    updatePaceTimer();
    // What came while not live was not announced again; one read catches up on it.
    if (live)
        scheduleRead();
    emit liveChanged();
}

void RawConsoleLines::setIntervalMs(int intervalMs)
{
    if (m_intervalMs == intervalMs)
        return;
    m_intervalMs = intervalMs;
    updatePaceTimer();
    emit intervalMsChanged();
}

void RawConsoleLines::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    disconnect(m_windowConnection);
    m_window = window;
    // afterAnimating comes once per frame on the GUI thread, before the frame's polish, so lines
    // taken there are laid out in the same frame.
    if (window)
        m_windowConnection = connect(window, &QQuickWindow::afterAnimating, this, &RawConsoleLines::readDue);
    emit windowChanged();
}

int RawConsoleLines::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant RawConsoleLines::data(const QModelIndex &index, int role) const
{
    if (role != LineRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return m_lines.at(index.row());
}

QHash<int, QByteArray> RawConsoleLines::roleNames() const
{
    return {{LineRole, "line"}};
}

QString RawConsoleLines::lineAt(int row) const
{
    return row >= 0 && row < m_lines.size() ? m_lines.at(row) : QString();
}

void RawConsoleLines::reseed(const QString &instanceName)
{
    if (m_instanceName != instanceName) {
        m_instanceName = instanceName;
        emit instanceNameChanged();
    }
    m_pending.clear();
    m_readDue = false;
    const int before = rowCount();
    beginResetModel();
    m_lines.clear();
    m_lastSequence = -1;
    if (m_frames && !m_instanceName.isEmpty()) {
        // Reading from -1 takes every kept frame, as sequences start at 0. It also re-arms the
        // store's announcement, and the returned number lets the next readDue go on without a gap
        // or repeat.
        RawFrameModel::NewLines fresh = m_frames->readAfter(m_instanceName, -1);
        m_lastSequence = fresh.lastSequence;
        m_lines = std::move(fresh.lines);
        if (m_lines.size() > MaxLines)
            m_lines.remove(0, m_lines.size() - MaxLines);
    }
    endResetModel();
    if (rowCount() != before)
        emit countChanged();
}

void RawConsoleLines::onFramesArrived(const QString &instanceName)
{
    // A queued notice may still name the interface shown before a reseed.
    if (m_live && instanceName == m_instanceName)
        scheduleRead();
}

void RawConsoleLines::scheduleRead()
{
    if (m_readDue)
        return;
    m_readDue = true;
    // An idle window renders no frame, so without update() afterAnimating might not come and the
    // read would stay due.
    if (m_window)
        m_window->update();
    else
        QTimer::singleShot(0, this, &RawConsoleLines::readDue);
}

void RawConsoleLines::readDue()
{
    // afterAnimating also comes in frames for which no read was requested.
    if (!m_readDue)
        return;
    m_readDue = false;
    // Leaving before readAfter keeps the instance marked as announced, so the store stays silent
    // about it until the read that setLive(true) or reseed brings.
    if (!m_live || !m_frames || m_instanceName.isEmpty())
        return;
    RawFrameModel::NewLines fresh = m_frames->readAfter(m_instanceName, m_lastSequence);
    m_lastSequence = fresh.lastSequence;
    if (fresh.lines.isEmpty())
        return;
    if (m_intervalMs <= 0) {
        appendLines(fresh.lines);
        return;
    }
    // With 50 lines waiting and 30 new ones, the oldest 30 go; at 100 ms per line the queue then
    // lags by about 5 s at most.
    m_pending.append(fresh.lines);
    if (m_pending.size() > MaxPendingLines)
        m_pending.remove(0, m_pending.size() - MaxPendingLines);
}

void RawConsoleLines::paceTick()
{
    if (!m_pending.isEmpty())
        appendLines({m_pending.takeFirst()});
}

// Needs at least one line, since an empty insert range is invalid; readDue returns early on none
// and paceTick passes exactly one.
void RawConsoleLines::appendLines(const QStringList &lines)
{
    if (lines.size() >= MaxLines) {
        beginResetModel();
        m_lines = lines.mid(lines.size() - MaxLines);
        endResetModel();
    } else {
        // With 490 rows and 20 new lines, rows 490 to 509 are inserted, then rows 0 to 9 removed,
        // leaving 500.
        const int first = rowCount();
        beginInsertRows({}, first, first + int(lines.size()) - 1);
        m_lines.append(lines);
        endInsertRows();
        const int excess = rowCount() - MaxLines;
        if (excess > 0) {
            beginRemoveRows({}, 0, excess - 1);
            m_lines.remove(0, excess);
            endRemoveRows();
        }
    }
    emit countChanged();
    emit appended();
}

void RawConsoleLines::updatePaceTimer()
{
    if (m_live && m_intervalMs > 0) {
        m_paceTimer.setInterval(m_intervalMs);
        if (!m_paceTimer.isActive())
            m_paceTimer.start();
    } else {
        m_paceTimer.stop();
    }
}
