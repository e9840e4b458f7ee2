#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct NetworkCheckResult {
    bool reachable = false; // the network is up and the host resolved
    bool blocked = false;   // the failure looks like a firewall or resolver block
    std::optional<QString> message;

    bool operator==(const NetworkCheckResult &) const = default;
};

struct HostLookupResult {
    enum class Outcome { addresses, noAddress, socketError };
    Outcome outcome = Outcome::noAddress;
    QString error; // for socketError
};

// Name look-ups. `done` runs at most once, on the event loop, and never after `context` is gone.
class HostResolver {
public:
    virtual ~HostResolver() = default;
    virtual void lookup(const QString &host, QObject *context, std::function<void(HostLookupResult)> done) = 0;
};

// The system resolver (QHostInfo).
class SystemHostResolver : public HostResolver {
public:
    void lookup(const QString &host, QObject *context, std::function<void(HostLookupResult)> done) override;
};

// The kinds of network connection the machine has now ("ethernet", "wifi", … or "none"). May throw.
class ConnectivitySource {
public:
    virtual ~ConnectivitySource() = default;
    virtual QStringList connectionKinds() = 0;
};

// QNetworkInformation; without a backend on this system the machine counts as online.
class SystemConnectivity : public ConnectivitySource {
public:
    QStringList connectionKinds() override;
};

// Before registering: is there a network at all, and does the PBX's name resolve in time? A failing
// look-up usually means a firewall or resolver block on the agent's machine.
class NetworkPreCheck : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds lookupTimeout{5};

    NetworkPreCheck(std::shared_ptr<ConnectivitySource> connectivity, std::shared_ptr<HostResolver> resolver,
                    QObject *parent = nullptr);

    // Never throws.
    QCoro::Task<NetworkCheckResult> testRealNetworkConnectivity(QString host);

private:
    QCoro::Task<HostLookupResult> lookupWithTimeout(QString host, bool &timedOut);

    std::shared_ptr<ConnectivitySource> connectivity_;
    std::shared_ptr<HostResolver> resolver_;
};
