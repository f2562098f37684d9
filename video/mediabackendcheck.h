#pragma once

#include <QString>

// Whether Qt Multimedia's back-end can make a player, a camera session or a video sink on this
// computer. Qt 6.4's GStreamer back-end makes the elements of its stream path by name and does not
// look at what it gets: where a plug-in is missing (a bare system, an empty plug-in path) making a
// player ends the process. So the elements are looked up in GStreamer's own registry before any of
// these objects is made; where one is missing, nothing of video is made and the user reads why.
namespace MediaBackendCheck {

/// Why video cannot play on this computer, in one plain sentence that names what is missing; empty
/// where it can. Found out once per process, at the first call from any thread: that call starts
/// GStreamer, which reads its plug-in registry (and first builds it where the file is new).
QString unavailableReason();

/// Finds the answer anew rather than taking the process's first one (GStreamer itself starts once).
QString findOut();

} // namespace MediaBackendCheck
