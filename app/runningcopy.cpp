#include "app/runningcopy.h"

#include "app/runningcopychannel.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

RunningCopy::RunningCopy(const QString &databasePath, QObject *parent)
    : QObject(parent)
    , m_databasePath(databasePath)
    , m_mark(lockPath(databasePath))
{
}

RunningCopy::~RunningCopy()
{
    release();
}

RunningCopy::Claim RunningCopy::claim()
{
    if (m_mark.isHeld())
        return Claim::Taken;
    switch (m_mark.hold()) {
    case Log::MarkFile::Outcome::HeldElsewhere:
        return Claim::HeldElsewhere;
    case Log::MarkFile::Outcome::Failed:
        qWarning().noquote() << "RunningCopy::claim -" << m_mark.errorString() + QLatin1Char(';')
                             << "a second Tandemix on this data folder would not be noticed";
        return Claim::NotChecked;
    case Log::MarkFile::Outcome::Held:
        break;
    }
    m_listener = new ShowWindowListener(this);
    connect(m_listener, &ShowWindowListener::showWindowRequested, this, &RunningCopy::showWindowRequested);
    m_listener->listen(serverPath(m_databasePath));
    return Claim::Taken;
}

void RunningCopy::release()
{
    delete m_listener;
    m_listener = nullptr;
    m_mark.release(Log::MarkFile::Removal::KeepFile);
}

QString RunningCopy::lockPath(const QString &databasePath)
{
    return databasePath + QStringLiteral(".running");
}

QString RunningCopy::serverPath(const QString &databasePath)
{
    // In the runtime folder, which only this user may enter (Qt gives none that is not so): no other
    // user can take the name first or answer on it. One name per lock file, so that copies on other
    // data folders do not meet; kept short, since a socket's path has about a hundred bytes.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return {};
    const QFileInfo lock(lockPath(databasePath));
    const QString path = lock.exists() ? lock.canonicalFilePath() : lock.absoluteFilePath();
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha1).toHex();
    return folder + QStringLiteral("/tandemix-") + QString::fromLatin1(digest.left(20));
}
