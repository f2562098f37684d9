#include "videooutputpreparer.h"

#include "core/windowgraphicsuse.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QThread>
#include <QVideoSink>

namespace {

// The window's graphics as a video sink takes them; null before the window has drawn.
QRhi *graphicsOf(QQuickWindow *window)
{
    QSGRendererInterface *renderer = window->rendererInterface();
    if (!renderer || !QSGRendererInterface::isApiRhiBased(renderer->graphicsApi()))
        return nullptr;
    return static_cast<QRhi *>(renderer->getResource(window, QSGRendererInterface::RhiResource));
}

} // namespace

VideoOutputPreparer::VideoOutputPreparer(QObject *parent)
    : QObject(parent)
{
}

VideoOutputPreparer::~VideoOutputPreparer()
{
    // The thread uses the output's sink, which goes with the output, a child of this object.
    if (m_thread)
        m_thread->wait();
}

void VideoOutputPreparer::setOutput(QQuickItem *output)
{
    if (output == m_output)
        return;
    if (m_output) {
        qWarning("VideoOutputPreparer::setOutput - the output is set once");
        return;
    }
    m_output = output;
    if (m_output) {
        m_output->setParent(this);
        m_output->setParentItem(nullptr);
    }
    emit outputChanged();
    startOnceInWindow();
}

void VideoOutputPreparer::setContainer(QQuickItem *container)
{
    if (container == m_container)
        return;
    if (m_container)
        disconnect(m_container, nullptr, this, nullptr);
    m_container = container;
    if (m_container)
        connect(m_container, &QQuickItem::windowChanged, this, &VideoOutputPreparer::startOnceInWindow);
    emit containerChanged();
    if (m_ready)
        place();
    else
        startOnceInWindow();
}

void VideoOutputPreparer::startOnceInWindow()
{
    if (m_started || !m_output || !m_container || !m_container->window())
        return;
    m_started = true;
    QRhi *graphics = graphicsOf(m_container->window());
    auto *sink = m_output->property("videoSink").value<QVideoSink *>();
    if (!graphics || !sink) {
        // Nothing to hand over ahead: the output takes what the window has when it enters it.
        place();
        return;
    }
    // Until the thread ends, nothing on this thread touches the sink: the output stands outside the
    // window, and its sink reaches no player before ready. The window's end waits for the thread: this
    // preparer goes only with the window's items, once the window's graphics have gone.
    WindowGraphicsUse::begin();
    m_thread.reset(QThread::create([sink, graphics] {
        sink->setRhi(graphics);
        WindowGraphicsUse::end();
    }));
    m_thread->setObjectName(QStringLiteral("VideoOutputPreparer"));
    connect(m_thread.get(), &QThread::finished, this, [this] {
        m_thread->wait();
        m_thread.reset();
        place();
    });
    m_thread->start();
    // A thread the system would not make (out of threads or memory) neither counts itself out nor
    // says it has finished: the window would wait for it, and the output would never be placed.
    if (!m_thread->isRunning() && !m_thread->isFinished()) {
        qWarning("VideoOutputPreparer - the thread that hands the window's graphics to the video sink did not start; "
                 "the video output takes them as it enters the window");
        m_thread.reset();
        WindowGraphicsUse::end();
        place();
    }
}

void VideoOutputPreparer::place()
{
    if (!m_output)
        return;
    m_output->setParentItem(m_container);
    if (m_ready)
        return;
    m_ready = true;
    emit readyChanged();
}
