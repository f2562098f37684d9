// QML types for the sessions page tests that need a device behind an interface.

#include "tests/serial/pseudoterminal.h"

#include <QCoreApplication>
#include <QObject>
#include <QQmlEngine>

// A pseudo-terminal pair standing in for a serial device: the page opens path like any serial
// port, the test writes what the device sends.
class PseudoTerminalDevice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path CONSTANT)

public:
    QString path() const { return m_terminal.slavePath(); }
    Q_INVOKABLE bool write(const QString &text) { return m_terminal.write(text.toUtf8()); }

private:
    PseudoTerminal m_terminal;
};

static void registerSessionFixture()
{
    qmlRegisterType<PseudoTerminalDevice>("SessionTest", 1, 0, "PseudoTerminal");
}
Q_COREAPP_STARTUP_FUNCTION(registerSessionFixture)

#include "sessionfixture.moc"
