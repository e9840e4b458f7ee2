#pragma once

#include <QCoroTask>

struct StartupHooks;
struct SessionHooks;

// Plugs telephony into start-up and the session: the registration timer's tick, the sign-in's
// registration, the forced sign-out's stop, and the crash manager's and log's view of the phone.
void installTelephonyHooks(StartupHooks &startup, SessionHooks &session);

// One tick of start-up's registration timer: with a stored access token (even an empty one) and an
// agent who is not registered, runs the registration starter.
QCoro::Task<void> checkSipRegistration();

// The forced sign-out's SIP step: unregisters (publishing disconnected and releasing the wake lock)
// and stops the shared user agent.
QCoro::Task<void> stopSip();
