#pragma once

#include <QObject>
#include <QString>

namespace kivora::sip {

// Progress of one REFER we sent, from the far end's NOTIFY message/sipfrag bodies (and the
// REFER's own final answer). Exactly one of accepted() or failed() ends it.
class ReferRequest : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Pending, Accepted, Failed };

    using QObject::QObject;
    Outcome outcome() const { return m_outcome; }

Q_SIGNALS:
    void trying();                                      // sipfrag 100
    void progress(int statusCode);                      // other 1xx
    void accepted(int statusCode);                      // 2xx: the transfer succeeded
    void failed(int statusCode, const QString &detail); // REFER refused or transfer failed

public:
    // Used by the user agent to report progress.
    void reportStatus(int statusCode, const QString &detail);

private:
    Outcome m_outcome = Outcome::Pending;
};

} // namespace kivora::sip
