#pragma once

class QCoreApplication;

// Ends the program in order on SIGTERM, SIGINT or SIGHUP, without asking: the archive work stops (the
// recordings not converted yet, the one closed here among them, are converted at the next start),
// recording is switched off (its run completed as stopped by quitting) and the event loop ends with
// exit code 0, so that a session logout or a Ctrl+C disconnects the interfaces and closes the
// recordings like a confirmed quit, and soon: a session manager kills a program that takes long. The
// windows are not asked to close: a window that refuses while interfaces are busy must not keep the
// program alive.
void quitOnTerminationSignals(QCoreApplication &application);

// Ends the event loop with exit code 0 on the same signals and does nothing else: for a start that
// holds nothing (one that found its data folder held by a running copy). A program that runs as the
// first process of a pid namespace (pid 1) is not ended by these signals unless it handles them.
void endOnTerminationSignals(QCoreApplication &application);

// Whether one of the signals has arrived, from the moment it arrives: the event loop may meet other
// work first (the end of a wait of the start, which then goes no further).
bool terminationSignalArrived();
