/*
 * Turns a reported status into a signal and settles the final outcome before emitting it, so a
 * slot that reads outcome() or reports again finds the request already finished.
 */
#include "libs/sip/ua/refer_request.h"

namespace kivora::sip {

void ReferRequest::reportStatus(int statusCode, const QString &detail) {
    if (m_outcome != Outcome::Pending)
        return;
    if (statusCode == 100) {
        Q_EMIT trying();
    } else if (statusCode > 100 && statusCode < 200) {
        Q_EMIT progress(statusCode);
    } else if (statusCode >= 200 && statusCode < 300) {
        m_outcome = Outcome::Accepted;
        Q_EMIT accepted(statusCode);
    } else {
        m_outcome = Outcome::Failed;
        Q_EMIT failed(statusCode, detail);
    }
}

} // namespace kivora::sip
