#pragma once

#include <QString>

// What went wrong with a call or a request of it (a hold, a resume, a transfer) as the agent is told
// it: in words, never by the SIP status behind it, which goes to the log.
enum class CallProblem {
    none,             // nothing of the far end's or the network's: the notice's detail says what
    busy,             // 486, 600
    declined,         // 603, 403
    notFound,         // 404, 604, 410, 484: no such number
    unreachable,      // 480, 483: not reachable now
    noAnswer,         // 408, or no answer in time
    stoppedAnswering, // the far end of a call that was up answers no more
    notSupported,     // 488, 606, 415, 420, 501: the other phone cannot do it
    callGone,         // 481: the far end no longer knows the call
    noConnection,     // the request never reached the phone server
    serverFailed,     // another 5xx
    refused,          // any other refusal
    notNow,           // the call cannot take the request as it stands (another change under way)
};

// The problem a SIP final status names; none for 0 or a success.
CallProblem callProblemOfStatus(int statusCode);

// "488 Not Acceptable Here", "488", or the reason alone without a status: for the log.
QString sipStatusLine(int statusCode, const QString &reason);
