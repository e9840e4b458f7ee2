#pragma once

#include "libs/base/result.h"

// Why typed digits did not reach the far end, as the agent is told it: in words, never by the SIP
// status behind it, which goes to the log.
enum class DtmfNotSentCause {
    callNotUp,    // the call was not connected yet
    noConnection, // the connection to the phone server was down, and did not come back in time
    noAnswer,     // the far end did not answer them
    refused,      // the far end did not take them
    slowAnswer,   // the digit before them was answered too late for them to go in time
};

// The cause a digit's failed outcome names (kivora::sip::Call::sendDtmf).
DtmfNotSentCause dtmfNotSentCauseOf(const kivora::Result<> &outcome);
