// Reading signal-list files for an interface: the longest time the GUI thread is held at a time
// (tests/support/threadholdmeter.h: a timer's gaps, less the time the thread waited for a processor)
// from the request until the read is answered, for the file of the most signals the plug-ins read,
// one whose every entry is faulty, one entry too many and a file past the size limit. The simulated
// plug-in reads them. Runs in a throw-away data folder of its own.

#include "bench/common/scratchhome.h"
#include "../log/benchratios.h"
#include "app/backend.h"
#include "com/cominterfacefactory.h"
#include "com/commanager.h"
#include "core/metatypes.h"
#include "plugins/common/jsonsignalparser.h"
#include "tests/support/signalfiles.h"
#include "tests/support/threadholdmeter.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    useScratchHome(home);
    registerSharedMetaTypes();
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    Com::ComManager::instance().factory()->setSearchRoot(QStringLiteral(TANDEMIX_PROGRAM_DIR));
    Com::ComManager::instance().factory()->loadPlugins();
    Backend *backend = Backend::instance();
    backend->tryInitialize();
    if (!backend->isInitialized()) {
        std::fprintf(stderr, "the start failed: %s\n", qPrintable(backend->lastInitError()));
        return 1;
    }

    constexpr int most = JsonSignalParser::MaxSignals;
    const int padding = int(JsonSignalParser::MaxFileBytes * 9 / 10 / most) - 100;
    const struct
    {
        const char *name;
        int entries;
        int descriptionBytes;
        bool faulty;
    } files[] = {
        {"the most signals in the largest file", most, padding, false},
        {"every entry faulty", most, padding, true},
        {"one entry too many", most + 1, 0, false},
        {"a file too large", 100, int(JsonSignalParser::MaxFileBytes / 100), false},
    };
    QTemporaryDir dir;
    qint64 longestMs = 0;
    for (const auto &file : files) {
        const QString path = SignalFiles::write(dir, file.entries, file.descriptionBytes, file.faulty);
        QSignalSpy reads(backend, &Backend::signalFileRead);
        ThreadHoldMeter guiThread;
        guiThread.start();
        backend->setSignalListFilePath(path, QStringLiteral("Big"), QStringLiteral("Simulated"));
        const bool answered = QTest::qWaitFor([&] { return !reads.isEmpty(); }, 120000);
        guiThread.stop();
        if (!answered) {
            std::fprintf(stderr, "%s: the read was not answered\n", file.name);
            return 1;
        }
        std::printf("%s: GUI thread held at most %lld ms\n", file.name, guiThread.longestHoldMs());
        longestMs = std::max(longestMs, guiThread.longestHoldMs());
    }
    printRatio("longest GUI hold, reading a large or faulty signal-list file, ms", double(longestMs), 100, false);
    return BenchVerdict::exitStatus();
}
