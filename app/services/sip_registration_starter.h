#pragma once

#include "core/utils/completer.h"
#include "core/utils/value_notifier.h"
#include "services/network_pre_check.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class SipServiceInterface;

// The firewall message of the last pre-check that found the PBX blocked; the dial panel shows it
// once and clears it, a later passing pre-check clears it too.
ValueNotifier<std::optional<QString>> &lastFirewallError();

// Brings the stored SIP account to the SIP service: reads it, checks the network and the PBX's
// name, does nothing when already registered, else registers and watches for up to 10 seconds.
// Start-up's timer, sign-in, the permission poll and the Retry buttons all call it, often at once:
// a call while an attempt runs waits for that attempt instead of starting another.
class SipRegistrationStarter : public QObject {
    Q_OBJECT
public:
    using FacadeSource = std::function<SipServiceInterface &()>;

    static constexpr std::chrono::seconds watchTimeout{10};
    static constexpr std::chrono::milliseconds watchInterval{500};

    SipRegistrationStarter(FacadeSource facade, NetworkPreCheck *preCheck, QObject *parent = nullptr);
    // On the process's facade and the system's resolver and connectivity.
    static SipRegistrationStarter &instance();

    // Who asks: the agent or a sign-in (`request`), or a timer or poll (`poll`). After the server
    // refused the stored password, a poll leaves it alone until the account changes: sending it
    // again every few seconds can lock the extension out at the PBX.
    enum class Trigger { request, poll };

    // Never throws.
    QCoro::Task<void> registerSipUA(std::optional<QString> loginToken = std::nullopt,
                                    std::optional<QString> baseUrl = std::nullopt, Trigger trigger = Trigger::request);
    bool isRunning() const { return running_; }

    // The pre-check's host: the host the registration itself will use.
    static QString extractHostFromRegisterUrl(const QString &url);
    static QStringList buildSipExtensionCandidates(const QString &extension);

Q_SIGNALS:
    void attemptFinished();

private:
    QCoro::Task<void> attempt(std::optional<QString> loginToken, std::optional<QString> baseUrl, Trigger trigger);
    QCoro::Task<void> watchRegistration();
    // Marks the account sent last as refused when the facade says its password was (401/403/407).
    void noteRefusal();

    FacadeSource facade_;
    NetworkPreCheck *preCheck_;
    bool running_ = false;
    // The stored account (server, extension, password) whose credentials the server refused.
    std::optional<QStringList> refusedAccount_;
    // The stored account the last registration sent: a refusal reported later is this one's.
    std::optional<QStringList> sentAccount_;
    std::vector<Completer<bool>> waiters_;
    // The stored account when the running (or last) attempt began.
    QStringList attemptedAccount_;
};

// The process's starter: SipRegistrationStarter::instance().registerSipUA(…).
QCoro::Task<void> registerSipUA(std::optional<QString> loginToken = std::nullopt,
                                std::optional<QString> baseUrl = std::nullopt);
// The same from a timer or poll: nothing while the stored password stands refused.
QCoro::Task<void> pollSipRegistration();
