// Composition of status pings and the stored form of targets: pure functions, checked by tables.
#include "services/statusping.h"
#include "services/statustarget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace Status;

// Every expected value here is a literal, so a changed wording, threshold or default shows up as a
// failed comparison. Qt Test runs a slot once per row of the slot with the same name plus "_data",
// and QFETCH finds a column by its exact name and type, so a renamed column must change in both
// places. No request is sent: where QNetworkRequest appears it is just built and inspected, and
// reply errors are passed in as enum values.
class TestStatusPing : public QObject
{
    Q_OBJECT

private slots:
    void templatesHaveTheirLengths_data();
    void templatesHaveTheirLengths();
    void jsonEscaping_data();
    void jsonEscaping();
    void substitutionRunsInNameOrderAndKeepsUnknownPlaceholders();
    void contentTypeHeaderOverridesThePreset();
    void startPingOfHealthchecksGoesToStart_data();
    void startPingOfHealthchecksGoesToStart();
    void uptimeAndByteFormats_data();
    void uptimeAndByteFormats();
    void maskedUrl_data();
    void maskedUrl();
    void fromJsonRepairsStoredTargets_data();
    void fromJsonRepairsStoredTargets();
    void storedListHoldsNoSecretsAndReadsBack();
    void resultTextsComeFromTheCode_data();
    void resultTextsComeFromTheCode();
};

// The rows pin the size of a template rather than its text. Presets 3, 4 and the out-of-range 9
// expect the same values, so an unknown preset falls back to the generic JSON defaults instead of
// an empty template.
void TestStatusPing::templatesHaveTheirLengths_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<int>("interval");
    QTest::newRow("Healthchecks.io") << 0 << 140 << "text/plain; charset=utf-8" << 15;
    QTest::newRow("Slack") << 1 << 154 << "application/json" << 1440;
    QTest::newRow("Discord") << 2 << 144 << "application/json" << 1440;
    QTest::newRow("Generic JSON") << 3 << 259 << "application/json" << 15;
    QTest::newRow("Custom") << 4 << 259 << "application/json" << 15;
    QTest::newRow("out of range") << 9 << 259 << "application/json" << 15;
}

void TestStatusPing::templatesHaveTheirLengths()
{
    QFETCH(int, preset);
    QFETCH(int, length);
    QFETCH(QString, contentType);
    QFETCH(int, interval);
    // The size counts QChar units, not UTF-8 bytes. A change to a template that alters its length
    // needs the matching row above changed with it.
    QCOMPARE(defaultBodyTemplate(preset).size(), length);
    QCOMPARE(defaultContentType(preset), contentType);
    QCOMPARE(defaultIntervalMinutes(preset), interval);
    QCOMPARE(defaultMethod(preset), QStringLiteral("POST"));
    // Preset 0 is plain text, where values go in unescaped, so parsing it as JSON would prove
    // nothing.
    if (preset >= 1) {
        // The JSON templates stay valid JSON once rendered with awkward values.
        PingFacts facts;
        // The quotes and line feed here, and the backslash and tab in the message below, would
        // each end or break a JSON string if they were inserted raw.
        facts.host = QStringLiteral("rig \"7\"\n");
        const QByteArray body = renderBody(defaultBodyTemplate(preset), defaultContentType(preset),
                                           templateVariables(PingEvent::Test, QStringLiteral("a\\b\t"), facts));
        QJsonParseError error;
        QJsonDocument::fromJson(body, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }
}

void TestStatusPing::jsonEscaping_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("escaped");
    // After C++ unescaping the input is say "hi" \o/ and the result is say \"hi\" \\o/. The
    // forward slash stays as it is, although JSON would allow escaping it.
    QTest::newRow("quote and backslash") << "say \"hi\" \\o/" << "say \\\"hi\\\" \\\\o/";
    QTest::newRow("named controls") << QStringLiteral("\b\f\n\r\t") << "\\b\\f\\n\\r\\t";
    QTest::newRow("other control") << QString(QChar(0x01)) + QChar(0x1f) << "\\u0001\\u001f";
    QTest::newRow("beyond ASCII unchanged") << QStringLiteral("Grüße · €") << QStringLiteral("Grüße · €");
}

void TestStatusPing::jsonEscaping()
{
    QFETCH(QString, text);
    QFETCH(QString, escaped);
    QCOMPARE(escapeJsonText(text), escaped);
}

// A QVariantMap iterates in key order, and a replaced value is seen again by the names that
// follow. The message therefore carries two placeholders of its own, one whose name sorts after
// "message" and one whose name sorts before it.
void TestStatusPing::substitutionRunsInNameOrderAndKeepsUnknownPlaceholders()
{
    PingFacts facts;
    facts.host = QStringLiteral("bench");
    // Five minutes are 300000 ms, which the "uptime" variable shows as 5m.
    facts.uptimeMs = 5 * 60000;
    const QVariantMap variables =
            templateVariables(PingEvent::Heartbeat, QStringLiteral("{{uptime}} and {{host}}"), facts);
    const QByteArray body = renderBody(QStringLiteral("{{message}} | {{nosuchname}} | {{event}}"),
                                       QStringLiteral("text/plain"), variables);
    // "uptime" comes after "message" and is filled in; "host" comes before and stays.
    QCOMPARE(body, QByteArray("5m and {{host}} | {{nosuchname}} | heartbeat"));
    // Neither fact was set above, so these are the texts for the default PingFacts. The second
    // name contains a dot, which is an ordinary character in a variable name.
    QCOMPARE(variables.value(QStringLiteral("recording")).toString(), QStringLiteral("no"));
    QCOMPARE(variables.value(QStringLiteral("com.status")).toString(), QStringLiteral("com idle"));
}

void TestStatusPing::contentTypeHeaderOverridesThePreset()
{
    // The key is lower case on purpose: the content type must be found in the target's headers
    // whatever its case, and must then win over the application/json of preset 3.
    const QVariantMap headers{{QStringLiteral("content-type"), QStringLiteral("text/plain")},
                              {QStringLiteral("X-Token"), QStringLiteral("s3cret")}};
    QCOMPARE(contentTypeFor(3, headers), QStringLiteral("text/plain"));
    QCOMPARE(contentTypeFor(3, {}), QStringLiteral("application/json"));

    // Not JSON any more: no escaping.
    QVariantMap variables{{QStringLiteral("message"), QStringLiteral("line\n\"q\"")}};
    QCOMPARE(renderBody(QStringLiteral("{{message}}"), contentTypeFor(3, headers), variables),
             QByteArray("line\n\"q\""));
    // The same template and variables now give escaped output, because the content type is
    // compared without regard to case. Output for any other type keeps the raw line feed and
    // quotes.
    QCOMPARE(renderBody(QStringLiteral("{{message}}"), QStringLiteral("Application/JSON"), variables),
             QByteArray("line\\n\\\"q\\\""));

    const QUrl url(QStringLiteral("https://example.com/hook"));
    const QNetworkRequest ping = buildPingRequest(url, contentTypeFor(3, headers), headers, false);
    QCOMPARE(ping.header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("text/plain"));
    // QNetworkRequest treats raw header names as case-insensitive. The content type from the
    // target's headers and the one passed as an argument must not end up as two differing values.
    QVERIFY(!ping.hasRawHeader("content-type") || ping.rawHeader("Content-Type") == "text/plain");
    QCOMPARE(ping.rawHeader("X-Token"), QByteArray("s3cret"));
    QCOMPARE(ping.transferTimeout(), 8000);
    // The last argument marks the ping sent at shutdown. It shortens the transfer timeout from
    // 8000 to 3000 ms and leaves the headers as they were.
    const QNetworkRequest last = buildPingRequest(url, contentTypeFor(3, headers), headers, true);
    QCOMPARE(last.rawHeader("content-type"), QByteArray("text/plain"));
    QCOMPARE(last.transferTimeout(), 3000);
}

void TestStatusPing::startPingOfHealthchecksGoesToStart_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    // The blanks around the URL and the two trailing slashes are both part of the input. For the
    // start ping of preset 0 the blanks go, the slashes go, and then /start is appended, which
    // gives abc/start and not abc///start.
    const QString uuid = QStringLiteral(" https://hc-ping.com/abc// ");
    QTest::newRow("preset 0 start") << 0 << int(PingEvent::Started) << uuid << "https://hc-ping.com/abc/start";
    // Without the /start suffix just the blanks are trimmed. The trailing slashes belong to the
    // URL the user entered and stay.
    QTest::newRow("preset 0 heartbeat") << 0 << int(PingEvent::Heartbeat) << uuid << "https://hc-ping.com/abc//";
    QTest::newRow("preset 0 shutdown") << 0 << int(PingEvent::ShuttingDown) << uuid << "https://hc-ping.com/abc//";
    QTest::newRow("Slack start") << 1 << int(PingEvent::Started) << uuid << "https://hc-ping.com/abc//";
    // Blanks alone must give an empty URL, not a bare "/start", so that a target without a URL can
    // still be recognised as such.
    QTest::newRow("empty") << 0 << int(PingEvent::Started) << "  " << "";
}

void TestStatusPing::startPingOfHealthchecksGoesToStart()
{
    QFETCH(int, preset);
    QFETCH(int, event);
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(pingUrl(url, preset, PingEvent(event)).toString(), expected);
}

void TestStatusPing::uptimeAndByteFormats_data()
{
    QTest::addColumn<bool>("uptime");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << true << qint64(0) << "0m";
    // 3599999 ms is one millisecond short of an hour. Minutes are cut off rather than rounded, so
    // the text is 59m and not 1h 0m.
    QTest::newRow("59m59s") << true << qint64(3599999) << "59m";
    QTest::newRow("1h") << true << qint64(3600000) << "1h 0m";
    // (26 * 60 + 5) * 60000 is 93900000 ms. Hours run on past 24 instead of turning into days.
    QTest::newRow("26h5m") << true << qint64((26 * 60 + 5) * 60000LL) << "26h 5m";
    QTest::newRow("50h") << true << qint64(50 * 3600000LL) << "50h 0m";
    QTest::newRow("0 B") << false << qint64(0) << "0 B";
    QTest::newRow("1023 B") << false << qint64(1023) << "1023 B";
    QTest::newRow("1.0 KB") << false << qint64(1024) << "1.0 KB";
    QTest::newRow("1.0 MB") << false << qint64(1048576) << "1.0 MB";
    // One byte below 1 GB is still shown in MB, because the unit is chosen before the number is
    // rounded: 1073741823 / 1048576 is about 1023.999999, which one decimal turns into 1024.0.
    QTest::newRow("1024.0 MB") << false << qint64(1073741823) << "1024.0 MB";
    QTest::newRow("1.00 GB") << false << qint64(1073741824) << "1.00 GB";
}

void TestStatusPing::uptimeAndByteFormats()
{
    QFETCH(bool, uptime);
    QFETCH(qint64, value);
    QFETCH(QString, text);
    // German writes a decimal comma, while the rows expect "1.0 KB" with a point. This proves that
    // the texts sent in pings do not follow the user's locale.
    QLocale::setDefault(QLocale(QLocale::German));
    QCOMPARE(uptime ? formatUptime(value) : formatByteCount(value), text);
    QLocale::setDefault(QLocale::c());
}

void TestStatusPing::maskedUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("masked");
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("empty") << "" << "";
    // Text without a scheme and host cannot be masked part by part, so a fixed text replaces it
    // and nothing of the input is shown.
    QTest::newRow("bare word") << "hooks" << "(invalid URL)";
    QTest::newRow("relative path") << "/a/b" << "(invalid URL)";
    // The last four characters are shown from a length of 16 on. This URL has 8 + 4 + 1 + 2 = 15
    // characters, so its ending is left out; one more character in the next row brings "/xyz" into
    // view.
    QTest::newRow("15 characters") << "https://a.io/xy" << "https://a.io/" + ellipsis;
    QTest::newRow("16 characters") << "https://a.io/xyz" << "https://a.io/" + ellipsis + "/xyz";
    QTest::newRow("token, port and user hidden")
            << "https://user:pw@hooks.slack.com:8443/services/T0/B1/SECRETTOKEN"
            << "https://hooks.slack.com/" + ellipsis + "OKEN";
}

void TestStatusPing::maskedUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, masked);
    // The qualification is needed: inside this class the plain name finds the test slot
    // maskedUrl(), which takes no argument.
    QCOMPARE(Status::maskedUrl(url), masked);
}

void TestStatusPing::fromJsonRepairsStoredTargets_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("interval");
    QTest::newRow("empty object") << QByteArray("{}") << true << 0 << "POST" << 15;
    // A number outside 0 to 4 becomes 4, the custom preset. A value of the wrong type, as in the
    // row "preset as text", counts as absent and becomes 0.
    QTest::newRow("preset 5") << QByteArray(R"({"preset":5})") << true << 4 << "POST" << 15;
    QTest::newRow("preset -1") << QByteArray(R"({"preset":-1})") << true << 4 << "POST" << 15;
    QTest::newRow("preset as text") << QByteArray(R"({"preset":"2"})") << true << 0 << "POST" << 15;
    QTest::newRow("interval 0") << QByteArray(R"({"intervalMinutes":0})") << true << 0 << "POST" << 1;
    QTest::newRow("interval -5") << QByteArray(R"({"intervalMinutes":-5})") << true << 0 << "POST" << 1;
    // QJsonValue::toInt() returns its default for a number that is not whole, so 2.5 gives 15,
    // whereas 0 and -5 are whole numbers and are raised to 1.
    QTest::newRow("interval 2.5") << QByteArray(R"({"intervalMinutes":2.5})") << true << 0 << "POST" << 15;
    // A string is not a boolean, so "false" in quotes leaves the default of true in place.
    QTest::newRow("enabled as text") << QByteArray(R"({"enabled":"false"})") << true << 0 << "POST" << 15;
    QTest::newRow("kept") << QByteArray(R"({"enabled":false,"method":"PUT","preset":2,"intervalMinutes":60})")
                          << false << 2 << "PUT" << 60;
}

void TestStatusPing::fromJsonRepairsStoredTargets()
{
    QFETCH(QByteArray, json);
    const StatusTarget target = StatusTarget::fromJson(QJsonDocument::fromJson(json).object());
    QTEST(target.enabled, "enabled");
    QTEST(target.preset, "preset");
    QTEST(target.method, "method");
    QTEST(target.intervalMinutes, "interval");
    // None of the rows has an id. Reading does not invent one, which lets the list reader
    // recognise and drop such an entry.
    QVERIFY(target.id.isEmpty());
    QVERIFY(target.headers.isEmpty());
}

void TestStatusPing::storedListHoldsNoSecretsAndReadsBack()
{
    StatusTarget target;
    target.id = QStringLiteral("t1");
    target.name = QStringLiteral("Rig");
    target.preset = 2;
    target.headers = {{QStringLiteral("X-Key"), QString()}};
    target.bodyTemplate = QStringLiteral("{{message}}");
    target.intervalMinutes = 60;
    // This field and the two after it describe the running state. They are filled in so that the
    // comparison below would fail if one of them reached the stored text.
    target.urlMasked = QStringLiteral("https://x/…");
    target.hasUrl = true;
    target.lastResultText = QStringLiteral("204 OK");
    const QString text = targetsToJsonText({target, StatusTarget()});
    // QJsonObject keeps its keys sorted, which makes an exact text comparison possible. The header
    // name is stored with an empty value, and a default target is written out with all its fields.
    QCOMPARE(text, QStringLiteral(R"([{"bodyTemplate":"{{message}}","enabled":true,"headers":{"X-Key":""},)"
                                  R"("id":"t1","intervalMinutes":60,"method":"POST","name":"Rig","preset":2},)"
                                  R"({"bodyTemplate":"","enabled":true,"headers":{},"id":"","intervalMinutes":15,)"
                                  R"("method":"POST","name":"","preset":0}])"));
    const QList<StatusTarget> back = targetsFromJsonText(text);
    QCOMPARE(back.size(), 1); // the entry without id is dropped
    // Both sides are compared in their stored form, as the URL and result fields set above are not
    // expected to come back.
    QCOMPARE(back.first().toJson(), target.toJson());
    QVERIFY(targetsFromJsonText(QStringLiteral("{\"a\":1}")).isEmpty());

    StatusTargetModel model;
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setTargets(back);
    // The model has one row, so -1 and 1 lie just outside it on either side. Such a call must be
    // ignored without a dataChanged signal.
    model.refreshRow(-1);
    model.refreshRow(1);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!model.removeTarget(QStringLiteral("nope")));
    QCOMPARE(model.data(model.index(0), StatusTargetModel::LastAttemptTextRole).toString(), QString());
    // Role numbers start right after Qt::UserRole, which is 256. The reporter's tests read the
    // model by such plain numbers, so inserting a role in the middle would shift what they read.
    QCOMPARE(model.roleNames().value(257), QByteArray("targetId"));
    QCOMPARE(model.roleNames().value(271), QByteArray("lastAttemptText"));
}

void TestStatusPing::resultTextsComeFromTheCode_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::newRow("204") << int(QNetworkReply::NoError) << 204 << true << "204 OK";
    // The absence of a network error is not enough for success: a missing status, or a redirect
    // status left over as in the next row, still counts as a failure.
    QTest::newRow("no status") << int(QNetworkReply::NoError) << 0 << false << "HTTP 0";
    QTest::newRow("302 without error") << int(QNetworkReply::NoError) << 302 << false << "HTTP 302";
    QTest::newRow("404") << int(QNetworkReply::ContentNotFoundError) << 404 << false << "HTTP 404";
    QTest::newRow("500") << int(QNetworkReply::InternalServerError) << 500 << false << "HTTP 500";
    // When a transfer timeout expires, Qt aborts the request and reports OperationCanceledError,
    // hence this text for that code.
    QTest::newRow("timeout") << int(QNetworkReply::OperationCanceledError) << 0 << false << "Timed out";
    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << 0 << false << "Connection refused";
    QTest::newRow("host") << int(QNetworkReply::HostNotFoundError) << 0 << false << "Host not found";
    QTest::newRow("tls") << int(QNetworkReply::SslHandshakeFailedError) << 0 << false << "TLS handshake failed";
    // The error decides before the status does, otherwise this row would read HTTP 302.
    QTest::newRow("redirect elsewhere") << int(QNetworkReply::InsecureRedirectError) << 302 << false
                                        << "Redirected to another host";
    // An error without a text of its own is shown by its enum name, so the message still tells
    // which error it was.
    QTest::newRow("other") << int(QNetworkReply::RemoteHostClosedError) << 0 << false
                           << "Network error (RemoteHostClosedError)";
}

void TestStatusPing::resultTextsComeFromTheCode()
{
    QFETCH(int, error);
    QFETCH(int, status);
    // The rows hold the error as an int, which needs no metatype registration, and it is cast back
    // to the enum here.
    const PingResult result = resultFor(QNetworkReply::NetworkError(error), status);
    QTEST(result.ok, "ok");
    QTEST(result.text, "text");
}

QTEST_GUILESS_MAIN(TestStatusPing)
#include "tst_statusping.moc"
