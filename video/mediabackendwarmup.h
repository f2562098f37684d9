#pragma once

class QThread;

// Makes Qt Multimedia's back-end ready on a thread of its own while the window starts: the first
// use loads GStreamer's plug-in registry, connects to the sound server and lists the devices, and the
// first player loads the plug-ins of its stream path, which takes from a tenth of a second to several
// seconds on a busy machine. Made on the window's thread,
// it held the window when the first video widget or camera list came (a session switch to a
// dashboard with a video stream). The back-end is made once per process; later users find it ready.
// Where the player's GStreamer elements are missing (MediaBackendCheck) it makes no player.
class MediaBackendWarmUp
{
public:
    /// Starts the warm-up once; later calls do nothing.
    static void start();
    /// Waits for the warm-up to end; called before the application object goes.
    static void finish();

private:
    static QThread *s_thread;
};
