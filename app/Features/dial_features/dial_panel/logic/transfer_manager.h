#pragma once

#include "libs/sip/ua/call.h"
#include "libs/sip/ua/user_agent_listener.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

// An attended transfer in progress: the call being transferred and the consultation call.
struct AttendedTransferSession {
    kivora::sip::CallPtr originalCall;
    kivora::sip::CallPtr consultationCall;
    QString target;
};

// Transfers of the agent's calls. Blind transfer works now; attended transfer answers false until
// it is built, so no session ever exists yet.
class TransferManager : public QObject {
    Q_OBJECT
public:
    static TransferManager &instance();

    const std::optional<AttendedTransferSession> &currentSession() const { return session_; }

    // REFER of `call` to `target`; false when the call cannot be referred now.
    QCoro::Task<bool> blindTransfer(kivora::sip::CallPtr call, QString target);
    QCoro::Task<bool> startAttendedTransfer(kivora::sip::CallPtr call, QString target);
    QCoro::Task<bool> completeAttendedTransfer();
    QCoro::Task<bool> cancelAttendedTransfer();

private:
    TransferManager() = default;

    std::optional<AttendedTransferSession> session_;
};
