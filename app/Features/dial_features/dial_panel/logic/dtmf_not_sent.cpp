#include "Features/dial_features/dial_panel/logic/dtmf_not_sent.h"

#include "libs/sip/ua/call.h"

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
    case kivora::sip::DtmfFailure::NoConnection:
        break;
    }
    return DtmfNotSentCause::noConnection;
}
