#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

enum class SpyPhase { idle, dialing, armed, delivering, active };
enum class SpyEventType { start, stopRequested };

// The call a supervisor listens in on.
struct SpyTarget {
    QString callerNumber;
    QString extension; // the monitored agent's extension
    QString direction = QStringLiteral("unknown");
    QString channelKey; // see SpyCallService::buildChannelKey

    bool operator==(const SpyTarget &) const = default;
};

struct SpyState {
    SpyPhase phase = SpyPhase::idle;
    std::optional<SpyTarget> target;
    int countdown = 0; // whole seconds before the digits go out, while armed

    bool operator==(const SpyState &) const = default;
};

struct SpyCallEvent {
    SpyEventType type = SpyEventType::start;
    std::optional<SpyTarget> target; // present for start

    bool operator==(const SpyCallEvent &) const = default;
};

// Carries listen-in requests from the live dashboard to the dial panel and publishes the phase the
// dial panel drives. Requests never change the state; only the dial panel does.
class SpyCallService : public QObject {
    Q_OBJECT
public:
    static SpyCallService &instance();

    const SpyState &state() const { return state_; }

    // Only while idle.
    void requestStart(const SpyTarget &target);
    // Only while a listen-in runs.
    void requestStop();
    // keys: the channel keys of the calls the dashboard shows as active. A running listen-in whose
    // call is no longer among them is asked to stop.
    void notifyChannels(const QStringList &keys);

    void updateState(const SpyState &state);
    void reset();

    // callerNumber|extension|lineNumber, an absent part written as "".
    static QString buildChannelKey(const std::optional<QString> &callerNumber, const std::optional<QString> &extension,
                                   const std::optional<QString> &lineNumber);

Q_SIGNALS:
    void eventRaised(const SpyCallEvent &event);
    void stateChanged(const SpyState &state);

private:
    SpyCallService() = default;

    SpyState state_;
};

inline SpyCallService &spyCallService() { return SpyCallService::instance(); }
