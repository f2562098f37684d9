/*
 * Stands in for the camera list, the cameras and the permission question, so that a test drives
 * each by hand and reads back what was asked of it. FakeVideoDevices makes a FakeCamera for an id
 * in its entries and remembers it, and the test can then make that camera fail. FakePermissionGate
 * holds a request until the test calls answer(). Signals are emitted inside the call that causes
 * them, so directly connected slots have run when it returns.
 */
#pragma once

#include "video/camerapermissiongate.h"
#include "video/videodevicesource.h"

#include <QList>
#include <QPointer>

// A camera that does what the test tells it.
class FakeCamera : public VideoCamera
{
public:
    FakeCamera(const QByteArray &id, QObject *parent)
        : VideoCamera(parent)
        , m_id(id)
    {
    }

    QByteArray deviceId() const override { return m_id; }
    bool isActive() const override { return m_active; }
    // The text itself is the error state: an empty text given to fail() would send the signal but
    // leave this false.
    bool hasError() const override { return !m_error.isEmpty(); }
    QString errorString() const override { return m_error; }
    // Asked to start, the fake starts at once, as a camera that opens quickly would.
    void setActive(bool active) override
    {
        // A repeated request changes nothing and sends no second signal.
        if (active == m_active)
            return;
        m_active = active;
        emit activeChanged();
    }
    void attach(QMediaCaptureSession *) override {}

    void fail(const QString &error)
    {
        // Stored before the signal, so a slot can read errorString(). The camera stays active
        // until setActive(false).
        m_error = error;
        emit errorOccurred();
    }

private:
    QByteArray m_id;
    bool m_active = false;
    QString m_error;
};

// A camera list the test sets, recording every camera it opens.
class FakeVideoDevices : public VideoDeviceSource
{
public:
    // Assigning this directly is silent; setEntries() also announces the change.
    QList<VideoDeviceEntry> entries;
    QList<QByteArray> openedIds;
    QList<QPointer<FakeCamera>> cameras;

    QList<VideoDeviceEntry> videoInputs() const override { return entries; }

    VideoCamera *openCamera(const QByteArray &id, QObject *parent) override
    {
        // An id that is not listed gives null and leaves no record in openedIds or cameras.
        for (const VideoDeviceEntry &entry : std::as_const(entries)) {
            if (entry.id == id) {
                openedIds.append(id);
                auto *camera = new FakeCamera(id, parent);
                cameras.append(camera);
                return camera;
            }
        }
        return nullptr;
    }

    void setEntries(const QList<VideoDeviceEntry> &list)
    {
        entries = list;
        emit videoInputsChanged();
    }

    // Null before the first opening, and also when the latest camera has been deleted; earlier
    // ones are not looked at.
    FakeCamera *lastCamera() const { return cameras.isEmpty() ? nullptr : cameras.constLast().data(); }
};

// A permission gate whose answer the test gives.
class FakePermissionGate : public CameraPermissionGate
{
public:
    Status status = Status::Granted;
    int requests = 0;
    Answer pendingAnswer;
    QPointer<QObject> pendingContext;

    Status check() const override { return status; }

    void request(QObject *context, Answer answer) override
    {
        ++requests;
        // One request is held at a time: a second replaces the first, though both are counted.
        pendingContext = context;
        pendingAnswer = std::move(answer);
    }

    void answer(Status answerStatus)
    {
        // Set before the callback runs, so that check() already agrees with the answer it
        // receives.
        status = answerStatus;
        if (pendingAnswer && pendingContext)
            pendingAnswer(answerStatus);
        pendingAnswer = nullptr;
    }
};
