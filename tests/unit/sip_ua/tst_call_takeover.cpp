/*
 * Replays scripted call events through a CallTakeover and checks the step told for each event and
 * the call tracked at the end. Each data row names a call and a state per event; the test body
 * turns that into a CallStateEvent on one of three stub calls and hands it to see() with the
 * currently tracked call. The returned step is recorded as text and also decides what is tracked
 * next, so a wrong step early in a row changes the input of the later events.
 */
#include "integration/sip/stub_call.h"
#include "libs/sip/ua/call_takeover.h"

#include <QTest>

#include <memory>

namespace kivora::sip::testing {

namespace {

// A call as a listener sees it: an id, whose place it takes, and whether it has ended.
class PlaceCall : public StubCall {
public:
    PlaceCall(QString id, QString takesOver) : id_(std::move(id)), takesOver_(std::move(takesOver)) {}
    QString id() const override { return id_; }
    // Same string as id(), so a takesOver value of "old" names the old call whichever of the two
    // ids it is compared with.
    QString callId() const override { return id_; }
    bool isEnded() const override { return ended; }
    QString takesOverFrom() const override { return takesOver_; }

    // Set by the test before each see(), since the stub does not follow its own events.
    bool ended = false;

private:
    QString id_;
    QString takesOver_;
};

const char *stepName(CallTakeover::Step step) {
    switch (step) {
    case CallTakeover::Step::None:
        return "none";
    case CallTakeover::Step::Pending:
        return "pending";
    case CallTakeover::Step::TookOver:
        return "took over";
    case CallTakeover::Step::HandedOver:
        return "handed over";
    case CallTakeover::Step::Dropped:
        return "dropped";
    }
    // Matches no expected step, so a value outside the enumerators above fails the comparison.
    return "?";
}

} // namespace

// Which call holds the place: each row is a list of "<call> <STATE>" events, the call "old" (the
// tracked one), "new" (takes over old's place) or "other" (an unrelated call), and the steps the
// listener is told in turn; the tracked call follows TookOver and HandedOver as a listener would.
class CallTakeoverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void steps_data() {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("trackedAtEnd");
        // The place changes at ACCEPTED. From then on "new" is passed as the tracked call, so the
        // late end of "old" gives "none".
        QTest::newRow("successor answered takes the place")
            << QStringList{"new CALL_INITIATION", "new STREAM", "new ACCEPTED", "new CONFIRMED", "old ENDED"}
            << QStringList{"pending", "pending", "took over", "none", "none"} << "new";
        // Here the place passes on before any answer: "old" ends while "new" is pending, and
        // PROGRESS and CONFIRMED then belong to the call already tracked.
        QTest::newRow("old call ends while the successor is set up")
            << QStringList{"new CALL_INITIATION", "old ENDED", "new PROGRESS", "new CONFIRMED"}
            << QStringList{"pending", "handed over", "none", "none"} << "new";
        // Once the successor is dropped, the end of "old" hands nothing over and "old" stays
        // tracked although it has ended.
        QTest::newRow("successor fails first: the old call keeps the place")
            << QStringList{"new CALL_INITIATION", "new FAILED", "old ENDED"}
            << QStringList{"pending", "dropped", "none"} << "old";
        QTest::newRow("an unrelated call is none of its business")
            << QStringList{"other CALL_INITIATION", "other FAILED", "old CONFIRMED"}
            << QStringList{"none", "none", "none"} << "old";
    }

    void steps() {
        QFETCH(QStringList, events);
        QFETCH(QStringList, steps);
        QFETCH(QString, trackedAtEnd);
        const auto old = std::make_shared<PlaceCall>(QStringLiteral("old"), QString());
        const auto next = std::make_shared<PlaceCall>(QStringLiteral("new"), QStringLiteral("old"));
        const auto other = std::make_shared<PlaceCall>(QStringLiteral("other"), QStringLiteral("elsewhere"));
        CallTakeover takeover;
        CallPtr tracked = old;
        QStringList seen;
        for (const QString &line : events) {
            const QString who = line.section(QLatin1Char(' '), 0, 0);
            const QString stateName = line.section(QLatin1Char(' '), 1, 1);
            const std::shared_ptr<PlaceCall> call = who == QLatin1String("old")   ? old
                                                    : who == QLatin1String("new") ? next
                                                                                  : other;
            CallState state = CallState::None;
            // Finds the state by walking the enum's integer values, so a state numbered above
            // CallInitiation would not be found; a name without a match leaves None.
            for (int s = int(CallState::None); s <= int(CallState::CallInitiation); ++s) {
                if (callStateName(CallState(s)) == stateName)
                    state = CallState(s);
            }
            // Must come before see(), so that isEnded() already agrees with the event being
            // delivered.
            call->ended = state == CallState::Ended || state == CallState::Failed;
            const CallTakeover::Step step =
                takeover.see(tracked, call, CallStateEvent{state, Originator::Remote, 0, {}});
            seen << QString::fromLatin1(stepName(step));
            if (step == CallTakeover::Step::TookOver)
                tracked = call;
            if (step == CallTakeover::Step::HandedOver) {
                // The event came from the ending call, so the new one has to be asked for, and
                // before reset() starts the takeover afresh.
                tracked = takeover.successor();
                takeover.reset();
            }
        }
        QCOMPARE(seen, steps);
        QCOMPARE(tracked->id(), trackedAtEnd);
    }
};

} // namespace kivora::sip::testing

QTEST_GUILESS_MAIN(kivora::sip::testing::CallTakeoverTest)
#include "tst_call_takeover.moc"
