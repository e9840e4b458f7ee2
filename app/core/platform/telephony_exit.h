#pragma once

#include <QCoroTask>

#include <chrono>

// What the process does with the phone before it ends: every call of the agent is ended (a BYE, or
// a CANCEL or refusal while it rings) and the account unregistered, and the routine waits for the
// server's answer to the un-REGISTER, at most `bound`. A process that ends at once takes these
// requests down with its socket: the customer stays on a dead line and the PBX keeps ringing a
// phone that is gone. Builds nothing that does not exist yet; never throws.
QCoro::Task<void> endTelephonyForExit(std::chrono::milliseconds bound);
