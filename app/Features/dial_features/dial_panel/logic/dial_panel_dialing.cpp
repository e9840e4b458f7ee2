// Placing a call, answering and declining one, and the local stream each of them opens.
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

#include "Features/layout/logic/current_permissions.h"
#include "Features/settings_feature/data/settings_service.h"
#include "core/platform/media_engine_provider.h"
#include "core/platform/webrtc_local_stream.h"
#include "core/platform/webrtc_sip_media_engine.h"
#include "core/utils/clock.h"
#include "core/utils/error_text.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"

#include "libs/sip/ua/call.h"
#include "libs/sip/ua/user_agent.h"

#include <stdexcept>

namespace sip = kivora::sip;
namespace media = kivora::media;

QString DialPanelController::normalizePhoneNumber(const QString &number) {
    QString cleaned;
    for (const QChar c : number) {
        // "*" and "#" stay: feature codes dial as typed.
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'*' || c == u'#')
            cleaned.append(c);
    }
    if (cleaned.startsWith(QStringLiteral("+20")))
        return QLatin1Char('0') + cleaned.mid(3);
    if (cleaned.size() == 13 && cleaned.startsWith(QStringLiteral("20")))
        return QLatin1Char('0') + cleaned.mid(3);
    if (cleaned.size() == 12 && cleaned.startsWith(QLatin1Char('2')))
        return QLatin1Char('0') + cleaned.mid(2);
    if (cleaned.size() == 10 && cleaned.startsWith(QLatin1Char('1')))
        return QLatin1Char('0') + cleaned;
    return cleaned;
}

QString DialPanelController::numberFromIdentity(const QString &identity) {
    QString number = identity;
    const qsizetype at = number.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        number = number.left(at);
        if (number.startsWith(QStringLiteral("sip:")))
            number = number.mid(4);
    }
    return number;
}

void DialPanelController::placeCall() { runDetached(dial(DialRequest(std::nullopt, std::nullopt))); }

void DialPanelController::placeCallTo(const QString &number, const std::optional<QString> &displayName) {
    // A Call button of a list or a record is no phone: an account without one places nothing.
    if (!currentUserHasPhone()) {
        printLine(QStringLiteral("_handleCall: No phone on this account, ignoring"));
        return;
    }
    runDetached(dial(DialRequest(number, displayName)));
}

bool DialPanelController::dialAborted(int run) const { return run != dialRun_ || currentCall_ != nullptr; }

QCoro::Task<void> DialPanelController::dial(DialRequest request) {
    // The number shown is the number dialled; the last caller's number is not a fallback.
    const QString number = request.number.value_or(state().numberText).trimmed();
    const QString target = normalizePhoneNumber(number);
    const QDateTime now = Clock::instance().now();
    // The debounce is there for a double click: only the same request again within 2 s is dropped,
    // silently. Any other request (a CRM "Call" just after a click) meets the rule below and its bars.
    // An attempt "later" than now (the clock was set back) holds back nothing.
    const qint64 sinceLastAttempt = lastCallAttempt_ ? lastCallAttempt_->msecsTo(now) : -1;
    if (sinceLastAttempt >= 0 && sinceLastAttempt / 1000 < dialDebounce.count() / 1000 && target == lastCallTarget_) {
        printLine(QStringLiteral("_handleCall: Debounced - last call was less than 2 seconds ago"));
        co_return;
    }
    lastCallAttempt_ = now;
    lastCallTarget_ = target;
    if (dialInFlight_ || currentCall_ || state().isPlacingCall || state().isInCall || state().isConnecting) {
        printLine(QStringLiteral("_handleCall: Already in call or connecting, ignoring"));
        Q_EMIT notice(DialPanelNotice{DialPanelNoticeKind::finishCurrentCall, QString()});
        co_return;
    }
    refreshShowCid();
    const std::optional<QString> displayName = request.displayName;
    const auto refuse = [this](std::optional<DialPanelNoticeKind> kind, const QString &detail = QString()) {
        dialInFlight_ = false;
        if (kind)
            Q_EMIT notice(DialPanelNotice{*kind, detail});
        update([](DialPanelState &next) {
            next.isPlacingCall = false;
            next.isConnecting = false;
        });
    };
    if (number.isEmpty()) {
        Q_EMIT notice(DialPanelNotice{DialPanelNoticeKind::emptyNumber, QString()});
        co_return;
    }
    if (!isRegistered()) {
        Q_EMIT notice(DialPanelNotice{DialPanelNoticeKind::notRegistered, QString()});
        co_return;
    }
    // From here until the INVITE is out (or the dial is refused) the phone counts as busy: a call
    // that comes in meanwhile is refused, and a hang-up cancels the dial.
    const int run = ++dialRun_;
    dialInFlight_ = true;
    update([&target](DialPanelState &next) {
        next.isPlacingCall = true;
        next.isConnecting = true;
        next.remoteIdentity = target;
    });

    // A cancelled dial leaves the panel to whoever cancelled it; a refused one goes back to idle.
    const auto abandon = [this, &refuse, run] {
        if (run == dialRun_)
            refuse(std::nullopt);
    };
    QPointer<DialPanelController> self(this);
    QString failure;
    try {
        const bool allowed = co_await requestMicrophonePermission();
        if (!self)
            co_return;
        if (!allowed || dialAborted(run)) {
            abandon();
            co_return;
        }
        const media::MediaStreamPtr stream = co_await getLocalMediaStream();
        if (!self) {
            cleanupMediaStream(stream);
            co_return;
        }
        if (!stream || dialAborted(run)) {
            cleanupMediaStream(stream);
            abandon();
            co_return;
        }
        cleanupLocalStream();
        localStream_ = stream;
        if (!agent_)
            throw std::runtime_error("no SIP user agent");
        const std::shared_ptr<sip::LocalMediaStream> callStream = WebRtcLocalStream::wrap(stream);
        const sip::CallPtr call = agent_->call(target, callStream);
        if (!call) {
            // The stack's own text may quote the number.
            throw std::runtime_error(agent_->isConnected() ? "the number is not a valid call target"
                                                           : "Phone not registered");
        }
        dialInFlight_ = false;
        followCallAudio(stream, callStream);
        // The name belongs to this call alone; a refused or cancelled dial leaves none behind.
        namedCall_ = displayName ? std::weak_ptr<sip::Call>(call) : std::weak_ptr<sip::Call>();
        namedCallName_ = displayName.value_or(QString());
        replaceDeferredTimer(dialGuardTimer_, dialGuardDelay, [this] {
            dialGuardTimer_ = nullptr;
            update([](DialPanelState &next) { next.isPlacingCall = false; });
        });
        co_return;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    cleanupLocalStream();
    refuse(DialPanelNoticeKind::callFailed, failure);
}

QCoro::Task<bool> DialPanelController::requestMicrophonePermission() {
    if (!microphonePermission_)
        co_return true;
    QPointer<DialPanelController> self(this);
    const bool allowed = co_await microphonePermission_();
    if (!allowed && self) {
        // No microphone opens while the sound server cannot be used: that is no matter of permission.
        const std::optional<DialPanelNoticeKind> server = self->soundServerNotice();
        Q_EMIT self->notice(DialPanelNotice{server.value_or(DialPanelNoticeKind::microphonePermission), QString()});
    }
    co_return allowed;
}

QCoro::Task<media::MediaStreamPtr> DialPanelController::getLocalMediaStream() {
    QString failure;
    QPointer<DialPanelController> self(this);
    try {
        const kivora::Result<media::MediaStreamPtr> opened = co_await openStream_();
        if (opened && *opened) {
            if (self)
                Q_EMIT self->microphoneOpened();
            co_return *opened;
        }
        failure = opened ? QStringLiteral("no stream") : opened.error();
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (self) {
        // Said by the state the engine was in when the microphone failed: the engine's own text
        // ("no microphone is connected") would blame a microphone that is there.
        if (const std::optional<DialPanelNoticeKind> server = self->soundServerNotice()) {
            printLine(QStringLiteral("[DialPanel] Microphone failed with the sound server unusable: ") + failure);
            Q_EMIT self->notice(DialPanelNotice{*server, QString()});
        } else {
            Q_EMIT self->notice(DialPanelNotice{DialPanelNoticeKind::microphoneFailed, failure});
        }
    }
    co_return media::MediaStreamPtr();
}

void DialPanelController::answerIncomingCall() {
    if (!currentCall_)
        return;
    runDetached(answer());
}

QCoro::Task<void> DialPanelController::answer() {
    const sip::CallPtr call = currentCall_;
    stopIncomingRingtone();
    update([](DialPanelState &next) {
        next.hasUserAcceptedCall = true;
        next.isRinging = false;
        next.isConnecting = true;
    });
    QPointer<DialPanelController> self(this);
    const auto backToRinging = [this] {
        update([](DialPanelState &next) {
            next.hasUserAcceptedCall = false;
            next.isRinging = true;
            next.isConnecting = false;
        });
    };
    QString failure;
    try {
        const QString number = numberFromIdentity(call->remoteIdentity());
        // A hidden number never reaches the clipboard.
        if (state().showCid) {
            try {
                co_await SettingsService::instance().autoCopyIfEnabled(number);
            } catch (const std::exception &e) {
                printLine(QStringLiteral("Auto-copy number error: ") + QString::fromUtf8(e.what()));
            }
            // The caller may have hung up meanwhile: the clean-up has run, nothing is left to answer.
            if (!self || currentCall_ != call)
                co_return;
        }
        const media::MediaStreamPtr stream = co_await getLocalMediaStream();
        if (!self || currentCall_ != call) {
            cleanupMediaStream(stream);
            co_return;
        }
        if (!stream) {
            // A sound server that cannot be used has said so in its own bar: "Failed to access
            // microphone" after it would blame a microphone that is there.
            if (!soundServerNotice())
                Q_EMIT notice(DialPanelNotice{DialPanelNoticeKind::noStreamWhileAnswering, QString()});
            backToRinging();
            co_return;
        }
        cleanupLocalStream();
        localStream_ = stream;
        const std::shared_ptr<sip::LocalMediaStream> callStream = WebRtcLocalStream::wrap(stream);
        if (!call->answer(callStream))
            throw std::runtime_error("the call cannot be answered now");
        followCallAudio(stream, callStream);
        co_return;
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    printLine(QStringLiteral("Error answering call: ") + failure);
    Q_EMIT notice(DialPanelNotice{DialPanelNoticeKind::answerFailed, failure});
    backToRinging();
}

void DialPanelController::declineIncomingCall() {
    const sip::CallPtr call = currentCall_;
    if (!call)
        return;
    stopIncomingRingtone();
    try {
        if (!call->hangup(603))
            printLine(QStringLiteral("Error declining call: the call cannot be declined now"));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("Error declining call: ") + QString::fromUtf8(e.what()));
    }
    stopCallTimer();
    cleanupLocalStream();
    // Its ENDED or FAILED still comes and runs the clean-up, which writes no row for it.
    currentCall_ = nullptr;
    update([](DialPanelState &next) {
        next.isRinging = false;
        next.isInCall = false;
        next.isConnecting = false;
        next.hasUserAcceptedCall = false;
        next.callConfirmed = false;
        next.isPlacingCall = false;
        next.currentCallState.reset();
        next.callDirection.reset();
        next.showCallHistory = next.historyOpenBeforeCall;
        next.callAudio = CallAudio{};
    });
}
