#pragma once

// The program's window as the window benchmarks open it: in a throw-away data folder, under the
// program's names and style, with a returning user's settings and the plug-ins beside the program.
// A benchmark that includes this defines TANDEMIX_PROGRAM_DIR, the folder of the program.

#include "bench/common/scratchhome.h"
#include "com/cominterfacefactory.h"
#include "com/commanager.h"
#include "core/metatypes.h"
#include "tests/support/programwindow.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickStyle>
#include <QTemporaryDir>

/// What is set before the application object is made: the data, settings and cache folders inside
/// home, the shared types and the theme.
inline void prepareProgramProcess(const QTemporaryDir &home)
{
    useScratchHome(home);
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));
    registerSharedMetaTypes();
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
}

/// What is set once the application object exists: the names, the style, the settings of a user who
/// ran this version before and the plug-ins.
inline void prepareProgramApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    QQuickStyle::setStyle(QStringLiteral("Material"));
    ProgramWindow::markReturningUser();
    // The plug-ins lie beside the program, not beside the benchmarks.
    Com::ComManager::instance().factory()->setSearchRoot(QStringLiteral(TANDEMIX_PROGRAM_DIR));
    Com::ComManager::instance().factory()->loadPlugins();
}

/// Ends the program with its window as main() ends it once its event loop is over
/// (Startup::endProgram), when it goes. Left to the process's exit instead, the services end after the
/// application object, with their threads still at work. Made just after the ProgramWindow, so that
/// it goes first.
class ProgramEnd
{
public:
    explicit ProgramEnd(ProgramWindow &program)
        : m_program(program)
    {
    }
    ProgramEnd(const ProgramEnd &) = delete;
    ProgramEnd &operator=(const ProgramEnd &) = delete;
    ~ProgramEnd() { m_program.endProgram(); }

private:
    ProgramWindow &m_program;
};
