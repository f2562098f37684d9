#pragma once

class QThread;

// Ends a thread's event loop and waits for it. Only a thread that ignores the request for 3 s is
// terminated, so that a stuck device call cannot keep the program from closing; `owner` names the
// caller in that warning.
void stopThread(QThread *thread, const char *owner);
