#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqml.h>

#include <memory>

class QThread;

// Places a video output in the window only once its video sink knows the window's graphics: the
// sink is handed the window's graphics on a thread of its own while the output stands outside the
// window. On entering the window an output hands them over itself, on the window's thread, and
// with OpenGL the GStreamer back-end then makes a GL context of its own and waits for it, which held
// the window a tenth of a second and more each time a dashboard with a video widget was shown.
// Handed the same graphics again, the sink does nothing, so the output enters the window at once.
class VideoOutputPreparer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// The video output (an item with a "videoSink" property); the preparer owns it. Set once.
    Q_PROPERTY(QQuickItem *output READ output WRITE setOutput NOTIFY outputChanged)
    /// The item that receives the output once its sink is prepared; not owned.
    Q_PROPERTY(QQuickItem *container READ container WRITE setContainer NOTIFY containerChanged)
    /// Whether the output stands in its container; its sink is not to be used before.
    Q_PROPERTY(bool ready READ isReady NOTIFY readyChanged)

public:
    explicit VideoOutputPreparer(QObject *parent = nullptr);
    /// Waits for a preparation under way: the output and its sink go with the preparer.
    ~VideoOutputPreparer() override;

    QQuickItem *output() const { return m_output; }
    void setOutput(QQuickItem *output);

    QQuickItem *container() const { return m_container; }
    void setContainer(QQuickItem *container);

    bool isReady() const { return m_ready; }

signals:
    void outputChanged();
    void containerChanged();
    void readyChanged();

private:
    void startOnceInWindow();
    void place();

    QQuickItem *m_output = nullptr;
    QPointer<QQuickItem> m_container;
    std::unique_ptr<QThread> m_thread;
    bool m_started = false;
    bool m_ready = false;
};
