#pragma once

#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>
#include <QUrl>

// Opens web and mail links from inside an application image with the desktop's opener, started in
// an environment that no longer points into the image (its libraries would break the opener).
class ExternalUrlHandler : public QObject
{
    Q_OBJECT

public:
    explicit ExternalUrlHandler(QObject *parent = nullptr);
    ~ExternalUrlHandler() override;

    /// Installs a handler for the link schemes as a child of parent, only when "APPDIR" is set.
    static ExternalUrlHandler *install(QObject *parent);

    static QStringList schemes();
    static QStringList cleanedVariables();

    /// The environment with every folder inside appDir removed from the search-path variables; a
    /// variable left without folders is removed. An empty appDir leaves the environment unchanged.
    static QProcessEnvironment cleanedEnvironment(const QProcessEnvironment &environment, const QString &appDir);
    /// Where "xdg-open" lies on the PATH of the given environment; empty when it is not there.
    static QString openerProgram(const QProcessEnvironment &environment);

public slots:
    void handleUrl(const QUrl &url);

private:
    bool m_registered = false;
};

/// Called by main right after the application object exists.
void installExternalUrlHandler(QObject *parent);
