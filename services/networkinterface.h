#pragma once

#include <QByteArray>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The seam through which the status reporter and the update check send HTTP requests, so that
// tests can stand in for the network. Replies belong to the access manager until the caller
// deletes them.
class NetworkInterface
{
public:
    virtual ~NetworkInterface() = default;

    virtual QNetworkReply *get(const QNetworkRequest &request) = 0;
    virtual QNetworkReply *post(const QNetworkRequest &request, const QByteArray &body) = 0;
    virtual QNetworkReply *put(const QNetworkRequest &request, const QByteArray &body) = 0;
    virtual QNetworkReply *deleteResource(const QNetworkRequest &request) = 0;
};

// Forwards every request unchanged to an access manager of its own.
class QtNetworkAdapter final : public NetworkInterface
{
public:
    QtNetworkAdapter();
    ~QtNetworkAdapter() override;

    QtNetworkAdapter(const QtNetworkAdapter &) = delete;
    QtNetworkAdapter &operator=(const QtNetworkAdapter &) = delete;

    QNetworkReply *get(const QNetworkRequest &request) override;
    QNetworkReply *post(const QNetworkRequest &request, const QByteArray &body) override;
    QNetworkReply *put(const QNetworkRequest &request, const QByteArray &body) override;
    QNetworkReply *deleteResource(const QNetworkRequest &request) override;

private:
    QNetworkAccessManager *m_manager;
};
