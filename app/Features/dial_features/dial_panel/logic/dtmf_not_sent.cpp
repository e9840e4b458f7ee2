/*
 * Turns a failed digit's outcome into a cause and collects the digits that one message can name.
 * The collection holds a single cause at a time and stays sorted by serial, whatever order the
 * failures come in.
 */
#include "Features/dial_features/dial_panel/logic/dtmf_not_sent.h"

#include "libs/sip/ua/call.h"

#include <algorithm>

DtmfNotSentCause dtmfNotSentCauseOf(const kivora::Result<> &outcome) {
    switch (kivora::sip::DtmfFailure(outcome.failureKind())) {
    case kivora::sip::DtmfFailure::NoAnswer:
        return DtmfNotSentCause::noAnswer;
    case kivora::sip::DtmfFailure::Refused:
        return DtmfNotSentCause::refused;
    case kivora::sip::DtmfFailure::CallEnded:
        return DtmfNotSentCause::callNotUp;
    case kivora::sip::DtmfFailure::SlowAnswer:
        return DtmfNotSentCause::slowAnswer;
    // Shares the return below with kind numbers that match no case.
    case kivora::sip::DtmfFailure::NoConnection:
        break;
    }
    return DtmfNotSentCause::noConnection;
}

void DigitsNotSent::failed(int serial, QChar digit, DtmfNotSentCause cause) {
    // One cause at a time: digits that failed for another one before are not named again.
    if (cause != cause_)
        digits_.clear();
    cause_ = cause;
    // Failures may come out of order: with serials 1 and 4 stored, 3 goes in between them.
    const auto at = std::upper_bound(digits_.begin(), digits_.end(), serial,
                                     [](int value, const std::pair<int, QChar> &entry) { return value < entry.first; });
    digits_.insert(at, {serial, digit});
}

void DigitsNotSent::taken(int serial) {
    // Strictly less: with 2, 5 and 7 stored, taken(5) drops 2 and keeps 5 and 7.
    digits_.removeIf([serial](const std::pair<int, QChar> &entry) { return entry.first < serial; });
}

QString DigitsNotSent::digits() const {
    QString text;
    for (const auto &[serial, digit] : digits_)
        text += digit;
    return text;
}
