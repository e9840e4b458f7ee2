/*
 * Tests the call controller behind the dial panel, built as at start-up but fed with calls that
 * the tests drive by hand. A test makes a ScriptedCall, reports SIP states through it, presses the
 * controller's buttons, and then checks what was asked of the call, the state the panel shows and
 * the notices sent out. The controller, the call history and the preferences are shared by all
 * tests, so init() resets history, rights and number display, and cleanup() ends a call that is
 * still current. Tests that cross a delay make a FakeClock before the call, so that its timers run
 * on it.
 */
#include "../server/test_support.h"

#include "Features/call_history_feature/data/repositories/call_history_repository.h"
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/layout/logic/current_permissions.h"
#include "Features/settings_feature/data/settings_service.h"
#include "core/di/injection_container.h"
#include "core/di/service_locator.h"
#include "core/services/desktop_seams.h"
#include "core/services/dialpad_service.h"
#include "core/services/shared_pref.h"
#include "core/services/spy_call_service.h"
#include "support/fake_clock.h"
#include "support/scripted_call.h"
#include "support/stdout_capture.h"

#include "libs/sip/ua/call.h"

#include <QCoroSignal>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace sip = kivora::sip;
using server_test::await;

namespace {

using Scripted = std::shared_ptr<ScriptedCall>;

// What a bar gives as its reason: the problem it names, else its detail.
QString reasonGiven(const DialPanelNotice &notice) {
    // The brackets set a named problem apart from free text: "(busy)" comes from the problem
    // value, "No network connection" from the detail.
    switch (notice.problem) {
    case CallProblem::none:
        return notice.detail;
    case CallProblem::busy:
        return QStringLiteral("(busy)");
    case CallProblem::notFound:
        return QStringLiteral("(notFound)");
    case CallProblem::noAnswer:
        return QStringLiteral("(noAnswer)");
    case CallProblem::stoppedAnswering:
        return QStringLiteral("(stoppedAnswering)");
    case CallProblem::notSupported:
        return QStringLiteral("(notSupported)");
    case CallProblem::callGone:
        return QStringLiteral("(callGone)");
    case CallProblem::serverFailed:
        return QStringLiteral("(serverFailed)");
    case CallProblem::noConnection:
        return QStringLiteral("(noConnection)");
    // A value without a name still gives a text of its own, so an unexpected problem shows up in
    // the failed comparison instead of passing for a detail.
    default:
        return QStringLiteral("(problem %1)").arg(int(notice.problem));
    }
}

// No marks give an empty string, which the tables write as "". A mark without a name here appears
// with its number.
QString markNames(const QList<CallAudioMark> &marks) {
    QStringList names;
    for (const CallAudioMark mark : marks)
        names << (mark == CallAudioMark::holdRefused     ? QStringLiteral("holdRefused")
                  : mark == CallAudioMark::resumeRefused ? QStringLiteral("resumeRefused")
                                                         : QStringLiteral("mark %1").arg(int(mark)));
    return names.join(QLatin1Char(','));
}

} // namespace

// The call controller that start-up registers, on calls the test drives and a clock it moves.
class DialPanelControllerTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Borrowed from start-up and not owned here. Set once in initTestCase() and used by every slot
    // after it.
    DialPanelController *controller_ = nullptr;
    // Never reset, so no two calls of the run share an id. Late events are told apart by the call
    // they belong to, and a repeated id could blur that.
    int callsMade_ = 0;

    Scripted newCall(sip::CallDirection direction, const QString &remote = QStringLiteral("1002")) {
        return std::make_shared<ScriptedCall>(QStringLiteral("call-%1").arg(++callsMade_), direction, remote);
    }

    // Walks an outgoing call through its states in order up to Confirmed, after which it is the
    // controller's current call and its duration counts. The call also passes itself as a shared
    // pointer, which lets the controller hold on to it.
    Scripted confirmedOutgoing(const QString &remote = QStringLiteral("1002")) {
        Scripted call = newCall(sip::CallDirection::Outgoing, remote);
        for (sip::CallState state : {sip::CallState::CallInitiation, sip::CallState::Connecting,
                                     sip::CallState::Progress, sip::CallState::Accepted, sip::CallState::Confirmed})
            call->report(*controller_, state, call);
        return call;
    }

    // Stops at Progress, where an accepted call rings. With a call already live the controller
    // refuses at the first of the two events, and the second must then ask nothing more of the
    // call.
    Scripted ringingIncoming(const QString &remote = QStringLiteral("1003")) {
        Scripted call = newCall(sip::CallDirection::Incoming, remote);
        call->report(*controller_, sip::CallState::CallInitiation, call);
        call->report(*controller_, sip::CallState::Progress, call);
        return call;
    }

    // Rows in the call history since init() emptied it for this test.
    static int records() { return int(CallHistoryRepository::instance().items().size()); }

    // Waits until the preference is stored, so that the next call is shown under the new setting.
    void setShowCid(bool shown) { await(SharedPref::preferences().setBool(QStringLiteral("showCid"), shown)); }

private Q_SLOTS:
    void initTestCase() {
        // The order matters: preferences in a temporary folder, an emptied service locator, the
        // services registered in it, and only then the controller started from them.
        server_test::openFreshPreferences(dir_);
        sl().reset();
        await(setupInjector());
        controller_ = &startCallController();
        // Answering gets a stream without tracks, so no microphone is needed.
        // callerHangsUpWhileAnswering swaps this opener for a slow one and puts an equal one back
        // at its end.
        controller_->setStreamOpener([]() -> QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>> {
            co_return std::make_shared<kivora::media::MediaStream>(QList<kivora::media::MediaStreamTrackPtr>{});
        });
    }

    // Qt calls this before each row of a table and not just once per slot, so rows do not see each
    // other's records.
    void init() {
        setShowCid(true);
        CallHistoryRepository::instance().reset();
        // An agent with the phone, as the workspace's permission poll would leave the rights.
        currentUserPermissions().setValue({QStringLiteral("phone")});
    }

    // Runs after a failed row too; a call left live would make the next test's incoming call busy.
    // The casts hold because every call in this class comes from newCall() and is a ScriptedCall.
    void cleanup() {
        // Back to idle whatever the test left.
        if (controller_->currentCall())
            std::static_pointer_cast<ScriptedCall>(controller_->currentCall())
                ->report(*controller_, sip::CallState::Ended,
                         std::static_pointer_cast<ScriptedCall>(controller_->currentCall()));
        // Checked here so that a controller stuck in a call fails the test that left it there, not
        // the one that follows.
        QVERIFY(!controller_->state().isInCall);
    }

    void normalisesNumbersForDialling_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("dialled");
        // Mobile numbers end up as a 0 and ten digits. The plus sign and the blanks go, and the
        // leading 20 gives way to 0: 201001234567 becomes 01001234567.
        QTest::newRow("+20 and a mobile") << "+20 100 123 4567"
                                          << "01001234567";
        QTest::newRow("20 and a mobile") << "201001234567"
                                         << "01001234567";
        // Here the 0 was kept behind the country code. Replacing 20 alone by 0 would give
        // 001001234567, with one zero too many.
        QTest::newRow("200 and a mobile") << "2001001234567"
                                          << "01001234567";
        // Only the leading 0 is missing, so it is added.
        QTest::newRow("ten digits") << "1001234567"
                                    << "01001234567";
        QTest::newRow("dashes") << "010-0123-4567"
                                << "01001234567";
        // Short numbers are left as typed: no 0 is put in front of an extension.
        QTest::newRow("extension") << "1002"
                                   << "1002";
        QTest::newRow("five digits") << "12345"
                                     << "12345";
        // * and # belong to the number and survive, while the blank in the next row is dropped.
        QTest::newRow("feature code") << "*72#"
                                      << "*72#";
        QTest::newRow("star code and number") << "*67 1002"
                                              << "*671002";
    }

    void normalisesNumbersForDialling() {
        QFETCH(QString, typed);
        QFETCH(QString, dialled);
        QCOMPARE(DialPanelController::normalizePhoneNumber(typed), dialled);
    }

    // A hang-up whose ENDED never comes returns to the dial view 3 s later with one record; one whose
    // ENDED comes is cleaned up at once and the safety clean-up does nothing more.
    void hangupSafetyCleanup_data() {
        QTest::addColumn<bool>("endedArrives");
        QTest::addColumn<QString>("recordedSeconds"); // the timer runs until the clean-up
        // 5 s of talk and the 3 s until the safety clean-up make 8. When ENDED comes at once, the
        // count stops at 5.
        QTest::newRow("ENDED never arrives") << false << "8";
        QTest::newRow("ENDED arrives") << true << "5";
    }

    void hangupSafetyCleanup() {
        QFETCH(bool, endedArrives);
        QFETCH(QString, recordedSeconds);
        FakeClock clock;
        Scripted call = confirmedOutgoing();
        clock.advance(std::chrono::seconds(5));
        QCOMPARE(controller_->state().callDuration, QStringLiteral("00:05"));
        controller_->hangup();
        // 603 is the SIP status Decline. The scripted call notes each request as a text, a hang-up
        // with its status behind the colon.
        QCOMPARE(call->asked.last(), QStringLiteral("hangup:603"));
        if (endedArrives)
            call->report(*controller_, sip::CallState::Ended, call);
        QCOMPARE(controller_->state().isInCall, !endedArrives);
        // 2999 ms and then 1 ms pin the limit down to exactly 3 s: one millisecond earlier a call
        // without its ENDED is still on screen.
        clock.advance(std::chrono::milliseconds(2999));
        QCOMPARE(controller_->state().isInCall, !endedArrives);
        clock.advance(std::chrono::milliseconds(1));
        QVERIFY(!controller_->state().isInCall);
        QVERIFY(!controller_->currentCall());
        // Either way there is one row, so ENDED followed by the safety clean-up does not record
        // the call twice.
        QCOMPARE(records(), 1);
        const CallHistoryItem &record = CallHistoryRepository::instance().items().first();
        QCOMPARE(record.status, std::optional<QString>(QStringLiteral("ANSWERED")));
        QCOMPARE(record.duration, std::optional<QString>(recordedSeconds));
        // The ENDED that comes after the safety clean-up is a late event of a finished call.
        call->report(*controller_, sip::CallState::Ended, call);
        QCOMPARE(records(), 1);
    }

    // A held call is resumed before it is ended with 603; a refused 603 is retried without a status.
    void hangupOfHeldCall_data() {
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("refuse603");
        QTest::addColumn<QStringList>("asked");
        // The unhold is asked for by hangup() itself; the test presses only hold and hang-up.
        QTest::newRow("held") << true << false << QStringList{"hold", "unhold", "hangup:603"};
        QTest::newRow("not held") << false << false << QStringList{"hangup:603"};
        QTest::newRow("603 refused") << false << true << QStringList{"hangup:603", "hangup:0"};
    }

    void hangupOfHeldCall() {
        QFETCH(bool, held);
        QFETCH(bool, refuse603);
        QFETCH(QStringList, asked);
        FakeClock clock;
        Scripted call = confirmedOutgoing();
        // The call turns down a hang-up that carries a status, so only the second try, noted as
        // "hangup:0", gets through.
        call->refuseStatus = refuse603;
        clock.advance(std::chrono::seconds(3));
        if (held) {
            controller_->toggleHold();
            // Local marks the hold as the agent's own. The same state reported without an
            // originator counts as the far end's hold, as the "farHOLD" step of
            // holdFollowsTheOutcome shows.
            call->report(*controller_, sip::CallState::Hold, call, sip::Originator::Local);
            QVERIFY(controller_->state().isOnHold);
            clock.advance(std::chrono::seconds(4));
            // Hold pauses the timer; the count goes on after resuming.
            QCOMPARE(controller_->state().callSeconds, 3);
        }
        controller_->hangup();
        // All requests are there as soon as hangup() returns: it does not wait for an answer to
        // the unhold before it asks for the end.
        QCOMPARE(call->asked, asked);
        call->report(*controller_, sip::CallState::Ended, call);
        QVERIFY(!controller_->state().isInCall);
        // The 4 s on hold are not talk time, and the clock does not move after the hang-up, so
        // each row records the first 3 s.
        QCOMPARE(CallHistoryRepository::instance().items().first().duration,
                 std::optional<QString>(QStringLiteral("3")));
    }

    // "On Hold" and the paused count follow the far end's answer to the agent's request, not the
    // request; a refusal says why in a red bar and changes nothing; the far end's own hold shows as
    // theirs, leaving the agent's hold and count alone. A new dialog that takes the call's place
    // (Replaces, a followed REFER) starts with neither hold, and the count goes on. Steps: "hold"
    // (the agent's button), "HOLD", "UNHOLD" (taken), "HOLD_FAILED", "UNHOLD_FAILED" (refused),
    // "farHOLD", "farUNHOLD", "NEWDIALOG" (the call goes on in a new dialog; later steps are its).
    void holdFollowsTheOutcome_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("onHold");
        QTest::addColumn<bool>("remoteHold");
        QTest::addColumn<int>("seconds"); // 3 s before the steps, 4 s after
        QTest::addColumn<QStringList>("bars");
        QTest::addColumn<int>("requests");  // holds and resumes that reached the call
        QTest::addColumn<QString>("marks"); // what the call's views keep saying after the steps
        // A request without an answer changes nothing yet, so the count runs on to 3 + 4 = 7. In
        // the next row the hold is taken and the count stays at 3.
        QTest::newRow("asked, no answer yet") << QStringList{"hold"} << false << false << 7 << QStringList{} << 1 << "";
        QTest::newRow("hold taken") << QStringList{"hold", "HOLD"} << true << false << 3 << QStringList{} << 1 << "";
        // The bar is sent once, but the mark remains in the state for the views to show.
        QTest::newRow("hold refused") << QStringList{"hold", "HOLD_FAILED"} << false << false << 7
                                      << QStringList{"holdFailed:(notSupported)"} << 1 << "holdRefused";
        // The mark speaks of the last thing done to the call's audio: muting replaces it, although
        // the hold was never taken.
        QTest::newRow("hold refused, then muted") << QStringList{"hold", "HOLD_FAILED", "mute"} << false << false << 7
                                                  << QStringList{"holdFailed:(notSupported)"} << 1 << "";
        // A refusal frees the button again: the second press reaches the call, which makes two
        // requests, and success removes the mark.
        QTest::newRow("hold refused, then taken") << QStringList{"hold", "HOLD_FAILED", "hold", "HOLD"} << true << false
                                                  << 3 << QStringList{"holdFailed:(notSupported)"} << 2 << "";
        // The refusal is raised by the System and not by the far end, and its 503 is then given as
        // a missing connection.
        QTest::newRow("hold never sent: no connection")
            << QStringList{"hold", "HOLD_FAILED_OFFLINE"} << false << false << 7
            << QStringList{"holdFailed:(noConnection)"} << 1 << "holdRefused";
        // The second press is dropped while the first is open. Otherwise it would reach the call
        // as another request, and the count would be 2.
        QTest::newRow("second press while the first waits")
            << QStringList{"hold", "hold", "HOLD"} << true << false << 3 << QStringList{} << 1 << "";
        // The same button asks for the resume once the call is on hold. The clock stands still
        // during the steps, so no held time is taken off and the count reaches 7.
        QTest::newRow("resume taken") << QStringList{"hold", "HOLD", "hold", "UNHOLD"} << false << false << 7
                                      << QStringList{} << 2 << "";
        // A refused resume leaves the hold as it was, so the count stays at 3.
        QTest::newRow("resume refused") << QStringList{"hold", "HOLD", "hold", "UNHOLD_FAILED"} << true << false << 3
                                        << QStringList{"resumeFailed:(serverFailed)"} << 2 << "resumeRefused";
        QTest::newRow("resume refused, then taken")
            << QStringList{"hold", "HOLD", "hold", "UNHOLD_FAILED", "hold", "UNHOLD"} << false << false << 7
            << QStringList{"resumeFailed:(serverFailed)"} << 3 << "";
        // The hold and the mark both end with the old dialog, so the 4 s after the steps count
        // again.
        QTest::newRow("resume refused, the call goes on in a new dialog")
            << QStringList{"hold", "HOLD", "hold", "UNHOLD_FAILED", "NEWDIALOG"} << false << false << 7
            << QStringList{"resumeFailed:(serverFailed)"} << 2 << "";
        // The far end's hold asks nothing of the call, hence 0 requests, and the agent's count
        // goes on to 7.
        QTest::newRow("far end holds") << QStringList{"farHOLD"} << false << true << 7 << QStringList{} << 0 << "";
        QTest::newRow("far end holds and resumes")
            << QStringList{"farHOLD", "farUNHOLD"} << false << false << 7 << QStringList{} << 0 << "";
        QTest::newRow("held call goes on in a new dialog")
            << QStringList{"hold", "HOLD", "NEWDIALOG"} << false << false << 7 << QStringList{} << 1 << "";
        // The first press was still waiting when its dialog went. It must not block the new
        // dialog, so the second press counts: one request on each call, 2 together.
        QTest::newRow("hold asked as the call moves to a new dialog")
            << QStringList{"hold", "NEWDIALOG", "hold", "HOLD"} << true << false << 3 << QStringList{} << 2 << "";
        QTest::newRow("far end's hold ends with its dialog")
            << QStringList{"farHOLD", "NEWDIALOG"} << false << false << 7 << QStringList{} << 0 << "";
    }

    void holdFollowsTheOutcome() {
        QFETCH(QStringList, steps);
        FakeClock clock;
        Scripted call = confirmedOutgoing();
        QStringList bars;
        // Declared after bars and so destroyed before it: the connection ends before the list it
        // writes to is gone. The controller outlives the test, so the connection needs a receiver
        // that ends with it.
        QObject context;
        connect(controller_, &DialPanelController::notice, &context, [&bars](const DialPanelNotice &notice) {
            // A notice of another kind is kept as "other", so an unwanted bar fails the row
            // instead of passing unseen.
            bars << QStringLiteral("%1:%2").arg(notice.kind == DialPanelNoticeKind::holdFailed     ? "holdFailed"
                                                : notice.kind == DialPanelNoticeKind::resumeFailed ? "resumeFailed"
                                                                                                   : "other",
                                                reasonGiven(notice));
        });
        clock.advance(std::chrono::seconds(3));
        using sip::CallState;
        // A NEWDIALOG step makes call point to the successor, but the requests that reached the
        // first call still have to be counted.
        const Scripted first = call;
        for (const QString &step : steps) {
            if (step == u"NEWDIALOG") {
                // The successor arrives as an incoming call while another is live, which would
                // normally earn it a 486. The id in takesOver tells the controller that it
                // continues that call.
                Scripted successor = newCall(sip::CallDirection::Incoming, QStringLiteral("1002"));
                successor->takesOver = call->id();
                for (const CallState state : {CallState::CallInitiation, CallState::Progress, CallState::Accepted})
                    successor->report(*controller_, state, successor);
                // The replaced call ends while its successor is accepted but not yet confirmed.
                // That ENDED must not clean up the panel or stop the count.
                call->report(*controller_, CallState::Ended, call);
                successor->report(*controller_, CallState::Confirmed, successor);
                call = successor;
            } else if (step == u"hold")
                controller_->toggleHold();
            else if (step == u"HOLD" || step == u"UNHOLD")
                call->report(*controller_, step == u"HOLD" ? CallState::Hold : CallState::Unhold, call,
                             sip::Originator::Local);
            else if (step == u"HOLD_FAILED")
                call->report(*controller_, CallState::HoldFailed, call, sip::Originator::Remote, 488,
                             QStringLiteral("Not Acceptable Here"));
            else if (step == u"HOLD_FAILED_OFFLINE")
                call->report(*controller_, CallState::HoldFailed, call, sip::Originator::System, 503,
                             QStringLiteral("No connection to the SIP server"));
            else if (step == u"UNHOLD_FAILED")
                call->report(*controller_, CallState::UnholdFailed, call, sip::Originator::Remote, 500,
                             QStringLiteral("Server Internal Error"));
            else if (step == u"mute")
                controller_->toggleMute();
            else
                call->report(*controller_, step == u"farHOLD" ? CallState::Hold : CallState::Unhold, call);
        }
        // The only time that passes after the steps, so these 4 s show whether the hold pauses the
        // count.
        clock.advance(std::chrono::seconds(4));
        // QTEST() compares with the data column of the given name, which is why the expected
        // values are not fetched above.
        QTEST(controller_->state().isOnHold, "onHold");
        QTEST(controller_->state().isRemoteHold, "remoteHold");
        QTEST(controller_->state().callSeconds, "seconds");
        QTEST(bars, "bars");
        QTEST(markNames(controller_->state().audioMarks()), "marks");
        // One request at a time reaches the call.
        const auto requests = [](const Scripted &to) {
            return int(to->asked.count(QStringLiteral("hold")) + to->asked.count(QStringLiteral("unhold")));
        };
        // The second term is added only when there was a new dialog; otherwise the requests of a
        // single call would be counted twice.
        QTEST(requests(first) + (call == first ? 0 : requests(call)), "requests");
        // The successor was an incoming call that passed through Progress, and still it must not
        // ring.
        QVERIFY(!controller_->isRingtonePlaying());
        controller_->hangup();
        // Ends whichever call is current by now, the first one or its successor.
        call->report(*controller_, CallState::Ended, call);
        // Nothing of the call's audio outlives it.
        QCOMPARE(controller_->state().callAudio, CallAudio{});
    }

    // A call that fails says why, in the agent's words where the cause is on this side; a call the
    // agent cancelled, or one that rang here, says nothing; a call whose INVITE never went out is
    // no call to record.
    void failedCallSaysWhy_data() {
        QTest::addColumn<sip::CallDirection>("direction");
        QTest::addColumn<int>("originator"); // sip::Originator
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<sip::CallFailureKind>("failureKind");
        QTest::addColumn<QString>("bar"); // empty: none
        QTest::addColumn<int>("records");
        const auto local = int(sip::Originator::Local);
        const auto remote = int(sip::Originator::Remote);
        const auto system = int(sip::Originator::System);
        const auto out = sip::CallDirection::Outgoing;
        using Kind = sip::CallFailureKind;
        // clang-format off
        QTest::newRow("far end's answer") << out << remote << 404 << "Not Found" << Kind::None
                                          << "(notFound)" << 1;
        // For an answer from the far end the status decides: 404 is not found, 486 busy, 408 no
        // answer and 503 a failed server. The phrase is not needed, as the 503 row with an empty
        // one shows.
        QTest::newRow("far end busy") << out << remote << 486 << "Busy Here" << Kind::None
                                      << "(busy)" << 1;
        QTest::newRow("far end's time-out") << out << remote << 408 << "Request Timeout" << Kind::None
                                            << "(noAnswer)" << 1;
        QTest::newRow("server's failure, no reason phrase") << out << remote << 503 << "" << Kind::None
                                                            << "(serverFailed)" << 1;
        // The agent's own cancel gives no bar, yet the call was placed and keeps its row in the
        // history.
        QTest::newRow("cancelled by the agent") << out << local << 487 << "Canceled" << Kind::None
                                                << "" << 1;
        QTest::newRow("connection lost") << out << system << 0 << "Connection lost" << Kind::NoConnection
                                         << "No network connection" << 1;
        // The same 408 and phrase as the far end's time-out above, but raised by the System with a
        // failure kind. The kind goes before the status, so the bar speaks of the network and not
        // of an unanswered call.
        QTest::newRow("server never answered") << out << system << 408 << "Request Timeout" << Kind::ServerSilent
                                               << "No network connection" << 1;
        QTest::newRow("INVITE not sent") << out << system << 503 << "Transport Unavailable" << Kind::NoConnection
                                         << "No network connection" << 1;
        QTest::newRow("no network address")
            << out << local << 0 << "Media error: no network address for the call's audio: no usable network interface"
            << Kind::NoNetworkAddress << "No network connection" << 0;
        // This failure and the one above it are local and have a failure kind, and neither leaves
        // a row. The cancelled call is local as well, but its kind is None and it is recorded.
        QTest::newRow("no microphone") << out << local << 0 << "Media error: the microphone track ended" << Kind::Media
                                       << "Microphone unavailable" << 0;
        // An incoming call that its caller gives up leaves neither a bar nor a row.
        QTest::newRow("caller gave up") << sip::CallDirection::Incoming << remote << 487 << "Canceled" << Kind::None
                                        << "" << 0;
        // clang-format on
    }

    void failedCallSaysWhy() {
        QFETCH(sip::CallDirection, direction);
        QFETCH(int, originator);
        QFETCH(int, status);
        QFETCH(QString, cause);
        QFETCH(sip::CallFailureKind, failureKind);
        QFETCH(QString, bar);
        QStringList bars;
        QObject context;
        connect(controller_, &DialPanelController::notice, &context, [&bars](const DialPanelNotice &notice) {
            // Notices of other kinds are passed over, so the row judges only what is said about
            // the failure.
            if (notice.kind == DialPanelNoticeKind::callFailed)
                bars << reasonGiven(notice);
        });
        Scripted call = newCall(direction);
        call->report(*controller_, sip::CallState::CallInitiation, call);
        // Connecting is a step of an outgoing call, so the incoming row skips it.
        if (direction == sip::CallDirection::Outgoing)
            call->report(*controller_, sip::CallState::Connecting, call);
        call->report(*controller_, sip::CallState::Progress, call);
        call->report(*controller_, sip::CallState::Failed, call, sip::Originator(originator), status, cause,
                     failureKind);
        QVERIFY(!controller_->state().isInCall);
        // An empty column means that no notice came at all, not one with an empty reason.
        QCOMPARE(bars, bar.isEmpty() ? QStringList() : QStringList{bar});
        QTEST(records(), "records");
    }

    // A call that was up and ends although nobody hung up says why as it leaves the screen; one
    // that either party ended says nothing.
    void endedCallSaysWhy_data() {
        QTest::addColumn<int>("originator");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("bar"); // empty: none
        const auto local = int(sip::Originator::Local);
        const auto remote = int(sip::Originator::Remote);
        const auto system = int(sip::Originator::System);
        // System stands for an end that neither party asked for, and the status then picks the
        // reason. 408 means no answer for a call being placed, but for one that was up it means
        // that the far end stopped answering.
        QTest::newRow("session expired") << system << 408 << "Session expired"
                                         << "(stoppedAnswering)";
        QTest::newRow("far end no longer knows the call") << system << 481 << "The far end left the call"
                                                          << "(callGone)";
        QTest::newRow("refresh refused, no reason phrase") << system << 500 << ""
                                                           << "(serverFailed)";
        // An end from either party's side is expected and stays silent.
        QTest::newRow("agent hung up") << local << 0 << "Terminated"
                                       << "";
        QTest::newRow("far end hung up") << remote << 0 << "Terminated"
                                         << "";
    }

    void endedCallSaysWhy() {
        QFETCH(int, originator);
        QFETCH(int, status);
        QFETCH(QString, cause);
        QFETCH(QString, bar);
        QStringList bars;
        QObject context;
        connect(controller_, &DialPanelController::notice, &context, [&bars](const DialPanelNotice &notice) {
            // Each notice is kept whatever its kind, so a stray bar beside the expected one, or in
            // a row that expects none, fails the comparison.
            bars << QStringLiteral("%1:%2").arg(notice.kind == DialPanelNoticeKind::callEnded ? "callEnded" : "other",
                                                reasonGiven(notice));
        });
        // The call has to be up first: the same end before Confirmed would be a failed call, which
        // failedCallSaysWhy covers.
        Scripted call = confirmedOutgoing();
        call->report(*controller_, sip::CallState::Ended, call, sip::Originator(originator), status, cause);
        QVERIFY(!controller_->state().isInCall);
        QCOMPARE(bars, bar.isEmpty() ? QStringList() : QStringList{QStringLiteral("callEnded:") + bar});
    }

    // Late events are dropped by the call's identity, not by time: a new call right after a clean-up
    // rings, and the finished call's late ENDED leaves it alone.
    void newCallRightAfterCleanupRings() {
        FakeClock clock;
        Scripted first = confirmedOutgoing();
        controller_->hangup();
        clock.advance(DialPanelController::hangupSafetyDelay); // cleaned up without its ENDED
        QVERIFY(!controller_->state().isInCall);

        // Made after the first call is gone, so the count of 1 belongs to the second call alone.
        QSignalSpy started(controller_, &DialPanelController::incomingCallStarted);
        Scripted second = ringingIncoming();
        QVERIFY(controller_->state().isRinging);
        QCOMPARE(started.count(), 1);
        QVERIFY(controller_->isRingtonePlaying());
        // This event names the first call while the second is current. Taking it for the current
        // call would silence the ringing one.
        first->report(*controller_, sip::CallState::Ended, first);
        QCOMPARE(controller_->currentCall(), sip::CallPtr(second));
        QVERIFY(controller_->state().isRinging);
        QVERIFY(second->asked.isEmpty()); // never busied

        // Declining clears the panel at once and does not wait for the call's own end, unlike
        // hangup(), which keeps the call on screen until ENDED or the 3 s delay.
        controller_->declineIncomingCall();
        QCOMPARE(second->asked, QStringList{"hangup:603"});
        QVERIFY(!controller_->state().isInCall);
        QVERIFY(!controller_->isRingtonePlaying());
        second->report(*controller_, sip::CallState::Failed, second);
        // The one row is the first call's.
        QCOMPARE(records(), 1); // the declined incoming call leaves no row
    }

    // A second incoming call is refused with 486 at its first event; the call in progress, its timer
    // and its state stay, and the refused call's end cleans nothing up.
    void secondIncomingCallIsBusy() {
        FakeClock clock;
        Scripted first = confirmedOutgoing();
        clock.advance(std::chrono::seconds(2));
        // A copy of the whole state, so that a change to any compared part shows, not only to the
        // duration.
        const DialPanelState before = controller_->state();
        Scripted second = newCall(sip::CallDirection::Incoming, QStringLiteral("1003"));
        second->report(*controller_, sip::CallState::CallInitiation, second);
        QCOMPARE(second->asked, QStringList{"hangup:486"});
        second->report(*controller_, sip::CallState::Failed, second);
        QCOMPARE(controller_->currentCall(), sip::CallPtr(first));
        QCOMPARE(controller_->state(), before);
        QVERIFY(!controller_->isRingtonePlaying());
        // 2 s before the second caller and 1 s after make 3: the refusal neither restarted the
        // timer nor stopped it.
        clock.advance(std::chrono::seconds(1));
        QCOMPARE(controller_->state().callSeconds, 3);
    }

    // Only an account whose rights hold "phone" has a phone: any caller to another is refused with
    // 486 at its first event and nothing of a call begins, whatever auto-answer says.
    void callerFindsNoPhoneWithoutTheRight_data() {
        QTest::addColumn<QStringList>("rights");
        // An empty list refuses as well: until the rights are known, a caller finds no phone.
        QTest::newRow("rights not known yet") << QStringList();
        QTest::newRow("crm and reporting") << QStringList{"crm", "reporting"};
        QTest::newRow("names compared exactly") << QStringList{" phone", "Phone"};
    }
    void callerFindsNoPhoneWithoutTheRight() {
        QFETCH(QStringList, rights);
        FakeClock clock;
        // Auto-answer is switched on so that a refused call wrongly kept by the controller would
        // be answered later and show up in asked.
        await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer_forced"), true));
        // Resets the preference on each way out, a failed check included. The preferences are
        // shared, so later incoming calls would otherwise be answered by themselves.
        const auto unlock = qScopeGuard(
            [] { await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer_forced"), false)); });
        currentUserPermissions().setValue(rights);
        QSignalSpy rang(controller_, &DialPanelController::incomingCallStarted);
        const DialPanelState before = controller_->state();
        Scripted call = newCall(sip::CallDirection::Incoming, QStringLiteral("1003"));
        call->report(*controller_, sip::CallState::CallInitiation, call);
        QCOMPARE(call->asked, QStringList{"hangup:486"});
        call->report(*controller_, sip::CallState::Failed, call);
        // Moves to the moment auto-answer would act and gives the event loop a turn, so that an
        // answer begun there could reach the call before the next check.
        clock.advance(DialPanelController::autoAnswerDelay);
        QCoreApplication::processEvents();
        QCOMPARE(call->asked, QStringList{"hangup:486"});
        QCOMPARE(controller_->state(), before);
        QVERIFY(!controller_->currentCall());
        QVERIFY(!controller_->isRingtonePlaying());
        QCOMPARE(rang.count(), 0);
        QCOMPARE(records(), 0);
    }

    // A call that rang while the right held rings on after it went, and can be answered.
    void aCallThatBeganWithTheRightOutlivesIt() {
        Scripted call = ringingIncoming();
        currentUserPermissions().setValue({QStringLiteral("crm")});
        // The right is looked at when a call begins. This later event of the same call arrives
        // without it and must not bring the 486.
        call->report(*controller_, sip::CallState::Progress, call);
        QVERIFY(call->asked.isEmpty());
        QVERIFY(controller_->state().isRinging);
        controller_->answerIncomingCall();
        // The stream is opened by a coroutine before the call is answered, so the check waits for
        // the request instead of expecting it at once.
        QTRY_COMPARE(call->asked, QStringList{"answer"});
    }

    // An account without the phone places no call another view asks for and no listen-in; no bar
    // says anything (there is no panel) and the listen-in hub stays idle.
    void nothingIsPlacedWithoutThePhone() {
        // Other rights, even one with "calls" in its name, do not stand in for "phone".
        currentUserPermissions().setValue({QStringLiteral("crm"), QStringLiteral("reporting.dashboard.calls")});
        QSignalSpy notices(controller_, &DialPanelController::notice);
        // Listens for changes because the idle phase at the end would not reveal a listen-in that
        // started and fell back.
        QSignalSpy hub(&SpyCallService::instance(), &SpyCallService::stateChanged);
        const DialPanelState before = controller_->state();
        dialpadService().requestCall(QStringLiteral("1002"));
        SpyCallService::instance().requestStart(
            SpyTarget{QStringLiteral("0100"), QStringLiteral("78"), QStringLiteral("inbound"), QStringLiteral("k")});
        // Compared as a whole, so a placing or connecting flag left behind would show as well.
        QCOMPARE(controller_->state(), before);
        QCOMPARE(notices.count(), 0);
        QCOMPARE(hub.count(), 0);
        QCOMPARE(SpyCallService::instance().state().phase, SpyPhase::idle);
    }

    // The caller hangs up while the microphone opens for the answer: nothing is answered, the new
    // stream is released at once and the panel stays idle without an error bar.
    void callerHangsUpWhileAnswering() {
        // The opener below waits for this timer, so the test decides when the microphone is ready.
        QTimer microphoneReady;
        microphoneReady.setSingleShot(true);
        controller_->setStreamOpener(
            [&microphoneReady]() -> QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>> {
                // Suspended here, the answer leaves time for the caller to hang up. The lambda
                // holds the timer by reference, so the timer has to outlive the wait.
                co_await qCoro(&microphoneReady, &QTimer::timeout);
                co_return std::make_shared<kivora::media::MediaStream>(QList<kivora::media::MediaStreamTrackPtr>{});
            });
        QSignalSpy notices(controller_, &DialPanelController::notice);
        Scripted call = ringingIncoming();
        controller_->answerIncomingCall();
        // Comes while the opener is still waiting: when it resumes, the call it was meant for is
        // already gone.
        call->report(*controller_, sip::CallState::Failed, call);
        // Fires on the next turn of the event loop. As a single shot the timer is inactive from
        // then on, which the following line waits for.
        microphoneReady.start(0);
        QTRY_VERIFY(!microphoneReady.isActive());
        // One more turn, so that work resumed by the timer can finish before the checks for an
        // answer or a leftover stream.
        QCoreApplication::processEvents();
        QVERIFY(!call->asked.contains(QStringLiteral("answer")));
        QVERIFY(!controller_->hasLocalStream());
        QVERIFY(!controller_->state().isRinging);
        QVERIFY(!controller_->state().isInCall);
        QCOMPARE(notices.count(), 0);
        // The opener set above refers to a timer that dies with this test, so it must not stay in
        // the shared controller.
        controller_->setStreamOpener([]() -> QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>> {
            co_return std::make_shared<kivora::media::MediaStream>(QList<kivora::media::MediaStreamTrackPtr>{});
        });
    }

    // A listen-in asked for while a call rings, or while the agent is not registered, is refused with
    // its bar: nothing is dialled and the hub stays idle.
    void listenInRefused_data() {
        QTest::addColumn<bool>("ringing");
        QTest::addColumn<int>("kind");
        // The agent is not registered in this row either, so the row also shows that a ringing
        // call is named before a missing registration.
        QTest::newRow("incoming call ringing") << true << int(DialPanelNoticeKind::spyBusy);
        QTest::newRow("not registered") << false << int(DialPanelNoticeKind::spyNotRegistered);
    }

    void listenInRefused() {
        QFETCH(bool, ringing);
        QFETCH(int, kind);
        // True for both rows, since no test here registers the agent.
        QVERIFY(!controller_->state().isRegistered);
        const Scripted call = ringing ? ringingIncoming() : nullptr;
        QList<int> kinds;
        QObject context;
        connect(controller_, &DialPanelController::notice, &context,
                [&kinds](const DialPanelNotice &notice) { kinds << int(notice.kind); });
        SpyCallService::instance().requestStart(
            SpyTarget{QStringLiteral("0100"), QStringLiteral("78"), QStringLiteral("inbound"), QStringLiteral("k")});
        // Exactly one bar, and it has already come when requestStart() returns.
        QCOMPARE(kinds, QList<int>{kind});
        QVERIFY(!controller_->state().isSpyMode);
        QVERIFY(!controller_->state().isConnecting);
        QCOMPARE(SpyCallService::instance().state().phase, SpyPhase::idle);
    }

    // Auto-answer answers 2 s after ringing starts, unless the call was answered or ended first.
    void autoAnswerAfterTwoSeconds() {
        FakeClock clock;
        // Set before the call rings, because the 2 s are counted from then.
        await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer"), true));
        Scripted call = ringingIncoming();
        // 1999 ms and then 1 ms show that nothing is answered early and that the delay is exactly
        // 2 s.
        clock.advance(std::chrono::milliseconds(1999));
        QVERIFY(call->asked.isEmpty());
        clock.advance(std::chrono::milliseconds(1));
        // The timer only starts the answer. The request reaches the call after the stream is open,
        // so the check waits for it.
        QTRY_COMPARE(call->asked, QStringList{"answer"});
        QVERIFY(controller_->state().hasUserAcceptedCall);
        // Switched off again, or the incoming calls of later tests would be answered by
        // themselves.
        await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_answer"), false));
    }

    // While numbers are hidden none reaches the clipboard, the headline, the chat page or the console.
    void hiddenNumbersStayHidden_data() {
        QTest::addColumn<bool>("showCid");
        QTest::newRow("numbers shown") << true;
        QTest::newRow("numbers hidden") << false;
    }

    void hiddenNumbersStayHidden() {
        QFETCH(bool, showCid);
        setShowCid(showCid);
        QStringList copied;
        QList<QUrl> opened;
        // The two writers collect what would go to the clipboard and the browser, so the test
        // touches neither and can check both.
        SettingsService::instance().setClipboardWriter([&copied](const QString &text) { copied << text; });
        DesktopSeams::setUrlOpener([&opened](const QUrl &url) {
            opened << url;
            return true;
        });
        await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_copy_number"), true));
        StdoutCapture console;
        Scripted call = ringingIncoming(QStringLiteral("01001234567"));
        controller_->answerIncomingCall();
        // The first call has to be taken before the second arrives, which is then refused as busy
        // and prints its line.
        QTRY_COMPARE(call->asked, QStringList{"answer"});
        controller_->whatsAppFromCall();
        Scripted busy = ringingIncoming(QStringLiteral("01009876543"));
        QCOMPARE(busy->asked, QStringList{"hangup:486"});
        const QString printed = console.finish();
        // The refusal is printed in both rows; only the number within it depends on the setting.
        // This also keeps the next check from passing on an empty console.
        QVERIFY(printed.contains(QStringLiteral("BUSY: REJECTING")));
        // Searched for without its leading 0, so the number is found in its local form and also
        // behind a country code, as in +201009876543.
        QCOMPARE(printed.contains(QStringLiteral("1009876543")), showCid);
        if (showCid) {
            QCOMPARE(copied, QStringList{"01001234567"});
            QCOMPARE(controller_->state().headline(), QStringLiteral("01001234567"));
            QCOMPARE(opened.size(), 1);
            // The chat address needs the international form: the 0 of 01001234567 gives way to
            // +20.
            QCOMPARE(opened.first().toString(QUrl::FullyEncoded),
                     QStringLiteral("https://wa.me/send?phone=+201001234567"));
        } else {
            QVERIFY(copied.isEmpty());
            // With the number hidden the chat page is not opened at all, because its address would
            // show the number.
            QVERIFY(opened.isEmpty());
            QVERIFY(!controller_->state().headline().contains(QStringLiteral("1001234567")));
        }
        // Empty functions take out the two lambdas, which refer to lists that end with this test.
        SettingsService::instance().setClipboardWriter({});
        DesktopSeams::setUrlOpener({});
        await(SharedPref::preferences().setBool(QStringLiteral("facility_auto_copy_number"), false));
    }

    // A call another view asks for goes through the panel's dial rule; refused, its one-shot name is
    // gone with it and never names the agent's next call.
    void requestedCallIsRefusedWithItsName_data() {
        QTest::addColumn<bool>("callLive");
        QTest::addColumn<int>("refusal");
        QTest::newRow("a call is live") << true << int(DialPanelNoticeKind::finishCurrentCall);
        QTest::newRow("not registered") << false << int(DialPanelNoticeKind::notRegistered);
    }

    void requestedCallIsRefusedWithItsName() {
        QFETCH(bool, callLive);
        QFETCH(int, refusal);
        setShowCid(false);
        // Hours on, a different hour for each row: no earlier attempt debounces the request.
        FakeClock clock(QDateTime::currentDateTime().addSecs(callLive ? 3600 : 7200));
        // Null in the "not registered" row, where the comparison with currentCall() below then
        // checks that no call has begun.
        Scripted live = callLive ? confirmedOutgoing() : nullptr;
        QList<int> kinds;
        QObject context;
        connect(controller_, &DialPanelController::notice, &context,
                [&kinds](const DialPanelNotice &notice) { kinds << int(notice.kind); });
        dialpadService().requestCall(QStringLiteral("01001234567"), QStringLiteral("Amira Haddad"));
        // The refusal has already come when requestCall() returns, and it is the only notice.
        QCOMPARE(kinds, QList<int>{refusal});
        QCOMPARE(controller_->currentCall(), sip::CallPtr(live));
        QVERIFY(!controller_->state().isPlacingCall);
        QCOMPARE(controller_->state().isConnecting, false);
        // The live call has to go first, or the next one would not be the panel's only call.
        if (live)
            live->report(*controller_, sip::CallState::Ended, live);
        // The agent's next call goes to another number. A name still kept from the refused request
        // would be put on it.
        Scripted next = newCall(sip::CallDirection::Outgoing, QStringLiteral("1005"));
        next->report(*controller_, sip::CallState::CallInitiation, next);
        next->report(*controller_, sip::CallState::Progress, next);
        // Only the leftover name is ruled out; a call with no name, or with one of its own,
        // passes.
        QVERIFY(controller_->state().callerDisplayName != std::optional<QString>(QStringLiteral("Amira Haddad")));
    }

    // The 2-s debounce swallows only the same request again (a double click); any other request
    // within it meets the dial rule and its bar, a CRM "Call" during a call included.
    void onlyARepeatedRequestIsDebounced_data() {
        QTest::addColumn<bool>("callLive");
        QTest::addColumn<QString>("firstNumber"); // "field": the number field's text (empty), else asked for
        QTest::addColumn<QString>("secondNumber");
        QTest::addColumn<int>("gapMs");
        QTest::addColumn<QList<int>>("bars");
        const int finish = int(DialPanelNoticeKind::finishCurrentCall);
        const int empty = int(DialPanelNoticeKind::emptyNumber);
        const int unregistered = int(DialPanelNoticeKind::notRegistered);
        // The field is empty, but the live call is named first: the bar is finishCurrentCall and
        // not emptyNumber.
        QTest::newRow("in a call, a click then a CRM call") << true << "field"
                                                            << "01001234567" << 500 << QList<int>{finish, finish};
        // 1999 ms is still within the debounce, so it is the different number that lets the second
        // request through.
        QTest::newRow("in a call, two CRM calls to two numbers") << true << "1005"
                                                                 << "01001234567" << 1999 << QList<int>{finish, finish};
        QTest::newRow("in a call, the same CRM call twice") << true << "01001234567"
                                                            << "01001234567" << 500 << QList<int>{finish};
        // Requests are compared by the number they would dial: "+20 100 123 4567" becomes
        // 01001234567, the same as the first.
        QTest::newRow("in a call, the same number written another way")
            << true << "01001234567"
            << "+20 100 123 4567" << 500 << QList<int>{finish};
        // At exactly 2000 ms the debounce is over, and the same request is answered with a second
        // bar.
        QTest::newRow("in a call, the same CRM call 2 s later") << true << "01001234567"
                                                                << "01001234567" << 2000 << QList<int>{finish, finish};
        // With no call live the number is checked before the registration: the empty field gives
        // emptyNumber, and the request with a number then gets as far as notRegistered.
        QTest::newRow("idle, an empty field then a CRM call")
            << false << "field"
            << "01001234567" << 500 << QList<int>{empty, unregistered};
        QTest::newRow("idle, the same CRM call twice") << false << "01001234567"
                                                       << "01001234567" << 500 << QList<int>{unregistered};
    }

    void onlyARepeatedRequestIsDebounced() {
        QFETCH(bool, callLive);
        QFETCH(QString, firstNumber);
        QFETCH(QString, secondNumber);
        QFETCH(int, gapMs);
        QFETCH(QList<int>, bars);
        // Static, so it grows from row to row: the first row is 11 hours on and the second 12.
        // That is also clear of the 1 and 2 hours that requestedCallIsRefusedWithItsName uses on
        // the same controller.
        static int hoursOn = 10;
        // Hours on, another hour for each row: no earlier attempt debounces the first request.
        FakeClock clock(QDateTime::currentDateTime().addSecs(3600 * ++hoursOn));
        // The "field" rows rely on an empty number field, and the controller keeps what an earlier
        // test may have set.
        controller_->setNumber(QString());
        Scripted live = callLive ? confirmedOutgoing() : nullptr;
        QList<int> kinds;
        QObject context;
        connect(controller_, &DialPanelController::notice, &context,
                [&kinds](const DialPanelNotice &notice) { kinds << int(notice.kind); });
        // The two ways to ask for a call: the panel's own button, which takes the number field,
        // and a request from another view.
        const auto ask = [this](const QString &number) {
            if (number == u"field")
                controller_->placeCall();
            else
                dialpadService().requestCall(number);
        };
        ask(firstNumber);
        // The gap runs on the fake clock, so rows that are 1 ms apart in meaning do not depend on
        // how fast the test runs.
        clock.advance(std::chrono::milliseconds(gapMs));
        ask(secondNumber);
        // The order counts too, which the row with emptyNumber and then notRegistered needs.
        QCOMPARE(kinds, bars);
        QCOMPARE(controller_->currentCall(), sip::CallPtr(live));
        QVERIFY(!controller_->state().isPlacingCall);
    }

    // DTMF goes out only on a confirmed call, and shows as sent once the far end took it. A digit
    // typed while connecting is never sent, and shown and named as such.
    void dtmfOnlyWhileConfirmed() {
        QStringList bars;
        QObject context;
        connect(controller_, &DialPanelController::notice, &context, [&bars](const DialPanelNotice &notice) {
            if (notice.kind == DialPanelNoticeKind::digitsNotSent)
                bars << notice.detail;
        });
        Scripted call = newCall(sip::CallDirection::Outgoing);
        call->report(*controller_, sip::CallState::CallInitiation, call);
        call->report(*controller_, sip::CallState::Progress, call);
        // The call is only in Progress, so the digit is shown but not passed on.
        controller_->sendDtmf(QLatin1Char('5'));
        QVERIFY(call->asked.isEmpty());
        QCOMPARE(controller_->state().dtmfText(DtmfDigitStatus::notSent), QStringLiteral("5"));
        // The state marks the digit at once, but the bar naming it may come on a later turn of the
        // event loop, so the check waits.
        QTRY_COMPARE(bars, QStringList{QStringLiteral("5")});
        call->report(*controller_, sip::CallState::Confirmed, call);
        controller_->sendDtmf(QLatin1Char('#'));
        // The # is the only request: the 5 typed earlier is not sent afterwards now that the call
        // is confirmed.
        QCOMPARE(call->asked, QStringList{"dtmf:#"});
        // Without a status dtmfText() gives the digits typed so far whatever became of them; with
        // one it gives only those in that status.
        QCOMPARE(controller_->state().dtmfText(), QStringLiteral("5#"));
        QCOMPARE(controller_->state().dtmfText(DtmfDigitStatus::pending), QStringLiteral("#"));
        // dtmfOutcomes holds the callbacks for digits that reached the call, in order. The 5 never
        // did, so # has index 0, and an empty Result means that the far end took it.
        call->dtmfOutcomes.at(0)(kivora::Result<>());
        QCOMPARE(controller_->state().dtmfText(DtmfDigitStatus::sent), QStringLiteral("#"));
        // Still the one bar for the 5: a digit that was taken adds none.
        QCOMPARE(bars.size(), 1);
    }

    // Digits behind one whose answer is slow fail before that answer comes: the digit taken late does
    // not silence the bar that names them, and a digit typed after them that goes ends their run.
    void digitsFailedBehindASlowAnswerStayNamed() {
        QList<DialPanelNotice> bars;
        QObject context;
        connect(controller_, &DialPanelController::notice, &context, [&bars](const DialPanelNotice &notice) {
            if (notice.kind == DialPanelNoticeKind::digitsNotSent)
                bars << notice;
        });
        Scripted call = confirmedOutgoing();
        for (QChar digit : QStringLiteral("123"))
            controller_->sendDtmf(digit);
        // The three digits go out without waiting for each other, so three answers are open and
        // can arrive in any order.
        QCOMPARE(call->dtmfOutcomes.size(), std::size_t(3));
        const kivora::Result<> slow = ScriptedCall::slowDtmfAnswer();
        // The answers come out of order: 2 and 3 fail while 1 is still open, and only then is 1
        // taken.
        call->dtmfOutcomes.at(1)(slow);
        call->dtmfOutcomes.at(2)(slow);
        call->dtmfOutcomes.at(0)(kivora::Result<>());
        // Digits that fail one behind the other share a bar, so there is one naming "23" and not
        // two. It arrives later, hence the wait.
        QTRY_COMPARE(bars.size(), 1);
        QCOMPARE(bars.first().detail, QStringLiteral("23"));
        QCOMPARE(bars.first().dtmfCause, DtmfNotSentCause::slowAnswer);
        QCOMPARE(controller_->state().dtmfText(DtmfDigitStatus::sent), QStringLiteral("1"));
        QCOMPARE(controller_->state().dtmfText(DtmfDigitStatus::notSent), QStringLiteral("23"));

        // The 4 is taken and ends the run of failed digits, so the next bar names "5" alone and
        // not "235".
        controller_->sendDtmf(QLatin1Char('4'));
        controller_->sendDtmf(QLatin1Char('5'));
        // The earlier three callbacks stay in the list, so the digits 4 and 5 have the indexes 3
        // and 4.
        call->dtmfOutcomes.at(3)(kivora::Result<>());
        call->dtmfOutcomes.at(4)(slow);
        QTRY_COMPARE(bars.size(), 2);
        QCOMPARE(bars.last().detail, QStringLiteral("5"));
    }
};

// No windows are needed, but the application object still supplies the event loop that the waiting
// checks, timers and coroutines run on.
QTEST_GUILESS_MAIN(DialPanelControllerTest)
#include "test_dial_panel_controller.moc"
