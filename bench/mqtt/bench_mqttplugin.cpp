// MQTT messages from a libmosquitto publisher thread through a private mosquitto broker on loopback
// into the real commqtt.so under Com::ComManager, beside a bare loop on the same stream (a
// libmosquitto subscriber calling extractSignalValues, no Qt event loop).
//
// Every published value is its sequence number, so a value "reaches" batchReceived when a sample
// shows it; the plug-in never overwrites an unsent value, so each message is one change of one
// signal's value.
//
// Throughput: 100,000 numeric messages over 16 topics, and 100,000 messages of one topic with a
// 16-member JSON object. Burst: 100,000 QoS 0 messages on one topic at full speed, zero lost.
#include "bench/common/arrivalwait.h"
#include "bench/log/benchratios.h"
#include "tests/mqtt/mosquittobroker.h"

#include "com/commanager.h"
#include "core/metatypes.h"
#include "plugins/mqtt/mqttpayload.h"

#include <QCoreApplication>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {

const int MessageCount = benchSize(100000, 2000);
// Also the number of members in a JSON message and of signals in every list, so counting 16 values
// per JSON message holds only while all three share this constant.
constexpr int Topics = 16;

enum class Stream { PlainTopics, JsonObject, OneTopic };

// Points to the broker that lives in main, which sets it before any stream runs. The publisher and
// both receivers take the port from here.
MosquittoBroker *g_broker = nullptr;

QString topicOf(int i)
{
    return QStringLiteral("bench/t%1").arg(i);
}

// Builds one signal list for both sides of the comparison: the bare loop turns it into a route
// table, the manager gets it as its signal list. Topics and member names must match what
// publishAll sends, or no value is extracted.
QList<ComSignalConfig> signalsFor(Stream stream)
{
    QList<ComSignalConfig> list;
    for (int i = 0; i < Topics; ++i) {
        ComSignalConfig config;
        config.dataSignal =
            DataSignalBuilder().setName(QStringLiteral("s%1").arg(i)).setDataType(DataType::Float64).setDescription({}).build();
        // OneTopic takes this branch too: all 16 topics are configured, but only the first one
        // gets messages.
        if (stream != Stream::JsonObject)
            config.mqtt = MqttSignalConfig{topicOf(i), std::nullopt};
        else
            config.mqtt = MqttSignalConfig{QStringLiteral("bench/json"), QStringLiteral("m%1").arg(i)};
        list.append(config);
    }
    return list;
}

// Publishes `count` messages as fast as the library takes them; returns the publish rate.
double publishAll(Stream stream, int count, int qos = 0)
{
    // With a null id the library makes up a random one, which requires the clean session flag.
    // Publisher and subscriber can then be connected at once without one taking over the other's
    // session.
    mosquitto *client = mosquitto_new(nullptr, true, nullptr);
    mosquitto_connect(client, "127.0.0.1", g_broker->port(), 60);
    // Counts the messages the library reports as sent. At QoS 0 that means written out, not
    // received by anyone.
    std::atomic<int> done{0};
    mosquitto_user_data_set(client, &done);
    mosquitto_publish_callback_set(client, [](mosquitto *, void *data, int) { ++*static_cast<std::atomic<int> *>(data); });
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        QByteArray payload;
        QByteArray topic;
        if (stream != Stream::JsonObject) {
            topic = topicOf(stream == Stream::OneTopic ? 0 : i % Topics).toUtf8();
            // Values start at 1 and rise, so a topic never repeats one: with 16 topics, bench/t3
            // gets 4, 20, 36. The plug-in run counts changes and would miss a repeated value.
            payload = QByteArray::number(i + 1);
        } else {
            topic = "bench/json";
            payload = "{";
            // All members carry the same number: the first message is {"m0":1,"m1":1, ...
            // "m15":1}.
            for (int m = 0; m < Topics; ++m)
                payload += (m ? ",\"m" : "\"m") + QByteArray::number(m) + "\":" + QByteArray::number(i + 1);
            payload += "}";
        }
        mosquitto_publish(client, nullptr, topic.constData(), int(payload.size()), payload.constData(), qos, false);
        // No network thread is started, so the library's socket work needs these calls. The
        // timeout of 0 keeps them from waiting.
        if (i % 64 == 0)
            mosquitto_loop(client, 0, 1);
    }
    // Drains what is still queued before the clock is read, so the rate covers sending and not
    // just queuing.
    while (done.load() < count)
        mosquitto_loop(client, 10, 1);
    const double rate = count / (double(timer.nsecsElapsed()) * 1e-9);
    mosquitto_disconnect(client);
    mosquitto_loop(client, 10, 1);
    mosquitto_destroy(client);
    return rate;
}

struct BareState
{
    MqttRouteTable table;
    std::atomic<qint64> messages{0};
};

void BM_BareLoop(benchmark::State &state, Stream stream)
{
    for (auto _ : state) {
        BareState bare;
        buildRouteTable(bare.table, signalsFor(stream));
        mosquitto *client = mosquitto_new(nullptr, true, &bare);
        // Runs inside mosquitto_loop on the calling thread. The payload is wrapped without a copy,
        // which is valid only during the callback, because the library frees the message
        // afterwards.
        mosquitto_message_callback_set(client, [](mosquitto *, void *data, const mosquitto_message *message) {
            auto *s = static_cast<BareState *>(data);
            const auto result = extractSignalValues(
                s->table, QString::fromUtf8(message->topic),
                QByteArray::fromRawData(static_cast<const char *>(message->payload), message->payloadlen));
            // A JSON message counts once however many values it yields, the same unit that the
            // plug-in run reports after its division.
            if (!result.values.isEmpty())
                ++s->messages;
        });
        mosquitto_connect(client, "127.0.0.1", g_broker->port(), 60);
        mosquitto_subscribe(client, nullptr, "bench/#", 0);
        // Up to about 200 ms for the connection and subscription to be acknowledged. QoS 0
        // messages published before the broker knows the subscription would not be delivered here.
        for (int i = 0; i < 20; ++i)
            mosquitto_loop(client, 10, 1);
        std::thread publisher([stream] { publishAll(stream, MessageCount); });
        QElapsedTimer timer;
        timer.start();
        // Restarted at each arrival: 3 s of silence ends the loop, so a lost message cannot hang
        // it. That silence is not measured: if the last message comes at 1.5 s, the loop ends at
        // about 4.5 s and reports 1.5 s.
        QElapsedTimer idle;
        idle.start();
        qint64 seen = 0;
        qint64 lastNs = 0;
        while (bare.messages.load() < MessageCount && idle.elapsed() < 3000) {
            mosquitto_loop(client, 10, 1);
            if (bare.messages.load() != seen) {
                seen = bare.messages.load();
                lastNs = timer.nsecsElapsed();
                idle.restart();
            }
        }
        publisher.join();
        mosquitto_disconnect(client);
        mosquitto_destroy(client);
        // Without arrivals lastNs is still 0, and a rate would divide by it.
        if (bare.messages.load() == 0) {
            state.SkipWithError("no message reached the bare loop");
            return;
        }
        state.SetIterationTime(double(lastNs) * 1e-9);
        state.counters["messages"] = double(bare.messages.load());
    }
}

struct PluginRun
{
    qint64 messages = 0;
    double seconds = 0;
    double publishRate = 0;
    qint64 rssGrowthKb = 0;
};

// The second field of statm is the resident set in pages: 567 pages of 4096 bytes give 2268 KB.
// Returns 0 if the file cannot be opened.
qint64 residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

PluginRun runThroughPlugin(Stream stream, int count)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("plugins"));
    QFile::copy(QStringLiteral(TANDEMIX_PLUGIN_DIR "/commqtt.so"), root.filePath(QStringLiteral("plugins/commqtt.so")));
    Com::ComManager manager(root.path());
    QCoreApplication::processEvents();
    PluginRun run;
    // NaN differs from every number, so the first value of each signal counts as a change.
    QList<double> previous(Topics, NAN);
    QObject::connect(&manager, &Com::ComManager::batchReceived, &manager,
                     [&run, &previous](const QString &, const DataBatch &batch) {
                         for (const DataSample &sample : batch.samples) {
                             for (int i = 0; i < sample.values.size() && i < Topics; ++i) {
                                 const double v = sample.values.at(i);
                                 // A sample may show a signal's old value again or NaN for none;
                                 // neither is a new message.
                                 if (!std::isnan(v) && v != previous.at(i)) {
                                     previous[i] = v;
                                     ++run.messages;
                                 }
                             }
                         }
                     });
    const QString name = QStringLiteral("Bench");
    manager.setSignalList(name, signalsFor(stream));
    manager.connectInterface({{"brokerUrl", "127.0.0.1"}, {"port", g_broker->port()}}, name, QStringLiteral("MQTT"));
    QElapsedTimer wait;
    wait.start();
    // Subscribed: the instance waits for its first message.
    while (manager.comState(name) != Enums::ComState::WaitingForData && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(200);

    // A JSON message carries all 16 values: count it once.
    const qint64 perMessage = stream == Stream::JsonObject ? Topics : 1;
    // Taken once connected, so the growth leaves out loading the plug-in. It does include the
    // publisher's own buffers, which live in this process.
    const qint64 rssBefore = residentKb();
    std::thread publisher([&run, stream, count] { run.publishRate = publishAll(stream, count); });
    // Waits for value changes, not messages: 100,000 JSON messages make 1,600,000.
    const qint64 lastNs = waitForArrivals([&run] { return run.messages; }, qint64(count) * perMessage, 3000);
    // publishRate is written by that thread and may be read only after the join.
    publisher.join();
    run.rssGrowthKb = residentKb() - rssBefore;
    // Rounds down, so a JSON message with a missing value is not counted: 1,599,999 changes give
    // 99,999 messages.
    run.messages /= perMessage;
    run.seconds = double(lastNs) * 1e-9;
    manager.disConnect(name);
    return run;
}

void BM_ThroughComManager(benchmark::State &state, Stream stream)
{
    for (auto _ : state) {
        const PluginRun run = runThroughPlugin(stream, MessageCount);
        if (run.messages == 0) {
            state.SkipWithError("no message came through the plug-in");
            return;
        }
        state.SetIterationTime(run.seconds);
        state.counters["messages"] = double(run.messages);
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerSharedMetaTypes();
    QCoreApplication app(argc, argv);
    // Must precede every other libmosquitto call, and runs before any publisher thread exists.
    mosquitto_lib_init();
    MosquittoBroker broker;
    if (!broker.start()) {
        std::fprintf(stderr, "cannot start mosquitto\n");
        return 1;
    }
    g_broker = &broker;
    // One iteration is a whole stream; the fixed count keeps the library from repeating it to fill
    // its minimum time. The names are the keys that the rates below look up.
    for (const auto &[name, stream] : {std::pair{"BarePlain", Stream::PlainTopics}, std::pair{"BareJson", Stream::JsonObject}})
        benchmark::RegisterBenchmark(name, BM_BareLoop, stream)->Iterations(1)->UseManualTime();
    for (const auto &[name, stream] :
         {std::pair{"PluginPlain", Stream::PlainTopics}, std::pair{"PluginJson", Stream::JsonObject}})
        benchmark::RegisterBenchmark(name, BM_ThroughComManager, stream)->Iterations(1)->UseManualTime();
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    const auto rate = [&reporter](const char *name) {
        return reporter.counter(name, "messages") / reporter.seconds(name);
    };
    std::printf("messages/s: plain bare %.0f, plug-in %.0f; JSON bare %.0f, plug-in %.0f\n", rate("BarePlain"),
                rate("PluginPlain"), rate("BareJson"), rate("PluginJson"));
    printRatio("mqtt plain messages/s through commqtt.so / bare libmosquitto loop", rate("PluginPlain") / rate("BarePlain"), 0.6);
    printRatio("mqtt JSON messages/s through commqtt.so / bare libmosquitto loop", rate("PluginJson") / rate("BareJson"), 0.8);

    // Run directly rather than as a registered benchmark, since the count of arrivals matters here
    // and not the time.
    const PluginRun burst = runThroughPlugin(Stream::OneTopic, MessageCount);
    std::printf("burst: published at %.0f/s, %lld of %d arrived, drained after %.2f s, memory growth %lld KB\n",
                burst.publishRate, static_cast<long long>(burst.messages), MessageCount, burst.seconds,
                static_cast<long long>(burst.rssGrowthKb));
    if (burst.messages == 0)
        BenchVerdict::fail("mqtt burst: no message came through the plug-in");
    const bool burstWhole = BenchVerdict::target(burst.messages == MessageCount);
    std::printf("RATIO %-60s %9lld   target 0   %s\n", "mqtt burst messages lost",
                static_cast<long long>(MessageCount - burst.messages), burstWhole ? "met" : "NOT MET");
    return BenchVerdict::exitStatus();
}
