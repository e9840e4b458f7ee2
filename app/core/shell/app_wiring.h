#pragma once

struct StartupHooks;
struct SessionHooks;

// Plugs the application's services into the start-up steps and the session's needs. Called once,
// before start-up runs.
void installApplicationHooks(StartupHooks &startup, SessionHooks &session);
