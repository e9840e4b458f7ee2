#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Hands numbers from the CRM lists, call records and history to the dial panel, and the calls that
// other views ask for to the panel's one dial rule. A number or call sent while no dial panel
// listens is lost.
class DialpadService : public QObject {
    Q_OBJECT
public:
    static DialpadService &instance();

    void setNumber(const QString &number) { Q_EMIT numberRequested(number); }
    // Empties the dial panel's number field.
    void clearNumber() { Q_EMIT numberRequested(QString()); }

    // Places a call to number through the dial panel, under the same rule as its call button (refused
    // while a call is being placed or is live). displayName names that call alone while numbers are
    // hidden, so a number the agent may not see is never written into the dial field.
    void requestCall(const QString &number, const std::optional<QString> &displayName = std::nullopt) {
        Q_EMIT callRequested(number, displayName);
    }

Q_SIGNALS:
    // The number stream the dial panel listens to.
    void numberRequested(const QString &number);
    void callRequested(const QString &number, const std::optional<QString> &displayName);

private:
    DialpadService() = default;
};

inline DialpadService &dialpadService() { return DialpadService::instance(); }
