#pragma once

#include "core/networking/http_client.h"
#include "core/utils/json_utils.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// Query of the contact and lead lists.
struct CrmListQuery {
    int page = 1;
    int perPage = 20;
    std::optional<QString> search;
    std::optional<QStringList> statusIds;
    std::optional<QString> phone;
};

// One operation per endpoint of the contact-centre server. Each returns the raw answer; repositories
// decide what counts as success. Generic operations go through get/post/deleteResource (post and delete
// print their steps and wrap unexpected errors); direct ones call the client themselves. Every query value
// and path segment is percent-encoded.
class ApiService {
public:
    // The base URL is adjustUrl of the given one, or of getBaseUrl() when none is given.
    explicit ApiService(HttpClient &client, std::optional<QString> baseUrl = std::nullopt);

    const QString &baseUrl() const { return baseUrl_; }
    HttpClient &client() const { return *client_; }
    void refreshBaseUrl();

    QCoro::Task<HttpResponse> get(QString path);
    QCoro::Task<HttpResponse> post(QString path, Json body);
    QCoro::Task<HttpResponse> deleteResource(QString path);

    // Sign-in and agent
    QCoro::Task<HttpResponse> login(const Json &body);
    QCoro::Task<HttpResponse> logout();
    QCoro::Task<HttpResponse> getPermissions();
    QCoro::Task<HttpResponse> getUserStatus();
    QCoro::Task<HttpResponse> updateStatus(const Json &body);
    QCoro::Task<HttpResponse> getDashboardData();
    QCoro::Task<HttpResponse> logCall(const Json &body);

    // Call logs
    QCoro::Task<HttpResponse> getCallHistory();
    QCoro::Task<HttpResponse> getCallLogs(int page);
    // As above, then "search" and "status" when not blank (trimmed); per_page 15.
    QCoro::Task<HttpResponse> getCallLogs(const CrmListQuery &query, const std::optional<QString> &status);
    QCoro::Task<HttpResponse> getActiveLinkedId();
    QCoro::Task<HttpResponse> getCallLogFields();
    QCoro::Task<HttpResponse> getCallLog(int64_t id);
    QCoro::Task<HttpResponse> addCallLog(const Json &fields);
    QCoro::Task<HttpResponse> editCallLog(const Json &fields, int64_t id);
    // As above, and the keys in clearedKeys whose value is null or blank are sent as null.
    QCoro::Task<HttpResponse> editCallLog(const Json &fields, int64_t id, const QStringList &clearedKeys);
    QCoro::Task<HttpResponse> deleteCallLog(int64_t id);

    // Contacts
    QCoro::Task<HttpResponse> getContacts(const CrmListQuery &query = {});
    QCoro::Task<HttpResponse> getContactsSource();
    QCoro::Task<HttpResponse> getContactsStatus();
    QCoro::Task<HttpResponse> getContactFields();
    QCoro::Task<HttpResponse> getContact(int64_t id);
    QCoro::Task<HttpResponse> addContactData(const Json &fields);
    QCoro::Task<HttpResponse> updateContactData(int64_t id, const Json &fields);
    // As above, and the keys in clearedKeys whose value is null or blank are sent as null: the field was
    // emptied on purpose.
    QCoro::Task<HttpResponse> updateContactData(int64_t id, const Json &fields, const QStringList &clearedKeys);
    QCoro::Task<HttpResponse> deleteContact(int64_t id);

    // Leads and CRM look-ups
    QCoro::Task<HttpResponse> getLeads(const CrmListQuery &query = {});
    QCoro::Task<HttpResponse> getLeadsStatus();
    QCoro::Task<HttpResponse> getLeadFields();
    QCoro::Task<HttpResponse> getLead(int64_t id);
    QCoro::Task<HttpResponse> addLead(const Json &fields);
    QCoro::Task<HttpResponse> updateLead(int64_t id, const Json &fields);
    // As above, sending each of clearedKeys that holds no value as null, so the server empties it.
    QCoro::Task<HttpResponse> updateLead(int64_t id, const Json &fields, const QStringList &clearedKeys);
    QCoro::Task<HttpResponse> deleteLead(int64_t id);
    QCoro::Task<HttpResponse> getOwnedBy();
    QCoro::Task<HttpResponse> getCountries();
    QCoro::Task<HttpResponse> getLanguages();

    // Tickets
    QCoro::Task<HttpResponse> getTickets(int page, const QString &search = {}, const QString &statusId = {});
    QCoro::Task<HttpResponse> getTicketsStatus();
    QCoro::Task<HttpResponse> getTicketCategory();
    QCoro::Task<HttpResponse> getTicketsSeverities();
    QCoro::Task<HttpResponse> getTicketsPriorities();
    QCoro::Task<HttpResponse> getTicketFields();
    QCoro::Task<HttpResponse> addTicket(const Json &ticket);
    QCoro::Task<HttpResponse> editTicket(const Json &ticket, int64_t id);
    // The keys in clearedKeys that are blank are sent as null: the agent emptied them.
    QCoro::Task<HttpResponse> editTicket(const Json &ticket, int64_t id, const QStringList &clearedKeys);
    QCoro::Task<HttpResponse> deleteTicket(int64_t id);

    // Reporting
    QCoro::Task<HttpResponse> getAnswered(const std::optional<QString> &dateRange, int page,
                                          const std::optional<QString> &search);
    QCoro::Task<HttpResponse> getMissed(const std::optional<QString> &dateRange, int page,
                                        const std::optional<QString> &search);
    QCoro::Task<HttpResponse> getOutbound(const std::optional<QString> &dateRange, int page,
                                          const std::optional<QString> &search);
    QCoro::Task<HttpResponse> markMissedDone(const QString &id);
    QCoro::Task<HttpResponse> getPerformance(const std::optional<QString> &dateRange,
                                             const std::optional<QString> &groupExt,
                                             const std::optional<QString> &userExt);
    QCoro::Task<HttpResponse> getOutPerformance(const std::optional<QString> &dateRange,
                                                const std::optional<QString> &groupExt,
                                                const std::optional<QString> &userExt);
    QCoro::Task<HttpResponse> getAgentGroup();
    QCoro::Task<HttpResponse> getAgentUsers();
    QCoro::Task<HttpResponse> getInTraffic(const std::optional<QString> &dateRange);
    QCoro::Task<HttpResponse> getOutTraffic(const std::optional<QString> &dateRange);
    QCoro::Task<HttpResponse> getAttendence(const std::optional<QString> &dateRange);
    QCoro::Task<HttpResponse> getAttendanceLogsPaginated(const std::optional<QString> &dateRange,
                                                         const QString &groupExt, int page, const QString &userExt);
    QCoro::Task<HttpResponse> getAttendanceSummary(const std::optional<QString> &dateRange, const QString &groupExt,
                                                   const QString &userExt);

    struct ReportQuery {
        std::optional<QString> dateRange;
        int page = 1;
        std::optional<QString> groupExt;
        std::optional<QString> search;
        std::optional<QString> userExt;
    };
    // The report endpoints' query pairs ("key=value"), in their fixed order.
    static QStringList _buildQueryParams(const ReportQuery &query);
    // Drops nulls and texts that are blank; everything else is kept as it is, in order.
    static Json _compactPayload(const Json &fields);
    // As above, except that a cleared key whose value is null or blank stays, as null.
    static Json _compactPayload(const Json &fields, const QStringList &clearedKeys);
    // Application/x-www-form-urlencoded form of one query value: a space becomes "+".
    static QString formEncode(const QString &value);

private:
    QCoro::Task<HttpResponse> getDirect(QString pathAndQuery);
    QCoro::Task<HttpResponse> sendWithConsoleLines(QByteArray method, QString path, std::optional<Json> body);
    QUrl urlFor(const QString &pathAndQuery) const;

    HttpClient *client_;
    QString baseUrl_;
};
