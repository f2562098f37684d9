#pragma once

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickGraphicsDevice>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>

#include <ctime>
#include <memory>

/// The item named name under root in the visual tree (delegates are not QObject children).
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

/// Processor time of the calling thread, in seconds.
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// Processor time spent in each part of the frames a benchmark measures.
struct PhaseTimes
{
    double update = 0;
    double polish = 0;
    double sync = 0;
};

/// An OpenGL context on an offscreen surface and a window rendered through a render control into a
/// texture, so that a benchmark drives every frame itself: polish and scene-graph sync (what the GUI
/// thread does for a frame), then the draw, which it can leave out of its figures (a software
/// rasteriser is no GPU).
class OffscreenQuick
{
public:
    bool create(const QSize &size)
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        m_context.setFormat(QSurfaceFormat::defaultFormat());
        if (!m_context.create())
            return false;
        m_surface.setFormat(m_context.format());
        m_surface.create();
        if (!m_context.makeCurrent(&m_surface))
            return false;
        m_window = std::make_unique<QQuickWindow>(&m_control);
        m_window->setGraphicsDevice(QQuickGraphicsDevice::fromOpenGLContext(&m_context));
        if (!m_control.initialize())
            return false;
        QOpenGLFunctions *gl = m_context.functions();
        gl->glGenTextures(1, &m_texture);
        gl->glBindTexture(GL_TEXTURE_2D, m_texture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        m_window->setRenderTarget(QQuickRenderTarget::fromOpenGLTexture(m_texture, size));
        m_window->setGeometry(0, 0, size.width(), size.height());
        m_window->contentItem()->setSize(size);
        return true;
    }

    ~OffscreenQuick()
    {
        if (m_texture && m_context.makeCurrent(&m_surface))
            m_context.functions()->glDeleteTextures(1, &m_texture);
    }

    QQuickWindow *window() const { return m_window.get(); }
    QQuickRenderControl *control() { return &m_control; }

    /// Polish and scene-graph sync: what the GUI thread does for a frame before drawing.
    void polishAndSync(PhaseTimes &phases)
    {
        const double start = threadSeconds();
        m_control.polishItems();
        const double polished = threadSeconds();
        m_control.beginFrame();
        m_control.sync();
        m_frameOpen = true;
        phases.polish += polished - start;
        phases.sync += threadSeconds() - polished;
    }

    /// Ends the frame, with its draw finished (so that the rasteriser's threads are idle when the
    /// next frame is timed) or without a draw. Returns the processor time the draw took.
    double finishFrame(bool draw)
    {
        if (!m_frameOpen)
            return 0;
        m_frameOpen = false;
        const double start = threadSeconds();
        if (draw)
            m_control.render();
        m_control.endFrame();
        if (draw)
            m_context.functions()->glFinish();
        return threadSeconds() - start;
    }

private:
    QOpenGLContext m_context;
    QOffscreenSurface m_surface;
    QQuickRenderControl m_control;
    std::unique_ptr<QQuickWindow> m_window;
    GLuint m_texture = 0;
    bool m_frameOpen = false;
};
