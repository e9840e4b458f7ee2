#pragma once

#include "attendance_traffic_store.h"
#include "call_log_store.h"
#include "call_record_store.h"
#include "call_report_listener.h"
#include "call_report_log.h"
#include "crm_store.h"
#include "dashboard_feed.h"
#include "performance_store.h"
#include "tenant_directory.h"
#include "ticket_store.h"

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <chrono>
#include <deque>
#include <functional>
#include <vector>

// An answer given in place of the normal one, for tests: an error status, an HTML body, a slow answer.
struct DevFault {
    QString tenant; // empty: any tenant
    QString path;   // such as "/api/permissions"; empty: any path
    int status = 500;
    QByteArray body; // empty: {"message": "injected_fault"}, unless noBody
    QByteArray contentType = "application/json";
    std::chrono::milliseconds delay{0};
    QByteArray location{}; // a Location header, for redirects
    int count = 1;         // requests answered so; -1: until the faults are cleared
    // The request is handled first (a create is stored), then answered with this status, and with body when
    // one is given (no body at all for 204).
    bool applyFirst = false;
    bool noBody = false; // the answer has no body at all
    // The answer declares its whole body's length but sends only this many bytes, then closes the connection,
    // as a connection lost half-way does; -1: the whole answer.
    qint64 cutAfter = -1;
    // The answer waits until releaseHeld(), however long: answers a test needs to arrive in a row, in its order.
    bool held = false;
};

// The local contact-centre server: tenants are sub-domains of localhost ("acme.localhost:PORT"), the API
// lives under "/api" and answers with the JSON shapes the client reads; call recordings live under
// "/recordings" of the tenant's host and need the tenant's token too. The CRM endpoints are CrmStore's, the
// reporting call lists CallRecordStore's, the performance reports and their choices PerformanceStore's, the
// attendance and traffic reports AttendanceTrafficStore's.
// The bare "localhost" host serves the test controls: POST /__dev/faults (a DevFault as JSON), DELETE
// /__dev/faults, POST /__dev/revoke {"tenant"}, POST /__dev/permissions {"tenant", "email",
// "permissions"}, POST /__dev/agent-status {"tenant", "email", "status"} (the status the server now holds
// for the agent, as if a supervisor had set it), POST /__dev/dashboard {"tenant", "scenario", "body"} (see
// DashboardFeed); any other path there answers 404 (and is recorded, like every request).
// The calls the local SIP server carries reach it through a CallReportListener (listenForCallReports): each
// ended call joins the call logs of the extensions on its two ends and the reporting lists of their tenants.
class DevServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit DevServer(QObject *parent = nullptr);

    // Throws std::runtime_error when the fixtures cannot be read.
    void loadFixtures(const QString &fixturesDir = QStringLiteral(KIVORA_DEVSERVER_FIXTURES));
    // Listens on 127.0.0.1 and ::1 on the same port (a free one for 0); returns the port, 0 on failure.
    quint16 start(quint16 port = 0);
    // Goes down as a server that stops: no new connection is taken and open ones are cut, so requests
    // fail at once. start(port) brings it back on the same port, with its data as it was.
    void stop();

    // Takes reports of ended calls from the local SIP server on 127.0.0.1 (a free port for 0), with this key;
    // returns the port, 0 on failure.
    quint16 listenForCallReports(QByteArray key, quint16 port = 0);
    const CallReportListener *callReportListener() const { return callReportListener_; }
    // Adds a call the SIP server carried to the lists.
    void learnCall(const CarriedCall &call);

    void addFault(DevFault fault);
    void clearFaults();
    // Sends the answers held so far (DevFault::held), in the order they were held; returns how many.
    int releaseHeld();
    std::size_t heldAnswers() const { return held_.size(); }
    // Faults not yet used up, so a test can tell that a request has reached the server.
    std::size_t faultsWaiting() const { return faults_.size(); }
    // Every token of the tenant stops working: later requests get 401.
    void revokeTokens(const QString &tenant);
    QStringList demoAccounts() const { return directory_.demoAccounts(); }
    // Grants the user these permission names from now on (a list of texts, or anything for tests; null
    // goes back to the fixture's list).
    void setPermissions(const QString &tenant, const QString &email, DevJson names);
    // The status GET "/user-status" reports for the agent from now on, kept across requests.
    void setAgentStatus(const QString &tenant, const QString &email, const QString &status);
    QString agentStatus(const QString &tenant, const QString &email) const;
    // What "/ccDashboard" answers the tenant from now on (DashboardFeed's scenarios).
    void setDashboardScenario(const QString &tenant, const std::string &scenario, DevJson body = nullptr);

    struct RecordedRequest {
        QString tenant;
        QByteArray method;
        QString target; // path and query as sent
        QByteArray authorization;
        QByteArray body;
        quint64 number = 0; // counts every request since the start, whatever the log has dropped
    };
    // The latest requests; older ones are dropped, so count against requestsSeen(), not the log's size.
    const std::deque<RecordedRequest> &requests() const { return requests_; }
    quint64 requestsSeen() const { return requestsSeen_; }
    // The requests recorded after mark (a requestsSeen() taken before a step), oldest first.
    std::vector<RecordedRequest> requestsSince(quint64 mark) const {
        std::vector<RecordedRequest> found;
        for (const RecordedRequest &request : requests_)
            if (request.number > mark)
                found.push_back(request);
        return found;
    }
    // The call logs, their form and the active call's linked id, which tests may set.
    CallLogStore &callLogStore() { return callLogs_; }
    PerformanceStore &performance() { return performance_; }
    AttendanceTrafficStore &attendanceTraffic() { return attendanceTraffic_; }
    CallReportLog &callReports() { return callReports_; }

Q_SIGNALS:
    // A carried call was added to the lists.
    void callLearned(const QString &callId);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        std::chrono::milliseconds delay{0};
        QByteArray location{};
        bool applyFirst = false;
        qint64 cutAfter = -1;
        bool held = false;
    };

    Answer route(const QString &tenant, const QHttpServerRequest &request);
    Answer control(const QString &path, const QHttpServerRequest &request);
    Answer login(const QString &tenant, const QHttpServerRequest &request);
    Answer permissions(const QString &tenant, const DevJson &user);
    Answer listen(const DevJson &fixture, const QHttpServerRequest &request);
    Answer recording(const DevJson &fixture, const QString &path);
    std::optional<Answer> takeFault(const QString &tenant, const QString &path);
    void respond(const QHttpServerRequest &request, QTcpSocket *socket, Answer answer);

    TenantDirectory directory_;
    CrmStore crm_;
    TicketStore tickets_;
    CallLogStore callLogs_;
    CallRecordStore callRecords_;
    DashboardFeed dashboard_;
    PerformanceStore performance_;
    AttendanceTrafficStore attendanceTraffic_;
    CallReportLog callReports_;
    CallReportListener *callReportListener_ = nullptr;
    std::deque<DevFault> faults_;
    std::vector<std::function<void()>> held_; // each sends one held answer
    std::deque<RecordedRequest> requests_;
    quint64 requestsSeen_ = 0;
    QList<QPointer<QTcpServer>> listeners_;
};
