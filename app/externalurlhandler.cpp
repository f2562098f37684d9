/*
 * Takes over the opening of web and mail links from QDesktopServices. Inside an image, handleUrl
 * starts xdg-open itself, in an environment stripped of the image's own folders; elsewhere it
 * passes the link back to QDesktopServices. A link that could not be opened is emitted as
 * linkNotOpened, which installExternalUrlHandler turns into a message for the Backend.
 */
#include "app/externalurlhandler.h"

#include "app/backend.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

bool liesInside(const QString &path, const QString &cleanAppDir)
{
    const QString cleanPath = QDir::cleanPath(path);
    // The added slash keeps a sibling out: "/tmp/app2/lib" starts with "/tmp/app" but does not lie
    // inside it.
    return cleanPath == cleanAppDir || cleanPath.startsWith(cleanAppDir + QLatin1Char('/'));
}

} // namespace

ExternalUrlHandler::ExternalUrlHandler(bool insideImage, QObject *parent)
    : QObject(parent)
    , m_insideImage(insideImage)
{
}

ExternalUrlHandler::~ExternalUrlHandler()
{
    // An object made by the constructor alone has set no handlers, so it must not unset those of
    // the installed one.
    if (!m_registered)
        return;
    for (const QString &scheme : schemes())
        QDesktopServices::unsetUrlHandler(scheme);
}

ExternalUrlHandler *ExternalUrlHandler::install(QObject *parent)
{
    auto *handler = new ExternalUrlHandler(qEnvironmentVariableIsSet("APPDIR"), parent);
    handler->m_registered = true;
    for (const QString &scheme : schemes())
        QDesktopServices::setUrlHandler(scheme, handler, "handleUrl");
    return handler;
}

QStringList ExternalUrlHandler::schemes()
{
    return {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")};
}

QStringList ExternalUrlHandler::cleanedVariables()
{
    return {QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral("LD_PRELOAD"),    QStringLiteral("QT_PLUGIN_PATH"),
            QStringLiteral("QML_IMPORT_PATH"), QStringLiteral("QML2_IMPORT_PATH"), QStringLiteral("XDG_DATA_DIRS"),
            QStringLiteral("GST_PLUGIN_SYSTEM_PATH"), QStringLiteral("GTK_PATH"), QStringLiteral("PATH")};
}

QProcessEnvironment ExternalUrlHandler::cleanedEnvironment(const QProcessEnvironment &environment,
                                                           const QString &appDir)
{
    if (appDir.isEmpty())
        return environment;
    const QString cleanAppDir = QDir::cleanPath(appDir);
    QProcessEnvironment cleaned = environment;
    for (const QString &variable : cleanedVariables()) {
        if (!cleaned.contains(variable))
            continue;
        QStringList kept;
        for (const QString &part : cleaned.value(variable).split(QLatin1Char(':'))) {
            // With appDir "/tmp/app", a PATH of "/tmp/app/usr/bin:/usr/bin" becomes "/usr/bin".
            // Empty parts are kept, since they can have a meaning of their own in such lists.
            if (part.isEmpty() || !liesInside(part, cleanAppDir))
                kept.append(part);
        }
        // A variable that held nothing but image folders is removed rather than set to an empty
        // text, which some programs read differently from an unset one.
        if (kept.isEmpty())
            cleaned.remove(variable);
        else
            cleaned.insert(variable, kept.join(QLatin1Char(':')));
    }
    return cleaned;
}

QString ExternalUrlHandler::openerProgram(const QProcessEnvironment &environment)
{
    QStringList folders;
    for (const QString &folder : environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'))) {
        // An empty entry would mean the working folder; an opener is never taken from there.
        if (!folder.isEmpty())
            folders.append(folder);
    }
    // findExecutable searches this process's own PATH when given no folders, which would bring the
    // image's folders back in.
    if (folders.isEmpty())
        return {};
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"), folders);
}

QString ExternalUrlHandler::unopenedLinkText(const QUrl &url)
{
    // path() leaves out a mail link's query, such as its subject, so only the recipient is shown.
    if (url.scheme() == QLatin1String("mailto"))
        return tr("No mail program could be started. Write to: %1").arg(url.path());
    return tr("No web browser could be started. Open this address yourself: %1").arg(url.toDisplayString());
}

void ExternalUrlHandler::handleUrl(const QUrl &url)
{
    // Called again from inside its handler, QDesktopServices goes the desktop's usual way.
    const bool opened = m_insideImage ? openInsideImage(url) : QDesktopServices::openUrl(url);
    if (!opened)
        emit linkNotOpened(url);
}

bool ExternalUrlHandler::openInsideImage(const QUrl &url)
{
    const QProcessEnvironment environment =
            cleanedEnvironment(QProcessEnvironment::systemEnvironment(), qEnvironmentVariable("APPDIR"));
    // Looked up on the cleaned PATH: an opener shipped inside the image would run with the image's
    // libraries again.
    const QString program = openerProgram(environment);
    if (program.isEmpty()) {
        qWarning() << "ExternalUrlHandler: xdg-open not found, cannot open" << url;
        return false;
    }
    QProcess process;
    process.setProgram(program);
    // The link is one argument and passes through no shell, so characters such as & need no
    // quoting.
    process.setArguments({QString::fromUtf8(url.toEncoded(QUrl::FullyEncoded))});
    process.setProcessEnvironment(environment);
    // Success means only that xdg-open was started; what it does with the link afterwards is not
    // reported here.
    if (!process.startDetached()) {
        qWarning() << "ExternalUrlHandler: could not start" << program << "-" << process.errorString();
        return false;
    }
    return true;
}

void installExternalUrlHandler(QObject *parent)
{
    ExternalUrlHandler *handler = ExternalUrlHandler::install(parent);
    // With the handler as context object, the connection ends together with it.
    QObject::connect(handler, &ExternalUrlHandler::linkNotOpened, handler, [](const QUrl &url) {
        Backend::instance()->reportUnopenedLink(ExternalUrlHandler::unopenedLinkText(url));
    });
}
