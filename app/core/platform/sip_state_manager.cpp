/*
 * Replaces the one shared state and then announces it, in that order, for connection changes, call
 * changes and resets alike.
 */
#include "core/platform/sip_state_manager.h"

#include "core/utils/print_line.h"

SipStateManager &SipStateManager::instance() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static auto *manager = new SipStateManager;
    return *manager;
}

void SipStateManager::updateConnectionStatus(SipConnectionStatus status, std::optional<QString> error) {
    state_ = state_.withConnectionStatus(status, std::move(error));
    // Emits even when the new state equals the old one.
    emitState();
}

void SipStateManager::updateCallState(UnifiedCallState state, std::optional<CallDirection> direction) {
    state_ = state_.withCallState(state, direction);
    emitState();
    printLine(QStringLiteral("📞 [SipStateManager] Call state: ") + toText(state));
}

void SipStateManager::reset() {
    state_ = SipState{};
    emitState();
    printLine(QStringLiteral("🔄 [SipStateManager] State reset"));
}

void SipStateManager::emitState() {
    // A copy: a listener that updates the state again must not change what later listeners get.
    const SipState published = state_;
    Q_EMIT stateChanged(published);
}
