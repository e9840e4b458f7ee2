// The sign-out's part of the controller: it outlives the agent, so it forgets them.
#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"

void DialPanelController::forgetSignedInUser() {
    ++dialRun_; // a dial still under way stops at its next step
    ++signInRun_;
    rememberFinished(currentCall_);
    currentCall_ = nullptr;
    resetSpyState();
    stopIncomingRingtone();
    cancelDeferredCallTimers();
    stopCallTimer();
    cleanupLocalStream();
    namedCall_.reset();
    namedCallName_.clear();
    consultationLeg_.reset();
    transferDialogCall_.reset();
    holdRequested_.reset();
    lastCallNumber_.clear();
    lastCallDirection_.reset();
    lastCallAttempt_.reset();
    lastCallTarget_.clear();
    // A fresh panel, but the registration is the user agent's to report, the sound server the
    // engine's, and the history column the window's arrangement.
    DialPanelState fresh;
    fresh.isRegistered = state().isRegistered;
    fresh.soundServer = state().soundServer;
    fresh.showCallHistory = state().historyOpenBeforeCall;
    fresh.historyOpenBeforeCall = state().historyOpenBeforeCall;
    emit(std::move(fresh));
    refreshShowCid();
}
