#pragma once

#include <memory>

class QCoreApplication;
class QQmlApplicationEngine;
class QQmlEngine;
class QString;
class QQuickWindow;

// The steps of the program's start-up that main() runs before the GUI application exists, the
// wiring that ends the process when the root window cannot be created, and the program's end.
namespace Startup {

/// The logging filter rules: debug and info are off for every category.
inline constexpr char LoggingRules[] = "*.debug=false\n*.info=false";
/// The version the program reports everywhere.
inline constexpr char ApplicationVersion[] = "1.1.4";
/// The root window of module Tandemix.
inline constexpr char RootUrl[] = "qrc:/tandemix/imports/Tandemix/Main.qml";
/// What a second start on a data folder that a running copy holds shows instead.
inline constexpr char AlreadyRunningUrl[] = "qrc:/tandemix/imports/Tandemix/AlreadyRunning.qml";

/// Sets the Material theme variables for this process (a user's values are replaced).
void setQuickControlsEnvironment();
/// Makes a failed creation of the root object end the event loop with exit code -1.
void exitOnRootCreationFailure(QQmlApplicationEngine &engine, QCoreApplication &application);

/// For a start that found the data folder of the database at databasePath held by a running copy:
/// asks that copy to bring its window forward, says so in a window of its own and runs until that
/// is closed or a termination signal comes (also while it waits for the answer); returns the exit
/// code. Nothing of the data folder is read or written.
int tellAlreadyRunning(const QString &databasePath);
/// Shows the root windows of the engine in front, also when minimised. The window system may refuse
/// the focus to a program the user did not click (then it marks the window as wanting attention).
void bringWindowsForward(QQmlApplicationEngine &engine);
/// Takes the keyboard from the field that has it, as the user leaving it would: a field that stores
/// its text when it is left stores it for what it edits. Called once the quit is decided, before the
/// window goes; the fields that store only on Return or a click keep theirs unstored.
void finishEditing(QQuickWindow *window);
/// The same for every window among the engine's root objects.
void finishEditing(QQmlApplicationEngine &engine);

/// Makes to the end what the engine is still making asynchronously (a page, a panel), so that its
/// windows go with nothing half made. Bounded in time; called just before the engine is deleted.
void finishPendingCreations(QQmlEngine &engine);

/// Stops what owns threads, timers and plug-ins while the application object still exists.
void shutdownServices();

/// How long the end waits for the work of other threads on the window's graphics.
inline constexpr int GraphicsUseWaitMs = 10000;

/// Deletes a window of the program, then its engine, as the quit does: the field with the keyboard
/// is left (finishEditing), what the engine still makes asynchronously is made
/// (finishPendingCreations) and the work of other threads on the window's graphics ends
/// (WindowGraphicsUse, waited for at most GraphicsUseWaitMs) before the window goes. An application
/// engine takes its root windows with it and needs no window given; either may be null. False when
/// that work had not ended by then: the window and its engine are then left as they are (deleted,
/// they would take the graphics from under it), and the process is to end without them (endProcess).
bool closeWindow(QQuickWindow *window, std::unique_ptr<QQmlEngine> engine);

/// The end of the program once its event loop is over, as main() ends it and every test and
/// benchmark that ends the program: the start goes no further, the archive work stops (the next
/// start converts what it leaves, rather than the quit sharing the processors with it), the window
/// goes with its engine (closeWindow), then the services (shutdownServices), which close the
/// recordings and store the ends of runs also where the window could not go. False when the window
/// was left standing (see closeWindow).
bool endProgram(QQuickWindow *window, std::unique_ptr<QQmlEngine> engine);
/// The same for a program without a window.
void endProgram();
/// Ends the process with the exit code at once, without deleting what is left (a window left
/// standing by closeWindow, the application object, the statics): for a program whose end has put
/// everything away but could not delete its window.
[[noreturn]] void endProcess(int exitCode);

} // namespace Startup
