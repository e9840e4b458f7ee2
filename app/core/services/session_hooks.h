#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

// What the session needs from parts that start-up wires in later: the telephony facade, the service
// registry and the navigator. An empty hook means the part is not there (yet).
struct SessionHooks {
    // Registers the SIP user agent after a sign-in (token, origin such as "https://acme.example.com").
    std::function<QCoro::Task<void>(QString accessToken, QString origin)> registerSip;
    // Stops (unregisters) the SIP user agent for the forced sign-out.
    std::function<QCoro::Task<void>()> stopSip;
    // Points the registry's shared ApiService at the stored tenant (resetApiService).
    std::function<void()> resetApiService;
    // At a sign-out's start: lets the CRM writes still running end within bound (none for zero) before the
    // token is given up, and follows them; forgetUser then names each one not saved.
    std::function<QCoro::Task<void>(std::chrono::milliseconds bound)> settleWrites;
    // The sign-out stopped before forgetUser: the session goes on, and its writes report as before.
    std::function<void()> keepWrites;
    // Forgets the agent who signs out: the process-wide holders of their data and the dialogs open
    // over the window.
    std::function<void()> forgetUser;
    // Opens a route in place of every open route; false when the navigator is not ready.
    std::function<bool(const QString &route)> replaceAllRoutes;

    static SessionHooks &instance();
};
