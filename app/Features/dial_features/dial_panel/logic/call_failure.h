#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include "libs/sip/ua/call_state.h"

#include <optional>

// What the agent is told when a call they placed fails: the far end's refusal in words, otherwise what
// went wrong on this side. None for a call the agent cancelled.
std::optional<DialPanelNotice> callFailureNotice(const kivora::sip::CallStateEvent &event);

// Why a call that was up ended when neither party hung up (the far end no longer knew it, the
// session ran out): the agent is told, as the call leaves the screen. None when someone hung up.
std::optional<DialPanelNotice> callEndNotice(const kivora::sip::CallStateEvent &event);

// Why a hold or resume of the agent's was not taken (HOLD_FAILED, UNHOLD_FAILED).
CallProblem holdRefusalProblem(const kivora::sip::CallStateEvent &event);

// Whether a call the agent placed failed before its INVITE went out (no media offer could be
// made): it never left the machine, so it is no call to record.
bool callNeverLeftTheMachine(const kivora::sip::CallStateEvent &event);
