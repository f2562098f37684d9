#include "app/terminationsignals.h"

#include "app/backend.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int s_signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t s_signalArrived = 0;

void onTerminationSignal(int)
{
    // Only async-signal-safe work here: note it, and wake the event loop through the pipe.
    s_signalArrived = 1;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_signalPipe[0], &byte, 1);
}

// Runs action on the event loop whenever one of the signals arrives. Installed once per process.
void onTerminationSignals(QCoreApplication &application, void (*action)())
{
    if (s_signalPipe[0] >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, s_signalPipe) != 0) {
        qWarning("quitOnTerminationSignals - cannot create the signal pipe; signals end the process at once");
        return;
    }

    auto *notifier = new QSocketNotifier(s_signalPipe[1], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [action] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(s_signalPipe[1], &byte, 1);
        action();
    });

    struct sigaction sigAction = {};
    sigAction.sa_handler = onTerminationSignal;
    sigemptyset(&sigAction.sa_mask);
    sigAction.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &sigAction, nullptr);
}

} // namespace

void quitOnTerminationSignals(QCoreApplication &application)
{
    onTerminationSignals(application, [] {
        // The end is final: the recording closed here is converted at the next start, not while the
        // program ends.
        Backend::instance()->beginQuit();
        // Not quit(): in Qt 6 that first asks every window to close.
        QCoreApplication::exit(0);
    });
}

bool terminationSignalArrived()
{
    return s_signalArrived != 0;
}

void endOnTerminationSignals(QCoreApplication &application)
{
    onTerminationSignals(application, [] { QCoreApplication::exit(0); });
}
