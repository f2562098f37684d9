#include "serialconnectionmanager.h"

#include "serialconnection.h"

bool SerialConnectionManager::addConnection(const SerialConfigData &configData)
{
    return addConnectionOf<SerialConnection>(configData.instanceName, [this](SerialConnection *connection) {
        using C = SerialConnection;
        using M = SerialConnectionManager;
        using Kind = ReportQueue::Kind;
        forwardFromConnection(connection, &C::diagnosticOccurred, &M::diagnosticOccurred, Kind::Prompt);
        forwardFromConnection(connection, &C::frameDropped, &M::frameDropped, Kind::Bulk);
        forwardFromConnection(connection, &C::signalsDiscovered, &M::signalsDiscovered, Kind::Prompt);
    });
}

bool SerialConnectionManager::connect(const SerialConfigData &configData)
{
    return withConnection<SerialConnection>(configData.instanceName, "connect",
                                            [&configData](SerialConnection *connection) {
                                                connection->connect(configData);
                                            });
}
