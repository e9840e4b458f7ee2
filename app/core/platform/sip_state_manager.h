#pragma once

#include "core/platform/sip_state.h"

#include <QObject>

#include <optional>

// The process-wide published SipState. Every change is announced through stateChanged to the
// listeners connected at that moment (no replay); a listener reading state() inside its slot sees
// the value just announced. Only the SIP services write here.
class SipStateManager : public QObject {
    Q_OBJECT
public:
    static SipStateManager &instance();

    const SipState &state() const { return state_; }
    bool isConnected() const { return state_.connectionStatus == SipConnectionStatus::connected; }
    // A failed call counts until the next change.
    bool hasActiveCall() const {
        return state_.callState != UnifiedCallState::none && state_.callState != UnifiedCallState::ended;
    }

    void updateConnectionStatus(SipConnectionStatus status, std::optional<QString> error = std::nullopt);
    // An absent direction keeps the current one; the error text is cleared.
    void updateCallState(UnifiedCallState state, std::optional<CallDirection> direction = std::nullopt);
    void reset();

Q_SIGNALS:
    void stateChanged(const SipState &state);

private:
    SipStateManager() = default;
    void emitState();

    SipState state_;
};

// The process-wide holder, as the screens reach it.
inline SipStateManager &sipStateManager() { return SipStateManager::instance(); }
