#pragma once

#include <QObject>
#include <QString>

#include <optional>

// Hands numbers from the CRM lists, call records and history to the dial panel, and carries the
// display name of a call that a CRM view places without showing the number. A number sent while no
// dial panel listens is lost.
class DialpadService : public QObject {
    Q_OBJECT
public:
    static DialpadService &instance();

    void setNumber(const QString &number) { Q_EMIT numberRequested(number); }
    // Empties the dial panel's number field.
    void clearNumber() { Q_EMIT numberRequested(QString()); }

    // Written right before such a call is placed; the dial panel reads and clears it.
    std::optional<QString> pendingCallDisplayName;

Q_SIGNALS:
    // The number stream the dial panel listens to.
    void numberRequested(const QString &number);

private:
    DialpadService() = default;
};

inline DialpadService &dialpadService() { return DialpadService::instance(); }
