/*
 * Checks the MQTT payload helpers as plain functions, with no broker or network. Path strings go
 * through the parser and are flattened to short text for comparison. Signal lists become a route
 * table, and payloads run against that table must give the expected values or diagnostics. The
 * leaf walk is tied back to the parser, since each path it reports must parse and resolve to a
 * number in the same document. The remaining tests pin user-facing error texts and the range of
 * reconnect delays, so changing a message means changing its row here.
 */
#include "mqttconnection.h"
#include "mqttpayload.h"
#include "tests/support/testsignals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// "k:name", "i:3" per step.
QStringList describe(const QList<JsonPathSegment> &segments)
{
    QStringList out;
    // A negative index marks a key step, so the index is tested first and the key is read only for
    // those steps. Parsing $.data[2].value thus gives k:data, i:2, k:value.
    for (const JsonPathSegment &s : segments)
        out << (s.index < 0 ? QStringLiteral("k:") + s.key : QStringLiteral("i:%1").arg(s.index));
    return out;
}

// Wraps the document's root as one value, as the leaf walk and path resolver take it. Text that
// does not parse gives an empty object, because a null document is not an array, so a typo in a
// row shows up as missing leaves rather than as a parse error.
QJsonValue jsonOf(const QByteArray &text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once per row,
// so the column names and types in each pair must match what QFETCH asks for.
class TestMqttPayload : public QObject
{
    Q_OBJECT

private slots:
    // An empty error column means the path must parse. Steps are compared only then, so the empty
    // step list in the failing rows is just a filler.
    void pathGrammar_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("error");
        // An empty path and a lone $ both succeed with no steps, which addresses the root itself.
        QTest::addRow("empty") << "" << QStringList() << "";
        QTest::addRow("root only") << " $ " << QStringList() << "";
        QTest::addRow("bare") << "temp" << QStringList{"k:temp"} << "";
        QTest::addRow("root, index, keys") << "$.data[2].value" << QStringList{"k:data", "i:2", "k:value"} << "";
        QTest::addRow("index") << "[0]" << QStringList{"i:0"} << "";
        QTest::addRow("root indexes") << "$[0][1]" << QStringList{"i:0", "i:1"} << "";
        QTest::addRow("quoted keys") << "['a.b'][\"x\"]" << QStringList{"k:a.b", "k:x"} << "";
        QTest::addRow("inner space") << "a b.c" << QStringList{"k:a b", "k:c"} << "";
        // Blanks and leading zeros inside the brackets are accepted, and the digits are read as
        // decimal: 007 is 7.
        QTest::addRow("padded index") << "[ 007 ]" << QStringList{"i:7"} << "";
        QTest::addRow("dollar and letter is a key") << "$a" << QStringList{"k:$a"} << "";
        QTest::addRow("other quote inside") << "['say \"hi\"']" << QStringList{"k:say \"hi\""} << "";
        QTest::addRow("leading dot") << ".a" << QStringList() << "a path cannot start with '.'";
        // Positions count from 1. In a..b the key is missing where the second dot stands, the
        // third character. In the next row the path ends after two characters, so position 3 is
        // one past its end.
        QTest::addRow("double dot") << "a..b" << QStringList() << "empty key at position 3";
        QTest::addRow("trailing dot") << "a." << QStringList() << "empty key at position 3";
        QTest::addRow("bracket in key") << "a]b" << QStringList() << "unexpected ']' at position 2";
        QTest::addRow("after bracket") << "a[0]b" << QStringList() << "unexpected 'b' at position 5";
        QTest::addRow("open index") << "a[0" << QStringList() << "unterminated '['";
        QTest::addRow("lone bracket") << "a[" << QStringList() << "unterminated '['";
        QTest::addRow("open quote") << "a['x" << QStringList() << "unterminated quote";
        QTest::addRow("quote then text") << "a['x'y]" << QStringList() << "expected ']' after quoted key";
        QTest::addRow("negative") << "a[-1]" << QStringList()
                                  << "array index must be a whole number of 0 or more, not '-1'";
        QTest::addRow("letters") << "a[x]" << QStringList() << "array index must be a whole number of 0 or more, not 'x'";
        QTest::addRow("empty index") << "a[]" << QStringList() << "array index must be a whole number of 0 or more, not ''";
        // One more than the largest 32-bit int. It must be refused with the same text as a
        // non-number, not wrapped to a negative index, which would read as a key step.
        QTest::addRow("beyond int") << "[2147483648]" << QStringList()
                                    << "array index must be a whole number of 0 or more, not '2147483648'";
    }

    void pathGrammar()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, steps);
        QFETCH(QString, error);
        QString reason;
        const auto parsed = parseJsonPath(path, &reason);
        // Success and an expected error must exclude each other before either side is compared.
        // The reason is looked at only after a failed parse.
        QCOMPARE(parsed.has_value(), error.isEmpty());
        if (parsed)
            QCOMPARE(describe(*parsed), steps);
        else
            QCOMPARE(reason, error);
    }

    // Five signals cover each outcome: a plain route, no topic, a wildcard topic, a bad path and a
    // padded but valid path.
    void routeTable()
    {
        MqttRouteTable table;
        buildRouteTable(table, {TestSignals::mqttSignal("a", "plant/t"), TestSignals::mqttSignal("none", std::nullopt),
                                TestSignals::mqttSignal("wild", "plant/+"), TestSignals::mqttSignal("bad", "plant/j", QStringLiteral(" a.. ")),
                                TestSignals::mqttSignal("j", "plant/j", QStringLiteral(" $.v "))});
        // The count covers all signals given, including the three that get no route. A signal
        // without a topic is left out silently, while the other two each add an error.
        QCOMPARE(table.signalCount, 5);
        QCOMPARE(table.routes.size(), 2);
        // The index refers to the position in the list passed in, not among the signals that were
        // routed. The rejected signal on the same topic leaves no entry, so the first route there
        // belongs to the fifth signal, index 4.
        QCOMPARE(table.routes.value("plant/j").first().signalIndex, 4);
        QCOMPARE(table.routes.value("plant/j").first().pathText, QStringLiteral("$.v"));
        // Errors come in signal order. The path is trimmed before it is parsed: in 'a..' the
        // missing key is at position 3, whereas counting the leading blank would give 4.
        QCOMPARE(table.errors,
                 QStringList({"Signal 'wild': topic 'plant/+' contains a wildcard; a signal needs one exact topic",
                              "Signal 'bad': jsonPath 'a..' is not valid (empty key at position 3)"}));
    }

    // Each row sets up one signal on topic t and expects either one value or one diagnostic, never
    // both. The keys show how diagnostics are grouped: by topic alone for a payload that is
    // unreadable as a whole, by topic and path, joined by a newline, for a problem at one path.
    void extraction_data()
    {
        QTest::addColumn<QString>("path"); // jsonPath of the one signal; "-" for none
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("value"); // number, or empty
        QTest::addColumn<QString>("key");   // diagnostic key, or empty
        QTest::addColumn<QString>("message");

        const QString parse = QStringLiteral("Could not parse payload for topic 't': '%1'");
        QTest::addRow("spaces around") << "-" << QByteArray(" 3.5 ") << "3.5" << "" << "";
        QTest::addRow("exponent") << "-" << QByteArray("1e3") << "1000" << "" << "";
        QTest::addRow("TRUE") << "-" << QByteArray("TRUE") << "1" << "" << "";
        QTest::addRow("false") << "-" << QByteArray("false") << "0" << "" << "";
        QTest::addRow("$ is plain") << "$" << QByteArray("7") << "7" << "" << "";
        // Numbers follow the C notation with a decimal point. A comma, a hex prefix and words such
        // as on are refused rather than partly read, so 3,5 does not become 3.
        QTest::addRow("comma") << "-" << QByteArray("3,5") << "" << "payload-parse:t" << parse.arg("3,5");
        QTest::addRow("hex") << "-" << QByteArray("0x10") << "" << "payload-parse:t" << parse.arg("0x10");
        QTest::addRow("on") << "-" << QByteArray("on") << "" << "payload-parse:t" << parse.arg("on");
        QTest::addRow("empty") << "-" << QByteArray() << "" << "payload-parse:t" << parse.arg("");
        QTest::addRow("json without path")
            << "-" << QByteArray("\n{\"a\":1}") << "" << "payload-json:t"
            << "Payload on topic 't' is JSON but the signal has no jsonPath. Discover the topic again to pick its "
               "fields: {\"a\":1}";
        // A form feed is not whitespace in JSON, so the brace after it does not make this a JSON
        // payload, unlike the newline in the row before. The preview still drops it, leaving only
        // the brace in the message.
        QTest::addRow("form feed is not json") << "-" << QByteArray("\f{") << "" << "payload-parse:t" << parse.arg("{");
        QTest::addRow("number member") << "a" << QByteArray("{\"a\":7}") << "7" << "" << "";
        QTest::addRow("bool member") << "a" << QByteArray("{\"a\":true}") << "1" << "" << "";
        QTest::addRow("numeric string") << "a" << QByteArray("{\"a\":\" 12 \"}") << "12" << "" << "";
        QTest::addRow("text string") << "a" << QByteArray("{\"a\":\"abc\"}") << "" << "json-path:t\na"
                                     << "Value at 'a' on topic 't' is \"abc\", not a number";
        // The quoted string is cut to 60 characters with no ellipsis, unlike the payload preview.
        QTest::addRow("long string cut to 60")
            << "a" << QByteArray("{\"a\":\"" + QByteArray(80, 'x') + "\"}") << "" << "json-path:t\na"
            << "Value at 'a' on topic 't' is \"" + QString(60, 'x') + "\", not a number";
        QTest::addRow("null") << "a" << QByteArray("{\"a\":null}") << "" << "json-path:t\na"
                              << "Value at 'a' on topic 't' is null, not a number";
        QTest::addRow("array") << "a" << QByteArray("{\"a\":[1]}") << "" << "json-path:t\na"
                               << "Value at 'a' on topic 't' is an array, not a number";
        QTest::addRow("object") << "a" << QByteArray("{\"a\":{}}") << "" << "json-path:t\na"
                                << "Value at 'a' on topic 't' is an object, not a number";
        QTest::addRow("nothing there") << "b" << QByteArray("{\"a\":1}") << "" << "json-path:t\nb"
                                       << "Nothing at 'b' in the payload on topic 't': {\"a\":1}";
        // Steps do not convert between kinds: an index does not find the member named 0, and in
        // the next row the key 0 does not find the first array element.
        QTest::addRow("index does not match object") << "[0]" << QByteArray("{\"0\":1}") << "" << "json-path:t\n[0]"
                                                     << "Nothing at '[0]' in the payload on topic 't': {\"0\":1}";
        QTest::addRow("key does not match array") << "0" << QByteArray("[5]") << "" << "json-path:t\n0"
                                                  << "Nothing at '0' in the payload on topic 't': [5]";
        // A bare number is a fine payload for a signal without a path, but a signal with one needs
        // an object or array to walk.
        QTest::addRow("not json")
            << "a" << QByteArray("42") << "" << "json-invalid:t"
            << "Payload on topic 't' is not a JSON object or array (illegal value): 42";
        // The key and the message both use the trimmed path, so padding does not make a separate
        // diagnostic.
        QTest::addRow("padded path in key") << " a " << QByteArray("{\"b\":1}") << "" << "json-path:t\na"
                                            << "Nothing at 'a' in the payload on topic 't': {\"b\":1}";
    }

    void extraction()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, payload);
        QFETCH(QString, value);
        QFETCH(QString, key);
        QFETCH(QString, message);
        MqttRouteTable table;
        // The dash stands for no path at all, which differs from $, a path that is present but has
        // no steps.
        buildRouteTable(table, {TestSignals::mqttSignal("s", "t", path == "-" ? std::nullopt : std::optional<QString>(path))});
        const MqttExtractResult result = extractSignalValues(table, "t", payload);
        if (value.isEmpty()) {
            QVERIFY(result.values.isEmpty());
        } else {
            QCOMPARE(result.values.size(), 1);
            QCOMPARE(result.values.first().value, value.toDouble());
        }
        if (key.isEmpty()) {
            QVERIFY(result.diagnostics.isEmpty());
        } else {
            QCOMPARE(result.diagnostics.size(), 1);
            QCOMPARE(result.diagnostics.first().key, key);
            QCOMPARE(result.diagnostics.first().message, message);
        }
    }

    // Three signals share one topic, one without a path and two with. It checks that a payload
    // suiting only some of them still serves those, and that a shared failure is reported once.
    void oneParsePerMessage()
    {
        MqttRouteTable table;
        buildRouteTable(table, {TestSignals::mqttSignal("plain", "t"), TestSignals::mqttSignal("a", "t", QStringLiteral("a")),
                                TestSignals::mqttSignal("b", "t", QStringLiteral("b"))});
        MqttExtractResult result = extractSignalValues(table, "t", "5");
        QCOMPARE(result.values.size(), 1);
        QCOMPARE(result.diagnostics.size(), 1);
        // Both signals with a path fail on the bare 5, yet there is one diagnostic, because its
        // key names only the topic. The plain signal still gets its value.
        QCOMPARE(result.diagnostics.first().key, QStringLiteral("json-invalid:t"));
        result = extractSignalValues(table, "t", "{\"a\":1,\"b\":2}");
        QCOMPARE(result.values.size(), 2);
        QCOMPARE(result.diagnostics.size(), 1);
        // Now the roles swap: a and b get 1 and 2, and the plain signal reports that it has no
        // path into the JSON.
        QCOMPARE(result.diagnostics.first().key, QStringLiteral("payload-json:t"));
        QVERIFY(extractSignalValues(table, "other", "1").values.isEmpty());
    }

    void preview()
    {
        QCOMPARE(payloadPreview("a\n\tb  c", 120), QStringLiteral("a b c"));
        QCOMPARE(payloadPreview(QByteArray(120, 'x'), 120), QString(120, 'x'));
        // The limit counts text before the ellipsis, so a cut preview is 121 characters long.
        // Exactly 120 characters, as above, are left uncut.
        QCOMPARE(payloadPreview(QByteArray(200, 'x'), 120), QString(120, 'x') + QChar(0x2026));
    }

    void leafWalk_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("leaves"); // "path=text"
        QTest::addRow("members") << QByteArray("{\"a\":1,\"b\":2,\"c\":\"x\"}") << QStringList{"a=1", "b=2"};
        // Leaves come in key order, since QJsonObject sorts its members: f, s, t. The string ok
        // and the null are dropped because neither gives a number, and the numeric string keeps
        // its text.
        QTest::addRow("strings and booleans")
            << QByteArray("{\"s\":\"21.5\",\"o\":\"ok\",\"t\":true,\"f\":false,\"n\":null}")
            << QStringList{"f=false", "s=21.5", "t=true"};
        QTest::addRow("twelve digits") << QByteArray("{\"x\":0.30000000000000004,\"y\":1e20}")
                                       << QStringList{"x=0.3", "y=1e+20"};
        QTest::addRow("root array") << QByteArray("[1,2]") << QStringList{"[0]=1", "[1]=2"};
        // A key is quoted where the bare form would be misread: a dot would split it, a leading
        // blank could be trimmed, and a lone $ means the root. A key holding a double quote gets
        // single quotes. The one holding both kinds is left out, as neither quote could enclose
        // it.
        QTest::addRow("quoted keys") << QByteArray("{\"a.b\":1,\"q\\\"\":2,\"$\":3,\"$x\":4,\" sp\":5,\"both'\\\"\":6}")
                                     << QStringList{"[\" sp\"]=5", "[\"$\"]=3", "$x=4", "[\"a.b\"]=1", "['q\"']=2"};
        QTest::addRow("nested") << QByteArray("{\"d\":[{\"v\":1}]}") << QStringList{"d[0].v=1"};
        QTest::addRow("nothing numeric") << QByteArray("{\"a\":{},\"b\":[]}") << QStringList();
    }

    void leafWalk()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, leaves);
        const QJsonValue root = jsonOf(json);
        QStringList seen;
        for (const JsonLeaf &leaf : collectJsonLeaves(root, 200)) {
            seen << leaf.path + '=' + leaf.text;
            // Every path reads back to its own leaf.
            const auto segments = parseJsonPath(leaf.path);
            QVERIFY2(segments, qPrintable(leaf.path));
            const auto found = resolveJsonPath(root, *segments);
            QVERIFY(found);
            QVERIFY(jsonValueToNumber(*found));
        }
        QCOMPARE(seen, leaves);
    }

    void leafLimits()
    {
        QJsonObject many;
        // Three-digit padding makes the sorted key order match the numeric one, so a limit of 200
        // must end at k199. Unpadded, k10 would sort before k2.
        for (int i = 0; i < 300; ++i)
            many.insert(QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0')), i);
        const QList<JsonLeaf> leaves = collectJsonLeaves(many, 200);
        QCOMPARE(leaves.size(), 200);
        QCOMPARE(leaves.last().path, QStringLiteral("k199"));

        // Wraps the number 1 in as many arrays as asked. The walk reaches it through 32 levels,
        // and at 33 it returns nothing rather than a shortened path.
        const auto nested = [](int depth) {
            QJsonValue value(1);
            for (int i = 0; i < depth; ++i)
                value = QJsonArray{value};
            return value;
        };
        QCOMPARE(collectJsonLeaves(nested(32), 200).size(), 1);
        QCOMPARE(collectJsonLeaves(nested(33), 200).size(), 0);
    }

    // The permanent column separates failures that stay until a setting or the broker changes from
    // those worth another try. Only codes 3, 256 and the unknown 258 are temporary here.
    void clientErrorTexts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("permanent");
        QTest::addRow("1") << 1 << "" << "The broker at h:1 does not accept MQTT 3.1.1" << true;
        QTest::addRow("2") << 2 << "" << "The broker rejected the client ID. It may be in use by another client, or not "
                                         "allowed by the broker" << true;
        QTest::addRow("3") << 3 << "" << "The broker at h:1 is unavailable" << false;
        QTest::addRow("4") << 4 << "" << "The broker rejected the username or password" << true;
        QTest::addRow("5") << 5 << "" << "Not authorised to connect to the broker at h:1" << true;
        // The detail is put in brackets at the end of the text. The rows with an empty detail show
        // no brackets.
        QTest::addRow("256") << 256 << "Connection refused" << "Could not reach the broker at h:1 (Connection refused)"
                             << false;
        QTest::addRow("257") << 257 << "" << "The broker at h:1 closed the connection after a protocol violation" << true;
        QTest::addRow("258") << 258 << "x" << "Unknown MQTT error (code 258) with the broker at h:1 (x)" << false;
        QTest::addRow("259") << 259 << "" << "The broker at h:1 refused the connection" << true;
    }

    void clientErrorTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, detail);
        QFETCH(QString, text);
        QFETCH(bool, permanent);
        QCOMPARE(mqttClientErrorText(code, "h", 1, detail), text);
        QCOMPARE(mqttIsPermanentClientError(code), permanent);
    }

    // The reason text alone picks between two hints: certificate failures point to the CA file,
    // and anything else, including a reason that says nothing specific, suggests that the port may
    // not speak TLS.
    void tlsFailureTexts_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        const QString verify = QStringLiteral("Could not verify the certificate of the broker at h:1 (%1). If the broker "
                                              "uses a private or self-made certificate, choose its CA certificate file");
        const QString plain = QStringLiteral("The broker at h:1 did not answer TLS (%1). Check that it accepts TLS "
                                             "connections on this port, or turn TLS off");
        QTest::addRow("unknown CA") << "certificate verify failed" << verify.arg("certificate verify failed");
        QTest::addRow("expired") << "certificate has expired" << verify.arg("certificate has expired");
        // What a broker without TLS on that port makes of a TLS greeting.
        QTest::addRow("closed at once") << "unexpected eof while reading" << plain.arg("unexpected eof while reading");
        QTest::addRow("answered in clear") << "wrong version number" << plain.arg("wrong version number");
        QTest::addRow("no reason given") << "TLS handshake failed" << plain.arg("TLS handshake failed");
    }

    void tlsFailureTexts()
    {
        QFETCH(QString, reason);
        QFETCH(QString, text);
        QCOMPARE(mqttTlsFailureText(reason, "h", 1), text);
    }

    // The delay is 1000 ms doubled per attempt and capped at 30000, spread by 20 percent either
    // way. Attempt 4 gives 16000, so 12800 to 19200. Attempt 5 would give 32000 and is capped, so
    // 24000 to 36000. Attempt 99 checks that repeated doubling does not overflow.
    void reconnectDelays_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addRow("first") << 0 << 800 << 1200;
        QTest::addRow("second") << 1 << 1600 << 2400;
        QTest::addRow("fifth") << 4 << 12800 << 19200;
        QTest::addRow("sixth") << 5 << 24000 << 36000;
        QTest::addRow("hundredth") << 99 << 24000 << 36000;
    }

    void reconnectDelays()
    {
        QFETCH(int, attempt);
        QFETCH(int, low);
        QFETCH(int, high);
        QCOMPARE(mqttReconnectDelayMs(attempt, 0.0), low);
        // The largest double below 1, the top of a random number drawn from 0 up to but not
        // including 1. The upper bound is therefore exclusive: for the first attempt the result
        // must be 1199, not 1200.
        const int top = mqttReconnectDelayMs(attempt, 1.0 - 0x1.0p-53);
        QVERIFY(top < high);
        QVERIFY(top >= high - 1);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestMqttPayload)
#include "tst_mqttpayload.moc"
