#pragma once

#include <QObject>
#include <QString>

// The Help menu's actions and the facts of the About dialog.
class HelpActions : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(QString qtVersion READ qtVersion CONSTANT)
    Q_PROPERTY(QString systemInfo READ systemInfo CONSTANT)
    Q_PROPERTY(QString thirdPartyNotices READ thirdPartyNotices CONSTANT)
    Q_PROPERTY(QString settingsPath READ settingsPath CONSTANT)

public:
    static constexpr char NoticesResource[] = ":/res/THIRDPARTY-NOTICES.txt";

    /// The process-wide instance, constructed on first use without parent.
    static HelpActions &instance();

    explicit HelpActions(QObject *parent = nullptr);

    QString appVersion() const;
    QString qtVersion() const;
    /// Four lines for a support request: version, operating system, architecture, Qt.
    QString systemInfo() const;
    QString thirdPartyNotices();
    QString settingsPath() const;

    Q_INVOKABLE void openDocumentation();
    Q_INVOKABLE void contactUs();
    Q_INVOKABLE void copySystemInfo();

private:
    QString m_notices;
};
