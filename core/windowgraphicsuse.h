#pragma once

class QDeadlineTimer;

// The work on threads other than the window's that uses a window's graphics: its QRhi and, with
// OpenGL, the context under it, with which a video sink makes a context of its own that shares it.
// A window that goes meanwhile takes that context from under the work, and Mesa crashes in it; so
// the end of a window waits until no such work is under way (Startup::closeWindow). The items that
// begin such work go with the window's items, after its graphics, too late to wait for it themselves.
// Plain Qt Core, below the application and the video module alike, which both use it.
class WindowGraphicsUse
{
public:
    /// Counts a use in; on the window's thread, before the work starts, so that no end slips between.
    static void begin();
    /// Counts it out; on the working thread once the work no longer touches the graphics, or on the
    /// window's thread when the work never started.
    static void end();
    /// Whether a use is under way.
    static bool underWay();
    /// Returns once no use is under way (true), or once the deadline has passed with a use still under
    /// way (false). The window's thread serves its events meanwhile (never the user's input), so that
    /// a use that needs that thread for a part of its work still ends.
    static bool waitUntilNoneUnderWay(QDeadlineTimer deadline);
};
