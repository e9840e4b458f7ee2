/*
 * Decides whether a host name can be reached by asking two replaceable sources in turn: first
 * which network connections exist, then whether the name resolves before a time limit. The
 * connection kinds come back as plain strings, and only "none" counts against being online. The
 * look-up and a timer race to complete one shared answer, and a flag owned by the waiting check
 * records whether the timer fired. Each outcome becomes a result with a message for the user, and
 * exceptions from either source become a result too.
 */
#include "services/network_pre_check.h"

#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/print_line.h"

#include <QHostInfo>
#include <QNetworkInformation>
#include <QPointer>

#include <algorithm>

void SystemHostResolver::lookup(const QString &host, QObject *context, std::function<void(HostLookupResult)> done) {
    QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo &info) {
        switch (info.error()) {
        case QHostInfo::NoError:
            // A look-up can succeed and still carry no addresses, so that case is reported like an
            // unknown host.
            done({info.addresses().isEmpty() ? HostLookupResult::Outcome::noAddress
                                             : HostLookupResult::Outcome::addresses,
                  {}});
            return;
        case QHostInfo::HostNotFound:
            done({HostLookupResult::Outcome::noAddress, {}});
            return;
        case QHostInfo::UnknownError:
            done({HostLookupResult::Outcome::socketError, info.errorString()});
            return;
        }
    });
}

QStringList SystemConnectivity::connectionKinds() {
    // Loading scans the plug-ins: try once, and without a backend count the machine as online.
    static const bool loaded = QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend();
    QNetworkInformation *information = loaded ? QNetworkInformation::instance() : nullptr;
    if (!information)
        return {QStringLiteral("unknown")};
    // Only a definite Disconnected gives "none"; an unknown or limited reachability goes on to the
    // medium and still counts as online.
    if (information->reachability() == QNetworkInformation::Reachability::Disconnected)
        return {QStringLiteral("none")};
    switch (information->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return {QStringLiteral("ethernet")};
    case QNetworkInformation::TransportMedium::WiFi:
        return {QStringLiteral("wifi")};
    case QNetworkInformation::TransportMedium::Cellular:
        return {QStringLiteral("mobile")};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return {QStringLiteral("bluetooth")};
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    return {QStringLiteral("other")};
}

// Both sources must be non-null, since the check dereferences them directly.
NetworkPreCheck::NetworkPreCheck(std::shared_ptr<ConnectivitySource> connectivity,
                                 std::shared_ptr<HostResolver> resolver, QObject *parent)
    : QObject(parent), connectivity_(std::move(connectivity)), resolver_(std::move(resolver)) {}

QCoro::Task<NetworkCheckResult> NetworkPreCheck::testRealNetworkConnectivity(QString host) {
    if (host.isEmpty())
        co_return NetworkCheckResult{false, false, QStringLiteral("No host specified")};
    QString failure;
    try {
        const QStringList kinds = connectivity_->connectionKinds();
        // all_of is true for an empty list, so no kinds at all also means offline, while {"none",
        // "wifi"} is online.
        const bool offline =
            std::all_of(kinds.begin(), kinds.end(), [](const QString &kind) { return kind == QLatin1String("none"); });
        if (offline)
            co_return NetworkCheckResult{false, false, QStringLiteral("No network connection detected")};

        bool timedOut = false;
        QCoro::Task<HostLookupResult> lookup = lookupWithTimeout(host, timedOut);
        const HostLookupResult result = co_await std::move(lookup);
        // Must come before the switch: a time-out delivers a default result whose outcome is
        // noAddress, which would otherwise give the message for an unresolved name.
        if (timedOut)
            co_return NetworkCheckResult{false, true,
                                         QStringLiteral("Network timeout. Please check Windows Firewall settings.")};
        switch (result.outcome) {
        case HostLookupResult::Outcome::addresses:
            co_return NetworkCheckResult{true, false, std::nullopt};
        case HostLookupResult::Outcome::noAddress:
            co_return NetworkCheckResult{
                false, true,
                QStringLiteral("Could not resolve server address. Please check Windows Firewall settings.")};
        case HostLookupResult::Outcome::socketError:
            printLine(QStringLiteral("Network test SocketException: ") + result.error);
            co_return NetworkCheckResult{
                false, true, QStringLiteral("Network access blocked. Please allow Kivora in Windows Firewall.")};
        }
    } catch (const std::exception &e) {
        // Exceptions from the connection query or the look-up end here, and the result leaves
        // blocked false because they do not point to a firewall.
        failure = QString::fromUtf8(e.what());
    }
    printLine(QStringLiteral("Network test error: ") + failure);
    co_return NetworkCheckResult{false, false, QStringLiteral("Network error: ") + failure};
}

// timedOut refers to a local of the awaiting caller, so that caller must stay suspended here until
// the task ends.
QCoro::Task<HostLookupResult> NetworkPreCheck::lookupWithTimeout(QString host, bool &timedOut) {
    Completer<HostLookupResult> answer;
    // The look-up's answer is dropped once this context is gone (the time-out won).
    auto *context = new QObject(this);
    resolver_->lookup(host, context, [answer](HostLookupResult result) mutable { answer.complete(std::move(result)); });
    QPointer<ClockTimer> timer = timers::singleShot(context, lookupTimeout, [answer, &timedOut]() mutable {
        // Set before completing, because completion may resume the waiter, which reads the flag.
        timedOut = true;
        answer.complete(HostLookupResult{});
    });
    const HostLookupResult result = co_await answer;
    // When the look-up wins, the timer must not fire later and write through a reference that is
    // no longer valid. The QPointer is null if the timer object is already gone.
    if (timer)
        timer->stop();
    // Deletion is deferred because this code may be running inside a callback that belongs to the
    // context.
    context->deleteLater();
    co_return result;
}
