#pragma once

struct StartupHooks;
struct SessionHooks;
class SipUaService;

// Plugs the application's services into the start-up steps and the session's needs. Called once,
// before start-up runs.
void installApplicationHooks(StartupHooks &startup, SessionHooks &session);

// The chosen devices apply before a call opens its microphone, and a device switch reaches every
// live leg of the running calls. The SIP service's configurator; tests wire their service with it.
void followCallsWithAudioDevices(SipUaService &sip);
