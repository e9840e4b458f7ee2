#include "Features/dial_features/dial_panel/logic/transfer_manager.h"
#include "services/user_state_reset.h"
#include "support/fake_clock.h"

#include "libs/sip/ua/call.h"
#include "libs/sip/ua/refer_request.h"

#include <QSignalSpy>
#include <QtTest>

namespace sip = kivora::sip;
using State = AttendedTransferState;

namespace {

// A call whose events the test reports; it writes down what the manager asked of it and hands
// out REFER requests whose progress the test reports.
class TransferTestCall : public sip::Call {
public:
    TransferTestCall(QString callId, QString fromTag, QString toTag, sip::CallDirection direction, QString remote)
        : callId_(std::move(callId)), fromTag_(std::move(fromTag)), toTag_(std::move(toTag)), direction_(direction),
          remote_(std::move(remote)) {}

    QString id() const override { return callId_ + fromTag_; }
    QString callId() const override { return callId_; }
    QString fromTag() const override { return fromTag_; }
    QString toTag() const override { return toTag_; }
    QString localTag() const override { return fromTag_; }
    QString remoteTag() const override { return toTag_; }
    sip::CallDirection direction() const override { return direction_; }
    sip::CallState state() const override { return state_; }
    QString stateText() const override { return sip::callStateName(state_); }
    QString remoteIdentity() const override { return remote_; }
    QString remoteDisplayName() const override { return {}; }
    QString remoteUri() const override { return {}; }
    bool isEstablished() const override { return state_ == sip::CallState::Confirmed; }
    bool isEnded() const override { return state_ == sip::CallState::Ended || state_ == sip::CallState::Failed; }
    bool isOnHold() const override { return held_; }
    bool isRemoteHold() const override { return false; }
    bool isMuted() const override { return false; }
    QString endCause() const override { return {}; }
    QString takesOverFrom() const override { return takesOver; }
    bool answer(std::shared_ptr<sip::LocalMediaStream>) override { return true; }
    bool hangup(int statusCode) override { return note(QStringLiteral("hangup:%1").arg(statusCode)); }
    // As the user agent: a hold lands with the far end's answer, and no resume is taken while a
    // re-INVITE is under way or the call is not held.
    bool hold() override {
        (holdLands ? held_ : holdUnderWay_) = true;
        return note(QStringLiteral("hold"));
    }
    bool unhold() override {
        if (holdUnderWay_ || !held_)
            return false;
        held_ = false;
        return note(QStringLiteral("unhold"));
    }
    void landHold() {
        holdUnderWay_ = false;
        held_ = true;
    }
    bool mute() override { return true; }
    bool unmute() override { return true; }
    bool sendDtmf(QChar, int, kivora::sip::DtmfOutcome) override { return true; }
    std::shared_ptr<sip::ReferRequest> refer(const QString &target) override {
        note(QStringLiteral("refer:") + target);
        return lastRefer = std::make_shared<sip::ReferRequest>();
    }
    std::shared_ptr<sip::ReferRequest> attendedRefer(const sip::Call &consultation) override {
        note(QStringLiteral("attendedRefer:") + consultation.callId());
        return lastRefer = std::make_shared<sip::ReferRequest>();
    }

    void report(sip::CallState state, const std::shared_ptr<TransferTestCall> &self) {
        state_ = state;
        TransferManager::instance().callStateChanged(self, sip::CallStateEvent{state, sip::Originator::Remote, 0, {}});
    }

    QStringList asked;
    std::shared_ptr<sip::ReferRequest> lastRefer;
    bool holdLands = true; // false: the hold's answer comes when the test calls landHold()
    QString takesOver;     // the id of the call whose place this one takes (Replaces, a followed REFER)

private:
    bool note(const QString &step) {
        asked << step;
        return true;
    }
    QString callId_, fromTag_, toTag_;
    sip::CallDirection direction_;
    QString remote_;
    sip::CallState state_ = sip::CallState::Confirmed;
    bool held_ = false;
    bool holdUnderWay_ = false;
};

using TestCall = std::shared_ptr<TransferTestCall>;

} // namespace

// The process's transfer manager on calls the test drives, a clock it moves and a placer that
// stands in for the user agent (the consultation call is the test's).
class TransferManagerTest : public QObject {
    Q_OBJECT

    TestCall original_;
    TestCall consultation_;
    QStringList placed_;
    QList<State> seen_;
    int listening_ = 0;

    TransferManager &manager() { return TransferManager::instance(); }

    void settle() { QCoreApplication::processEvents(); }

    // Starts an attended transfer (the hold lands at once) and brings the consultation call up.
    void startConnected(FakeClock &) {
        bool started = false;
        [](bool &out, TestCall call) -> QCoro::Task<> {
            out = (co_await TransferManager::instance().startAttendedTransfer(call, QStringLiteral("1003"))).ok();
        }(started, original_);
        settle();
        QTRY_VERIFY(started);
        consultation_->report(sip::CallState::Progress, consultation_);
        consultation_->report(sip::CallState::Confirmed, consultation_);
        settle();
    }

private Q_SLOTS:
    void initTestCase() {
        manager().setStreamOpener([]() -> QCoro::Task<kivora::Result<kivora::media::MediaStreamPtr>> {
            co_return std::make_shared<kivora::media::MediaStream>(QList<kivora::media::MediaStreamTrackPtr>{});
        });
        manager().setCallPlacer([this](const QString &target, const kivora::media::MediaStreamPtr &) {
            placed_ << target;
            return consultation_;
        });
        manager().setListenerHook([this](sip::UserAgentListener *, bool attach) { listening_ += attach ? 1 : -1; });
        connect(&manager(), &TransferManager::stateStream, this, [this](State state) { seen_ << state; });
    }

    void init() {
        original_ =
            std::make_shared<TransferTestCall>(QStringLiteral("orig"), QStringLiteral("fa"), QStringLiteral("ta"),
                                               sip::CallDirection::Incoming, QStringLiteral("1002"));
        consultation_ =
            std::make_shared<TransferTestCall>(QStringLiteral("k3j9"), QStringLiteral("f1"), QStringLiteral("t1"),
                                               sip::CallDirection::Outgoing, QStringLiteral("1003"));
        placed_.clear();
        // States the manager still has to tell (queued) belong to the last test.
        QCoreApplication::sendPostedEvents(&manager(), QEvent::MetaCall);
        seen_.clear();
    }

    void cleanup() {
        QVERIFY(!manager().currentSession());
        QCOMPARE(listening_, 0);
    }

    // The Call-ID of a call whose id carries its From tag, and of one whose does not.
    void rawCallId_data() {
        QTest::addColumn<QString>("callId");
        QTest::addColumn<QString>("fromTag");
        QTest::newRow("id with tag") << "k3j9"
                                     << "f1";
        QTest::newRow("no tag") << "k3j9"
                                << "";
    }

    void rawCallId() {
        QFETCH(QString, callId);
        QFETCH(QString, fromTag);
        const TransferTestCall call(callId, fromTag, QStringLiteral("t"), sip::CallDirection::Outgoing, {});
        QCOMPARE(TransferManager::rawCallId(call), callId);
    }

    // The sign-out leaves nothing of the agent's transfer to the next agent: a consultation in progress
    // is dropped, and a transfer still waiting for its hold dials nobody when the hold lands.
    void aSignOutLeavesNoTransfer_data() {
        QTest::addColumn<bool>("consulting");
        QTest::newRow("consulting") << true;
        QTest::newRow("waiting for the hold") << false;
    }

    void aSignOutLeavesNoTransfer() {
        QFETCH(bool, consulting);
        FakeClock clock;
        std::optional<kivora::Result<>> started;
        if (consulting) {
            startConnected(clock);
            QVERIFY(manager().currentSession());
        } else {
            original_->holdLands = false;
            [](std::optional<kivora::Result<>> &out, TestCall call) -> QCoro::Task<> {
                out = co_await TransferManager::instance().startAttendedTransfer(call, QStringLiteral("1003"));
            }(started, original_);
            settle();
            QCOMPARE(manager().currentSession()->state, State::holdingOriginal);
        }

        forgetSignedInUserState();
        QVERIFY(!manager().currentSession());
        QCOMPARE(listening_, 0);
        if (consulting) {
            // The held caller's end hands the consultation to nobody.
            original_->report(sip::CallState::Ended, original_);
            QVERIFY(!manager().takeConsultationAfter(original_));
            return;
        }
        original_->landHold();
        manager().callStateChanged(original_, sip::CallStateEvent{sip::CallState::Hold, sip::Originator::Local, 0, {}});
        clock.advance(TransferManager::holdVerdictTimeout);
        settle();
        QTRY_VERIFY(started);
        QVERIFY(!started->ok());
        QVERIFY(placed_.isEmpty());
        QVERIFY(!manager().currentSession());
    }

    // Complete and cancel without a session answer false and say nothing.
    void withoutSessionNothingHappens() {
        bool completed = true, cancelled = true;
        [](bool &a, bool &b) -> QCoro::Task<> {
            a = co_await TransferManager::instance().completeAttendedTransfer();
            b = co_await TransferManager::instance().cancelAttendedTransfer();
        }(completed, cancelled);
        settle();
        QVERIFY(!completed && !cancelled);
        QVERIFY(seen_.isEmpty());
    }

    // The REFER's verdict decides: only a 2xx NOTIFY completes; a refusal or silence for 32 s
    // fails, keeping both calls and the session until the agent cancels, which unholds the caller.
    void completion_data() {
        QTest::addColumn<int>("status"); // 0: no verdict at all
        QTest::addColumn<bool>("completes");
        QTest::newRow("2xx NOTIFY") << 200 << true;
        QTest::newRow("REFER refused") << 603 << false;
        QTest::newRow("transfer failed") << 486 << false;
        QTest::newRow("no verdict") << 0 << false;
    }

    void completion() {
        QFETCH(int, status);
        QFETCH(bool, completes);
        FakeClock clock;
        startConnected(clock);
        QCOMPARE(placed_, QStringList{QStringLiteral("1003")});
        QCOMPARE(listening_, 1);
        QCOMPARE(manager().currentSession()->state, State::consultationConnected);

        std::optional<bool> result;
        [](std::optional<bool> &out) -> QCoro::Task<> {
            out = co_await TransferManager::instance().completeAttendedTransfer();
        }(result);
        QVERIFY(original_->lastRefer);
        QCOMPARE(original_->asked.last(), QStringLiteral("attendedRefer:k3j9"));
        QCOMPARE(manager().currentSession()->state, State::completing);
        if (status)
            original_->lastRefer->reportStatus(status, QStringLiteral("SIP/2.0 %1").arg(status));
        else
            clock.advance(TransferManager::referVerdictTimeout);
        settle();
        if (completes) {
            QCOMPARE(manager().currentSession()->state, State::completed);
            // The consultation leg, replaced at the target, ends without failing the transfer.
            consultation_->report(sip::CallState::Ended, consultation_);
            clock.advance(TransferManager::completedLinger);
            settle();
            QCOMPARE(result, std::optional<bool>(true));
            QVERIFY(!manager().currentSession());
            QCOMPARE(seen_,
                     (QList<State>{State::holdingOriginal, State::dialingConsultation, State::consultationRinging,
                                   State::consultationConnected, State::completing, State::completed, State::idle}));
            return;
        }
        QCOMPARE(result, std::optional<bool>(false));
        QCOMPARE(manager().currentSession()->state, State::failed);
        QVERIFY(original_->isOnHold());
        QVERIFY(!consultation_->asked.contains(QStringLiteral("hangup:603")));

        [](std::optional<bool> &out) -> QCoro::Task<> {
            out = co_await TransferManager::instance().cancelAttendedTransfer();
        }(result);
        QCOMPARE(consultation_->asked.last(), QStringLiteral("hangup:603"));
        clock.advance(TransferManager::cancelStepDelay);
        QCOMPARE(original_->asked.last(), QStringLiteral("unhold"));
        clock.advance(TransferManager::cancelStepDelay);
        settle();
        QCOMPARE(result, std::optional<bool>(true));
        QVERIFY(!original_->isOnHold());
        QCOMPARE(seen_.mid(seen_.size() - 3), (QList<State>{State::failed, State::cancelling, State::idle}));
    }

    // The consultation is dialled only once the far end has taken the hold: a refusal, the call's
    // end or no answer stops the transfer with its reason, nothing dialled and nothing to resume.
    void holdVerdict_data() {
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<QString>("failure"); // empty: the consultation is dialled
        QTest::newRow("taken") << "HOLD"
                               << "";
        QTest::newRow("refused") << "HOLD_FAILED"
                                 << "488 Not Acceptable Here";
        QTest::newRow("call ended") << "ENDED"
                                    << "the call ended";
        QTest::newRow("no answer") << "wait"
                                   << "no answer to the hold request";
    }

    void holdVerdict() {
        QFETCH(QString, verdict);
        QFETCH(QString, failure);
        original_->holdLands = false;
        FakeClock clock;
        std::optional<kivora::Result<>> result;
        [](std::optional<kivora::Result<>> &out, TestCall call) -> QCoro::Task<> {
            out = co_await TransferManager::instance().startAttendedTransfer(call, QStringLiteral("1003"));
        }(result, original_);
        // Time alone dials nothing: the far end's answer does.
        clock.advance(std::chrono::seconds(2));
        settle();
        QVERIFY(placed_.isEmpty());
        QCOMPARE(manager().currentSession()->state, State::holdingOriginal);
        if (verdict == u"HOLD") {
            original_->landHold();
            manager().callStateChanged(original_,
                                       sip::CallStateEvent{sip::CallState::Hold, sip::Originator::Local, 0, {}});
        } else if (verdict == u"HOLD_FAILED") {
            manager().callStateChanged(original_,
                                       sip::CallStateEvent{sip::CallState::HoldFailed, sip::Originator::Remote, 488,
                                                           QStringLiteral("Not Acceptable Here")});
        } else if (verdict == u"ENDED") {
            original_->report(sip::CallState::Ended, original_);
        } else {
            clock.advance(TransferManager::holdVerdictTimeout);
        }
        settle();
        QTRY_VERIFY(result);
        if (failure.isEmpty()) {
            QVERIFY(result->ok());
            QCOMPARE(placed_, QStringList{QStringLiteral("1003")});
            [](TransferManager &m) -> QCoro::Task<> { co_await m.cancelAttendedTransfer(); }(manager());
            clock.advance(TransferManager::cancelStepDelay * 2);
            settle();
            return;
        }
        QCOMPARE(result->error(), failure);
        QVERIFY(placed_.isEmpty());
        QCOMPARE(original_->asked, QStringList{QStringLiteral("hold")});
        QVERIFY(!manager().currentSession());
        QTRY_COMPARE(seen_, (QList<State>{State::holdingOriginal, State::failed, State::idle}));
        // Nothing waits to resume a hold that never landed.
        clock.advance(TransferManager::resumeRetryLimit);
        QCOMPARE(original_->asked, QStringList{QStringLiteral("hold")});
    }

    // The held caller hangs up during the consultation: the transfer fails at once and the
    // consultation call goes on, handed over with its stream; nothing hangs it up.
    void originalEndsDuringConsultation() {
        FakeClock clock;
        startConnected(clock);
        original_->report(sip::CallState::Ended, original_);
        QVERIFY(!manager().currentSession());
        settle();
        QCOMPARE(seen_.mid(seen_.size() - 2), (QList<State>{State::failed, State::idle}));
        QCOMPARE(listening_, 0);
        const std::optional<ConsultationHandover> leg = manager().takeConsultationAfter(original_);
        QVERIFY(leg);
        QCOMPARE(leg->consultationCall, sip::CallPtr(consultation_));
        QVERIFY(leg->consultationStream);
        QVERIFY(consultation_->asked.isEmpty());
        QVERIFY(!manager().takeConsultationAfter(original_));
    }

    // The target declines or hangs up: failed, the caller resumed at once, idle 300 ms later; a
    // ringing incoming call meanwhile is no consultation call.
    void consultationEnds() {
        FakeClock clock;
        startConnected(clock);
        const auto incoming =
            std::make_shared<TransferTestCall>(QStringLiteral("in"), QStringLiteral("x"), QStringLiteral("y"),
                                               sip::CallDirection::Incoming, QStringLiteral("1005"));
        incoming->report(sip::CallState::Failed, incoming);
        QCOMPARE(manager().currentSession()->state, State::consultationConnected);
        consultation_->report(sip::CallState::Failed, consultation_);
        QCOMPARE(manager().currentSession()->state, State::failed);
        QCOMPARE(original_->asked.last(), QStringLiteral("unhold"));
        clock.advance(TransferManager::failureCleanupDelay - std::chrono::milliseconds(1));
        QVERIFY(manager().currentSession());
        clock.advance(std::chrono::milliseconds(1));
        settle();
        QCOMPARE(seen_.mid(seen_.size() - 2), (QList<State>{State::failed, State::idle}));
        QVERIFY(!original_->isOnHold());
        // Nothing asks the call again later.
        const qsizetype asked = original_->asked.size();
        clock.advance(TransferManager::resumeRetryLimit);
        QCOMPARE(original_->asked.size(), asked);
    }

    // Calls that come and go during the consultation, other than the one the manager placed, are
    // not the consultation: neither an incoming one nor one a REFER makes us place.
    void otherCallsAreNotTheConsultation_data() {
        QTest::addColumn<sip::CallDirection>("direction");
        QTest::newRow("incoming") << sip::CallDirection::Incoming;
        QTest::newRow("placed for a REFER") << sip::CallDirection::Outgoing;
    }

    void otherCallsAreNotTheConsultation() {
        QFETCH(sip::CallDirection, direction);
        FakeClock clock;
        startConnected(clock);
        const auto other = std::make_shared<TransferTestCall>(QStringLiteral("other"), QStringLiteral("x"),
                                                              QStringLiteral("y"), direction, QStringLiteral("1005"));
        const qsizetype statesBefore = seen_.size();
        for (const sip::CallState state : {sip::CallState::Progress, sip::CallState::Confirmed, sip::CallState::Ended})
            other->report(state, other);
        settle();
        QVERIFY(!manager().isConsultationCall(other));
        QVERIFY(manager().isConsultationCall(consultation_));
        QCOMPARE(manager().currentSession()->consultationCall, sip::CallPtr(consultation_));
        QCOMPARE(manager().currentSession()->state, State::consultationConnected);
        QCOMPARE(seen_.size(), statesBefore);
        QVERIFY(!original_->asked.contains(QStringLiteral("unhold")));
        consultation_->report(sip::CallState::Ended, consultation_);
        clock.advance(TransferManager::failureCleanupDelay);
        settle();
    }

    // The held call goes on in a new dialog during the consultation (a Replaces or a REFER the
    // caller's side sent): the transfer follows it, holds it, and joins it to the target; the old
    // dialog's end fails nothing.
    void heldCallMovesToANewDialog() {
        FakeClock clock;
        startConnected(clock);
        const auto successor =
            std::make_shared<TransferTestCall>(QStringLiteral("next"), QStringLiteral("fn"), QStringLiteral("tn"),
                                               sip::CallDirection::Incoming, QStringLiteral("1002"));
        successor->takesOver = original_->id();
        successor->report(sip::CallState::Progress, successor);
        successor->report(sip::CallState::Accepted, successor);
        original_->report(sip::CallState::Ended, original_);
        successor->report(sip::CallState::Confirmed, successor);
        QCOMPARE(successor->asked, QStringList{QStringLiteral("hold")});
        QCOMPARE(manager().currentSession()->originalCall, sip::CallPtr(successor));
        QCOMPARE(manager().currentSession()->state, State::consultationConnected);
        QVERIFY(!manager().takeConsultationAfter(original_));

        bool completed = false;
        [](bool &out) -> QCoro::Task<> {
            out = co_await TransferManager::instance().completeAttendedTransfer();
        }(completed);
        QCOMPARE(successor->asked.last(), QStringLiteral("attendedRefer:k3j9"));
        successor->lastRefer->reportStatus(200, QStringLiteral("SIP/2.0 200 OK"));
        settle();
        QCOMPARE(manager().currentSession()->state, State::completed);
        clock.advance(TransferManager::completedLinger);
        settle();
        QVERIFY(completed);
        QVERIFY(original_->asked.filter(QStringLiteral("Refer"), Qt::CaseInsensitive).isEmpty());
    }

    // A second start while one runs is refused and leaves the first alone.
    void secondStartRefused() {
        FakeClock clock;
        startConnected(clock);
        bool second = true;
        [](bool &out, TestCall call) -> QCoro::Task<> {
            out = (co_await TransferManager::instance().startAttendedTransfer(call, QStringLiteral("1004"))).ok();
        }(second, original_);
        settle();
        QVERIFY(!second);
        QCOMPARE(placed_.size(), 1);
        QCOMPARE(manager().currentSession()->state, State::consultationConnected);
        [](TransferManager &m) -> QCoro::Task<> { co_await m.cancelAttendedTransfer(); }(manager());
        clock.advance(TransferManager::cancelStepDelay * 2);
        settle();
    }

    // A blind transfer succeeds on the far end's 2xx and fails with its reason otherwise.
    void blindTransfer_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("failure");
        QTest::newRow("2xx") << 200 << "";
        QTest::newRow("refused") << 603 << "603 Decline";
    }

    void blindTransfer() {
        QFETCH(int, status);
        QFETCH(QString, failure);
        FakeClock clock;
        std::optional<kivora::Result<>> result;
        [](std::optional<kivora::Result<>> &out, TestCall call) -> QCoro::Task<> {
            out = co_await TransferManager::instance().blindTransfer(call, QStringLiteral(" 1003 "));
        }(result, original_);
        QCOMPARE(original_->asked, QStringList{QStringLiteral("refer:1003")});
        original_->lastRefer->reportStatus(status, QStringLiteral("Decline"));
        settle();
        QVERIFY(result);
        QCOMPARE(result->error(), failure);
        QVERIFY(seen_.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TransferManagerTest)
#include "test_transfer_manager.moc"
