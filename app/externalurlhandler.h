#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

// Every web and mail link of the program passes here (QDesktopServices hands them over), so that a
// link no program could open is said, with its address, instead of doing nothing visible. Inside an
// application image the desktop's opener is started in an environment that no longer points into the
// image (its libraries would break the opener); elsewhere the desktop's usual way opens the link.
class ExternalUrlHandler : public QObject
{
    Q_OBJECT

public:
    /// insideImage: open links with the opener on the cleaned PATH rather than the desktop's way.
    explicit ExternalUrlHandler(bool insideImage = false, QObject *parent = nullptr);
    ~ExternalUrlHandler() override;

    /// Installs a handler for the link schemes as a child of parent; inside an image when "APPDIR" is set.
    static ExternalUrlHandler *install(QObject *parent);

    /// The notice for a link that could not be opened: it names the address to open by hand.
    static QString unopenedLinkText(const QUrl &url);

    static QStringList schemes();
    static QStringList cleanedVariables();

    /// The environment with every folder inside appDir removed from the search-path variables; a
    /// variable left without folders is removed. An empty appDir leaves the environment unchanged.
    static QProcessEnvironment cleanedEnvironment(const QProcessEnvironment &environment, const QString &appDir);
    /// Where "xdg-open" lies on the PATH of the given environment; empty when it is not there.
    static QString openerProgram(const QProcessEnvironment &environment);

public slots:
    void handleUrl(const QUrl &url);

signals:
    /// No program could be started for the link.
    void linkNotOpened(const QUrl &url);

private:
    bool openInsideImage(const QUrl &url);

    bool m_insideImage = false;
    bool m_registered = false;
};

/// Called by main right after the application object exists; links that cannot be opened are shown
/// to the user as a notice.
void installExternalUrlHandler(QObject *parent);
