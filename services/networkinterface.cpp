/*
 * Hands each HTTP request to an access manager that the adapter creates and deletes itself.
 */
#include "services/networkinterface.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

QtNetworkAdapter::QtNetworkAdapter()
    : m_manager(new QNetworkAccessManager)
{
}

QtNetworkAdapter::~QtNetworkAdapter()
{
    // Replies are children of the manager, so those still undeleted go with it, and callers must
    // not use their pointers afterwards.
    delete m_manager;
}

QNetworkReply *QtNetworkAdapter::get(const QNetworkRequest &request)
{
    return m_manager->get(request);
}

QNetworkReply *QtNetworkAdapter::post(const QNetworkRequest &request, const QByteArray &body)
{
    return m_manager->post(request, body);
}

QNetworkReply *QtNetworkAdapter::put(const QNetworkRequest &request, const QByteArray &body)
{
    return m_manager->put(request, body);
}

QNetworkReply *QtNetworkAdapter::deleteResource(const QNetworkRequest &request)
{
    return m_manager->deleteResource(request);
}
