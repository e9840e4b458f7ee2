/*
 * Drives MethodChannel over an EventLoopMessenger and checks what a caller gets back: a value, an
 * error or not implemented. Calls meet their handler through a shared messenger and an equal
 * channel name. Answers come in while the Qt event loop runs, so the tests start their calls first
 * and then spin the loop with QTRY macros before reading results. Each test builds its own
 * messenger, so nothing carries over between them.
 */
#include "engine/method_channel.h"

#include <QtTest>

#include <stdexcept>

namespace kivora::engine {

namespace {

// Collects the answers of calls made on a channel.
struct Answers {
    // Kept in order of arrival; tests that index into it rely on answers arriving in the order of
    // the calls.
    std::vector<MethodResponse> received;
    // The function captures this, so the object must stay in place until the last pending call has
    // answered. One object can serve several calls.
    std::function<void(MethodResponse)> sink() {
        return [this](MethodResponse r) { received.push_back(std::move(r)); };
    }
};

} // namespace

class MethodChannelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersEachCallExactlyOnce() {
        EventLoopMessenger messenger;
        MethodChannel host(&messenger, "com.zambrel.kivora/windows_audio");
        // Same name and messenger as host but no handler of its own, so the calls made on app
        // reach the handler set on host.
        MethodChannel app(&messenger, "com.zambrel.kivora/windows_audio");
        host.setMethodCallHandler([](const MethodCall &call, std::unique_ptr<MethodResult> result) {
            if (call.method == "twice") {
                result->success(1);
                result->success(2); // ignored
            } else if (call.method == "echo") {
                result->success(call.arguments);
            } else if (call.method == "fail") {
                result->error("PLAY_FAILED", "Failed to start native MCI playback");
            }
            // any other method: the result is dropped unanswered
        });

        Answers answers;
        app.invokeMethod("twice", {}, answers.sink());
        app.invokeMethod("echo", EncodableMap{{"filePath", "/tmp/ring.wav"}}, answers.sink());
        app.invokeMethod("fail", {}, answers.sink());
        // Matches no branch, so the result is destroyed when the handler returns. That must still
        // produce an answer, or the caller would wait forever.
        app.invokeMethod("getCrashdumpDirectory", {}, answers.sink());
        QTRY_COMPARE(answers.received.size(), size_t(4));
        // QTRY_COMPARE stops as soon as the count is 4. The extra wait lets a fifth answer, such
        // as the second one from "twice", show up and fail the next check.
        QTest::qWait(20);
        QCOMPARE(answers.received.size(), size_t(4));

        QCOMPARE(answers.received[0].value, EncodableValue(1));
        QCOMPARE(answers.received[1].value, (EncodableValue(EncodableMap{{"filePath", "/tmp/ring.wav"}})));
        QVERIFY(answers.received[2].isError());
        QCOMPARE(answers.received[2].errorCode, std::string("PLAY_FAILED"));
        QCOMPARE(answers.received[2].errorMessage, std::string("Failed to start native MCI playback"));
        QVERIFY(answers.received[3].isNotImplemented());
    }

    void answersLaterFromAKeptResult() {
        EventLoopMessenger messenger;
        MethodChannel channel(&messenger, "later");
        std::unique_ptr<MethodResult> kept;
        // Moving the result out keeps it alive after the handler returns, so no not-implemented
        // answer is sent in the meantime.
        channel.setMethodCallHandler(
            [&](const MethodCall &, std::unique_ptr<MethodResult> result) { kept = std::move(result); });
        Answers answers;
        channel.invokeMethod("m", {}, answers.sink());
        QTRY_VERIFY(kept);
        QTest::qWait(10);
        QVERIFY(answers.received.empty());
        kept->success("done");
        QTRY_COMPARE(answers.received.size(), size_t(1));
        QCOMPARE(answers.received[0].value, EncodableValue("done"));
    }

    void throwingHandlerGivesAnErrorAnswer() {
        EventLoopMessenger messenger;
        MethodChannel channel(&messenger, "throws");
        channel.setMethodCallHandler([](const MethodCall &call, std::unique_ptr<MethodResult> result) {
            if (call.method == "afterAnswer") {
                // This answer comes before the throw, so the exception must not replace it or add
                // another.
                result->success(true);
                throw std::runtime_error("late");
            }
            throw std::runtime_error("device vanished");
        });
        Answers answers;
        channel.invokeMethod("m", {}, answers.sink());
        channel.invokeMethod("afterAnswer", {}, answers.sink());
        QTRY_COMPARE(answers.received.size(), size_t(2));
        QVERIFY(answers.received[0].isError());
        QCOMPARE(answers.received[0].errorCode, std::string("UNHANDLED_EXCEPTION"));
        // The message is the exception's what() text, while the code is the same fixed string for
        // the caller to test.
        QCOMPARE(answers.received[0].errorMessage, std::string("device vanished"));
        QVERIFY(answers.received[1].isSuccess());
    }

    void channelWithoutHandlerIsNotImplemented() {
        EventLoopMessenger messenger;
        MethodChannel channel(&messenger, "nobody");
        Answers answers;
        channel.invokeMethod("playRingtone", {}, answers.sink());
        QTRY_COMPARE(answers.received.size(), size_t(1));
        QVERIFY(answers.received[0].isNotImplemented());
    }

    void malformedBytesAreAnsweredNotCrashed() {
        EventLoopMessenger messenger;
        MethodChannel channel(&messenger, "raw");
        bool handlerRan = false;
        channel.setMethodCallHandler([&](const MethodCall &, std::unique_ptr<MethodResult>) { handlerRan = true; });
        std::vector<uint8_t> reply;
        // A separate flag, because an empty reply would leave the vector looking as if nothing had
        // arrived.
        bool replied = false;
        const uint8_t garbage[] = {7, 200, 'x'};
        // Bypasses invokeMethod, which would encode a well-formed call. The bytes are copied
        // because decoding happens after this callback has returned.
        messenger.send("raw", garbage, sizeof garbage, [&](const uint8_t *d, size_t n) {
            reply.assign(d, d + n);
            replied = true;
        });
        QTRY_VERIFY(replied);
        QVERIFY(!handlerRan);
        const MethodResponse response = StandardMethodCodec::decodeResponse(reply.data(), reply.size());
        QCOMPARE(response.errorCode, std::string("MALFORMED_CALL"));
    }

    void senderKeepsItsOwnCopy() {
        EventLoopMessenger messenger;
        std::vector<uint8_t> seen;
        messenger.setMessageHandler("copy", [&](const uint8_t *d, size_t n, BinaryReply) { seen.assign(d, d + n); });
        std::vector<uint8_t> message{1, 2, 3};
        messenger.send("copy", message.data(), message.size());
        // The loop has not run since send, so the message is still undelivered. Had the messenger
        // kept only the pointer, seen would not be 1, 2, 3.
        message.assign({9, 9, 9}); // changing the sender's buffer must not reach the receiver
        // The outer parentheses stop the macro from splitting its arguments at the commas inside
        // the braces.
        QTRY_COMPARE(seen, (std::vector<uint8_t>{1, 2, 3}));
    }

    void awaitedCallResolves() {
        EventLoopMessenger messenger;
        MethodChannel channel(&messenger, "awaited");
        channel.setMethodCallHandler([](const MethodCall &call, std::unique_ptr<MethodResult> result) {
            result->success(call.method == "getCrashDumpDirectory" ? EncodableValue("/tmp/crashes") : EncodableValue());
        });
        // Stays empty until the coroutine resumes, which separates a pending call from one
        // answered with an empty value.
        std::optional<MethodResponse> got;
        auto task = [&]() -> QCoro::Task<void> { got = co_await channel.call("getCrashDumpDirectory"); }();
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->value, EncodableValue("/tmp/crashes"));
    }
};

} // namespace kivora::engine

// Supplies a QCoreApplication without a GUI, whose event loop the QTRY macros spin. The moc
// include after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(kivora::engine::MethodChannelTest)
#include "test_method_channel.moc"
