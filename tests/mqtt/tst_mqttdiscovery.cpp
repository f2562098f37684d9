// The discovery throttle of one broker link, on a clock the test moves, against a private mosquitto broker.
#include "tests/mqtt/mosquittobroker.h"
#include "mqttconnection.h"

#include "core/metatypes.h"

#include <QtTest>

class MqttDiscoveryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerSharedMetaTypes(); }

    // A topic yields again only when more than 249 ms passed since it last did; other topics are
    // not held back. Each round ends with a message on a fresh topic: once its item is in, the
    // broker has delivered (and the link handled) everything published before it.
    void aTopicYieldsAgainOnlyAfterTheThrottle()
    {
        MosquittoBroker broker;
        QVERIFY(broker.start());
        qint64 now = 1000;
        MqttConnection connection(QStringLiteral("Plant"));
        connection.setMonotonicClock([&now] { return now; });
        QStringList items;
        connect(&connection, &MqttConnection::discoveryItemFound, this,
                [&items](const QString &, const DiscoveredItem &item) { items << item.label + '=' + item.preview; });
        connection.startDiscovery({{"brokerUrl", "127.0.0.1"}, {"port", broker.port()}, {"clientId", "tandemix-client"}});
        QTRY_VERIFY(broker.log().contains("tandemix-client-discovery 0 #"));

        QVERIFY(broker.publish({{"plant/line1", "{\"a\":1}"}, {"plant/line1", "{\"a\":5}"}, {"mark/1", "1"}}));
        QTRY_VERIFY(items.contains("mark/1=1"));
        QCOMPARE(items, (QStringList{"plant/line1.a=1", "mark/1=1"}));

        now += 249;
        QVERIFY(broker.publish({{"plant/line1", "{\"a\":7}"}, {"mark/2", "2"}}));
        QTRY_VERIFY(items.contains("mark/2=2"));
        QCOMPARE(items, (QStringList{"plant/line1.a=1", "mark/1=1", "mark/2=2"}));

        now += 1;
        QVERIFY(broker.publish({{"plant/line1", "{\"a\":9}"}, {"mark/3", "3"}}));
        QTRY_VERIFY(items.contains("mark/3=3"));
        QCOMPARE(items, (QStringList{"plant/line1.a=1", "mark/1=1", "mark/2=2", "plant/line1.a=9", "mark/3=3"}));
        connection.stopDiscovery();
    }
};

QTEST_GUILESS_MAIN(MqttDiscoveryTest)
#include "tst_mqttdiscovery.moc"
