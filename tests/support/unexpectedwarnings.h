#pragma once

// Every warning and every error message (qWarning, qCritical, QML's console.warn and console.error,
// a binding loop, a read through null) fails the test function during which it is printed (or,
// printed while a test file loads, the run), unless the test expects it with ignoreMessage() /
// ignoreWarning() or it is one of the expected messages below. The Qt Quick tests and the tests of
// the assembled window share this one handler and its one list.

#include <QMutex>
#include <QRegularExpression>
#include <QString>
#include <QtTest>

namespace UnexpectedWarnings {

// The known, intended messages: what the test machine lacks, and what the program says when a test
// makes it fail on purpose. Nothing here says anything about a page under test.
inline const char *const Expected[] = {
    // Qt's warning about a missing runtime folder when none is set up.
    "^QStandardPaths: ",
    // Qt Test's own spy, destroyed with a test's temporary objects while its target still emits.
    "^qrc:/qt-project\\.org/imports/QtTest/SignalSpy\\.qml:\\d+: (ReferenceError: qtest_count is not defined"
    "|Error: Invalid write to global property \"qtest_count\")$",
    // No sound server, no camera and a GUI thread held by the test: the media back end says so.
    "^PulseAudioService: pa_context_connect\\(\\) failed$",
    "^Warning: \"Failed to connect: Connection refused\"$",
    "^Failed to start video surface due to main thread blocked\\.$",
    "^Unable to set the pipeline to the paused state\\.$",
    // Qt's compatibility blur (under the glows and shadows) as the test machine's software OpenGL
    // builds its shader.
    "^qrc:/qt-project\\.org/imports/Qt5Compat/GraphicalEffects/GaussianBlur\\.qml:\\d+:\\d+: QML ShaderEffect: "
    "Cannot find member data$",
    // Streams, folders and signal files that tests make unreadable on purpose, and a keyring they
    // keep out of reach.
    "^VideoStreamController - cannot play ",
    "^SecretStore - could not store ",
    "^std::optional<QString> ParquetLogSource::open\\(const QStringList &\\) - ",
    "^JsonSignalParser::parse - rejected ",
    "^ComManager::onComInterfaceDiagnostic - \"[^\"]*\" : \"Failed to parse signal config file ",
    // A session read while a test holds the database.
    "^SessionDetailsDto SqliteDataAccessImpl::getSessionById\\(int\\) sessionQuery\\.exec\\(\\) failed, message "
    "QSqlError\\(\"5\", \"Unable to fetch row\", \"database is locked\"\\)$",
};

// The patterns that live Acceptance objects add, newest last.
inline QList<QRegularExpression> &acceptedForNow()
{
    static QList<QRegularExpression> patterns;
    return patterns;
}

inline QRecursiveMutex &acceptanceMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

// Accepts the messages that match the pattern for as long as it lives, in the test that makes it:
// for what a test causes on purpose at moments it does not choose, such as the reads of views that
// meet a database the test holds. A message that is certain to come is expected with
// ignoreMessage() instead, which also fails the test when it does not come.
class Acceptance
{
public:
    explicit Acceptance(const QString &pattern)
        : m_pattern(pattern)
    {
        const QMutexLocker lock(&acceptanceMutex());
        acceptedForNow().append(m_pattern);
    }
    ~Acceptance()
    {
        const QMutexLocker lock(&acceptanceMutex());
        acceptedForNow().removeOne(m_pattern);
    }
    Acceptance(const Acceptance &) = delete;
    Acceptance &operator=(const Acceptance &) = delete;

private:
    QRegularExpression m_pattern;
};

inline bool isExpected(const QString &message)
{
    {
        const QMutexLocker lock(&acceptanceMutex());
        for (const QRegularExpression &pattern : std::as_const(acceptedForNow())) {
            if (pattern.match(message).hasMatch())
                return true;
        }
    }
    static const QList<QRegularExpression> expected = [] {
        QList<QRegularExpression> patterns;
        for (const char *pattern : Expected)
            patterns.append(QRegularExpression(QString::fromUtf8(pattern)));
        return patterns;
    }();
    for (const QRegularExpression &pattern : expected) {
        if (pattern.match(message).hasMatch())
            return true;
    }
    return false;
}

inline QtMessageHandler &testLogHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// In front of Qt Test's own handler, which first drops the messages a test expects and then fails
// the test on a warning that matches a fail-on-warning pattern: this adds the pattern of exactly this
// message when it is not expected here. Qt Test fails on warnings only, so an error message is
// handed on as a warning of the same text (a test expects it as a warning).
inline void failOnUnexpectedWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    static QRecursiveMutex mutex;
    const QMutexLocker lock(&mutex);
    if ((type == QtWarningMsg || type == QtCriticalMsg) && !isExpected(message)) {
        QTest::failOnWarning(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(message)
                                                + QLatin1Char('$')));
        type = QtWarningMsg;
    }
    testLogHandler()(type, context, message);
}

/// Puts the handler in front of Qt Test's, once Qt Test has started its log (in a Qt Test program,
/// from the first test function on).
inline void install()
{
    if (testLogHandler())
        return;
    testLogHandler() = qInstallMessageHandler(failOnUnexpectedWarning);
}

} // namespace UnexpectedWarnings
