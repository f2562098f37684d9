/*
 * Exercises Mediator, which routes commands, queries and events to handlers by string name. Each
 * test builds its own Mediator, so registrations do not carry over from one test to the next. A
 * command answers with a Result, and a missing handler or an exception turns into a failed one
 * with a message. A query answers with a QVariant, and the same troubles give an invalid one plus
 * a warning. Events return nothing, and an exception from a subscriber reaches the publisher.
 */
#include "core/mediator.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

class TestMediator : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void commandWithoutHandlerFails();
    void commandReachesHandlerWithParamsAsSent();
    void duplicateRegistrationWarnsAndReplaces();
    void throwingCommandHandlerGivesFailedResult();
    void queryWithoutHandlerWarnsAndAnswersInvalid();
    void throwingQueryHandlerWarnsAndAnswersInvalid();
    void handlerPresenceIsPerKind();
    void eventsReachEverySubscriber();
    void subscriptionDuringDeliveryJoinsNextPublication();
    void throwingSubscriberStopsDelivery();
    void invokableFromMetaObject();
};

// Qt Test calls init before every test function. The setting made by failOnWarning lasts only for
// the current function, so doing this once in initTestCase would not be enough.
void TestMediator::init()
{
    // Every expected warning is announced with ignoreMessage; anything else fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void TestMediator::commandWithoutHandlerFails()
{
    Mediator mediator;
    // No warning is announced here, so a missing command handler must stay silent and report only
    // through the Result. A missing query handler does warn.
    const Result result = mediator.sendCommand(QStringLiteral("session.create"), QVariantMap());
    QVERIFY(!result);
    QCOMPARE(result.message(), QStringLiteral("No handler registered for command: session.create"));
    QCOMPARE(mediator.sendCommand(QStringLiteral("x.y")).message(),
             QStringLiteral("No handler registered for command: x.y"));
}

void TestMediator::commandReachesHandlerWithParamsAsSent()
{
    Mediator mediator;
    QVariant received;
    mediator.registerCommandHandler(QStringLiteral("session.rename"), [&](const QVariant &params) {
        received = params;
        return Result(true, QStringLiteral("renamed"));
    });
    const QVariantList params{1, QStringLiteral("two")};
    const Result result = mediator.sendCommand(QStringLiteral("session.rename"), params);
    QVERIFY(result.isSuccess());
    QCOMPARE(result.message(), QStringLiteral("renamed"));
    // A list stays a list: the mediator does not reshape parameters.
    QCOMPARE(received.typeId(), QMetaType::QVariantList);
    QCOMPARE(received.toList(), params);

    // Without a second argument the handler gets an invalid QVariant. The variable still held the
    // list from the first call, so the check also shows that the handler ran again.
    mediator.sendCommand(QStringLiteral("session.rename"));
    QVERIFY(!received.isValid());
}

void TestMediator::duplicateRegistrationWarnsAndReplaces()
{
    Mediator mediator;
    mediator.registerCommandHandler(QStringLiteral("a.cmd"), [](const QVariant &) { return Result(true, QStringLiteral("first")); });
    // The announcement has to come before the call that warns, and the text must match exactly,
    // including the quotes around the name. A message that is announced but does not appear fails
    // the test too.
    QTest::ignoreMessage(QtWarningMsg, "Command handler already registered for: \"a.cmd\"");
    mediator.registerCommandHandler(QStringLiteral("a.cmd"), [](const QVariant &) { return Result(true, QStringLiteral("second")); });
    // The later registration wins; the warning does not reject it.
    QCOMPARE(mediator.sendCommand(QStringLiteral("a.cmd")).message(), QStringLiteral("second"));

    mediator.registerQueryHandler(QStringLiteral("a.query"), [](const QVariant &) { return QVariant(1); });
    QTest::ignoreMessage(QtWarningMsg, "Query handler already registered for: \"a.query\"");
    mediator.registerQueryHandler(QStringLiteral("a.query"), [](const QVariant &) { return QVariant(2); });
    QCOMPARE(mediator.sendQuery(QStringLiteral("a.query")), QVariant(2));
}

void TestMediator::throwingCommandHandlerGivesFailedResult()
{
    Mediator mediator;
    // The return type is spelled out because a body that only throws would otherwise be deduced as
    // returning void.
    mediator.registerCommandHandler(QStringLiteral("a.throw"), [](const QVariant &) -> Result {
        throw std::runtime_error("DataSignal name is required");
    });
    const Result result = mediator.sendCommand(QStringLiteral("a.throw"), 5);
    QVERIFY(!result.isSuccess());
    // The message is a fixed prefix followed by the exception's what() text, so the wording of a
    // handler's exception reaches the caller.
    QCOMPARE(result.message(), QStringLiteral("Command failed: DataSignal name is required"));

    // An empty handler is a programming error; it surfaces as a failed Result, not a crash.
    mediator.registerCommandHandler(QStringLiteral("a.empty"), Mediator::CommandHandler());
    // Registering the empty handler raises neither an exception nor a warning; the failure appears
    // only once the command is sent.
    QVERIFY(!mediator.sendCommand(QStringLiteral("a.empty")));
}

void TestMediator::queryWithoutHandlerWarnsAndAnswersInvalid()
{
    Mediator mediator;
    QTest::ignoreMessage(QtWarningMsg, "No handler registered for query: \"session.getById\"");
    // An invalid QVariant carries no reason, so the warning is the only trace of the cause. A
    // handler may return an invalid value itself; hasQueryHandler tells the two cases apart.
    QVERIFY(!mediator.sendQuery(QStringLiteral("session.getById"), 3).isValid());
}

void TestMediator::throwingQueryHandlerWarnsAndAnswersInvalid()
{
    Mediator mediator;
    mediator.registerQueryHandler(QStringLiteral("a.query"), [](const QVariant &params) -> QVariant {
        if (params.toInt() < 0)
            throw std::out_of_range("negative id");
        return params.toInt() * 2;
    });
    // 21 gives 42 first, which shows that the handler works and that the invalid answer for -1
    // comes from the exception alone.
    QCOMPARE(mediator.sendQuery(QStringLiteral("a.query"), 21), QVariant(42));
    QTest::ignoreMessage(QtWarningMsg, "Query failed: negative id");
    QVERIFY(!mediator.sendQuery(QStringLiteral("a.query"), -1).isValid());
}

// Commands and queries are registered apart. Each name is added to one kind and looked up in both,
// once in each direction, so a shared table would fail.
void TestMediator::handlerPresenceIsPerKind()
{
    Mediator mediator;
    QVERIFY(!mediator.hasCommandHandler(QStringLiteral("k.one")));
    QVERIFY(!mediator.hasQueryHandler(QStringLiteral("k.one")));
    mediator.registerCommandHandler(QStringLiteral("k.one"), [](const QVariant &) { return Result(); });
    QVERIFY(mediator.hasCommandHandler(QStringLiteral("k.one")));
    QVERIFY(!mediator.hasQueryHandler(QStringLiteral("k.one")));
    mediator.registerQueryHandler(QStringLiteral("k.two"), [](const QVariant &) { return QVariant(); });
    QVERIFY(mediator.hasQueryHandler(QStringLiteral("k.two")));
    QVERIFY(!mediator.hasCommandHandler(QStringLiteral("k.two")));
}

void TestMediator::eventsReachEverySubscriber()
{
    Mediator mediator;
    mediator.publishEvent(QStringLiteral("nobody.listens"), 1); // returns normally

    QVariantList first;
    QVariantList second;
    QVariantList other;
    // The returned number runs on across event names within one mediator, starting at 0. The first
    // subscriber to "com.other" therefore gets 2, not 0.
    QCOMPARE(mediator.subscribe(QStringLiteral("com.stateChanged"), [&](const QVariant &d) { first << d; }), 0);
    QCOMPARE(mediator.subscribe(QStringLiteral("com.stateChanged"), [&](const QVariant &d) { second << d; }), 1);
    QCOMPARE(mediator.subscribe(QStringLiteral("com.other"), [&](const QVariant &d) { other << d; }), 2);

    mediator.publishEvent(QStringLiteral("com.stateChanged"), QStringLiteral("Demo"));
    // Comparing the whole list shows that the data arrived exactly once, not merely that it
    // arrived.
    QCOMPARE(first, QVariantList{QStringLiteral("Demo")});
    QCOMPARE(second, QVariantList{QStringLiteral("Demo")});
    QVERIFY(other.isEmpty());

    // Publishing without data still calls the subscriber, with an invalid QVariant.
    mediator.publishEvent(QStringLiteral("com.other"));
    QCOMPARE(other.size(), 1);
    QVERIFY(!other.first().isValid());
}

void TestMediator::subscriptionDuringDeliveryJoinsNextPublication()
{
    Mediator mediator;
    int lateCalls = 0;
    bool subscribed = false;
    mediator.subscribe(QStringLiteral("e"), [&](const QVariant &) {
        // Limits the nested subscription to one. Without the flag the second publication would
        // subscribe yet another handler.
        if (!subscribed) {
            subscribed = true;
            mediator.subscribe(QStringLiteral("e"), [&](const QVariant &) { ++lateCalls; });
        }
    });
    mediator.publishEvent(QStringLiteral("e"));
    // The new subscriber is already registered at this point but was not called by the delivery
    // that was running. The second publication calls it once, so the count goes from 0 to 1.
    QCOMPARE(lateCalls, 0);
    mediator.publishEvent(QStringLiteral("e"));
    QCOMPARE(lateCalls, 1);
}

void TestMediator::throwingSubscriberStopsDelivery()
{
    Mediator mediator;
    int calls = 0;
    // Both subscribers count and then throw, so the test does not depend on which is called first.
    // Either way the count ends at 1; a 2 would mean that delivery went on after the exception.
    mediator.subscribe(QStringLiteral("e"), [&](const QVariant &) {
        ++calls;
        throw std::runtime_error("subscriber failed");
    });
    mediator.subscribe(QStringLiteral("e"), [&](const QVariant &) {
        ++calls;
        throw std::runtime_error("subscriber failed");
    });
    // Exceptions of subscribers are the caller's business; only one subscriber runs.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, mediator.publishEvent(QStringLiteral("e")));
    QCOMPARE(calls, 1);
}

void TestMediator::invokableFromMetaObject()
{
    // QML reaches the mediator through its meta-object; every operation must resolve there.
    Mediator mediator;
    // The handler turns its parameter into the success flag, so the false passed through
    // invokeMethod must come back as a failed Result.
    mediator.registerCommandHandler(QStringLiteral("c"), [](const QVariant &p) { return Result(p.toBool(), QString()); });
    Result result;
    // The mediator lives in the calling thread, so the call is direct and the return value is
    // available at once; a queued call could not deliver one.
    QVERIFY(QMetaObject::invokeMethod(&mediator, "sendCommand", Q_RETURN_ARG(Result, result),
                                      Q_ARG(QString, QStringLiteral("c")), Q_ARG(QVariant, false)));
    QVERIFY(!result.isSuccess());
    bool has = false;
    QVERIFY(QMetaObject::invokeMethod(&mediator, "hasCommandHandler", Q_RETURN_ARG(bool, has),
                                      Q_ARG(QString, QStringLiteral("c"))));
    QVERIFY(has);
    const QMetaObject *meta = mediator.metaObject();
    // indexOfMethod expects normalized signatures, without spaces, const or references. The short
    // forms are listed separately because a call that omits the parameter resolves to a method
    // entry of its own.
    for (const char *signature : {"publishEvent(QString,QVariant)", "publishEvent(QString)",
                                  "sendCommand(QString,QVariant)", "sendCommand(QString)",
                                  "hasQueryHandler(QString)", "hasCommandHandler(QString)",
                                  "sendQuery(QString,QVariant)", "sendQuery(QString)"}) {
        // A missing method gives -1, and passing the signature as the message names the one that
        // failed.
        QVERIFY2(meta->indexOfMethod(signature) >= 0, signature);
    }
    QCOMPARE(&Mediator::instance(), &Mediator::instance());
}

QTEST_GUILESS_MAIN(TestMediator)
#include "tst_mediator.moc"
