#pragma once

#include "libs/base/result.h"

#include <QChar>
#include <QList>
#include <QString>

#include <utility>

// Why typed digits did not reach the far end, as the agent is told it: in words, never by the SIP
// status behind it, which goes to the log.
enum class DtmfNotSentCause {
    callNotUp,    // the call was not connected yet
    noConnection, // the connection to the phone server was down, and did not come back in time
    noAnswer,     // the far end did not answer them
    refused,      // the far end did not take them
    slowAnswer,   // the digit before them was answered too late for them to go in time
};

// The cause a digit's failed outcome names (kivora::sip::Call::sendDtmf).
DtmfNotSentCause dtmfNotSentCauseOf(const kivora::Result<> &outcome);

// The digits a "not sent" bar names: those that failed for one cause since a digit given after them
// went. Digits behind one whose answer is slow fail before that answer comes, so a digit that went
// drops only the failures of digits given before it.
class DigitsNotSent {
public:
    // `serial` numbers the digits in the order they were given.
    void failed(int serial, QChar digit, DtmfNotSentCause cause);
    void taken(int serial);
    void clear() { digits_.clear(); }
    bool isEmpty() const { return digits_.isEmpty(); }
    // In the order given.
    QString digits() const;
    DtmfNotSentCause cause() const { return cause_; }

private:
    QList<std::pair<int, QChar>> digits_; // sorted by serial
    DtmfNotSentCause cause_ = DtmfNotSentCause::noConnection;
};
