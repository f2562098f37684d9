#pragma once

class QCoreApplication;

// Ends the event loop normally on SIGTERM, SIGINT or SIGHUP, so that a session logout or a
// Ctrl+C closes recordings and tears the services down like a quit from the menu.
void quitOnTerminationSignals(QCoreApplication &application);
