/*
 * Converts call history rows from and to JSON and answers the questions a list of calls asks of
 * them. The raw fields stay optional, and the predicates work from them on each call, with no
 * cached state. Direction and status decide whether a call was missed or unanswered, and that in
 * turn decides whether a recording is offered. The URL methods prefer the stored recording path
 * and fall back to a listen address built from linkedid.
 */
#include "Features/call_history_feature/data/models/call_history_item.h"

#include "Features/call_history_feature/data/models/strict_json_fields.h"
#include "core/networking/base_url.h"

#include <QUrl>

namespace {

using json::readAnyAsText;
using json::textOrNull;
using strict_json::integerOrNull;

// A missing value becomes an empty string, so the comparisons below simply fail for it.
QString lower(const std::optional<QString> &text) { return text.value_or(QString()).toLower(); }
QString upper(const std::optional<QString> &text) { return text.value_or(QString()).toUpper(); }
bool blank(const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); }

// One path segment: whatever it holds stays inside it.
QString pathSegment(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

// A server path kept as it is, except that no segment can reach into the query, fragment or host:
// each segment is decoded and encoded again.
QString encodedPath(const QString &path) {
    // Splitting comes before decoding, so an encoded slash inside a segment does not turn into a
    // separator.
    QStringList segments = path.split(QLatin1Char('/'));
    // Decoding first keeps existing escapes from being encoded twice: "a%20b" comes out as
    // "a%20b", not "a%2520b". The characters listed stay as they are, while "?" and "#" are not
    // among them and become "%3F" and "%23".
    for (QString &segment : segments)
        segment =
            QString::fromLatin1(QUrl::toPercentEncoding(QUrl::fromPercentEncoding(segment.toUtf8()), "!$&'()*+,;=:@"));
    // Empty segments survive the split, so a leading slash is still there after joining.
    return segments.join(QLatin1Char('/'));
}

} // namespace

// The check for an object comes first, before a field is looked up. Duration is read with the
// lenient reader and kept as text, which is why hasPositiveDuration() has to parse it.
CallHistoryItem CallHistoryItem::fromJson(const Json &json) {
    strict_json::requireObject(json, "a call history row");
    CallHistoryItem item;
    item.id = strict_json::integer(json, "id");
    item.callDate = strict_json::text(json, "call_date");
    item.phoneNumber = strict_json::text(json, "phone_number");
    item.duration = readAnyAsText(json, "duration");
    item.ringtime = strict_json::integer(json, "ringtime");
    item.talktime = strict_json::integer(json, "talktime");
    item.linkedid = strict_json::text(json, "linkedid");
    item.direction = strict_json::text(json, "direction");
    item.status = strict_json::text(json, "status");
    item.dealName = strict_json::text(json, "deal_name");
    item.accountName = strict_json::text(json, "account_name");
    item.leadName = strict_json::text(json, "lead_name");
    item.contactName = strict_json::text(json, "contact_name");
    item.userName = strict_json::text(json, "user_name");
    item.userId = strict_json::integer(json, "user_id");
    item.durationFormatted = strict_json::text(json, "duration_formatted");
    item.ringtimeFormatted = strict_json::text(json, "ringtime_formatted");
    item.talktimeFormatted = strict_json::text(json, "talktime_formatted");
    item.createdAt = strict_json::text(json, "created_at");
    item.updatedAt = strict_json::text(json, "updated_at");
    item.recordingPath = strict_json::text(json, "recording_path");
    return item;
}

// Uses the same keys as fromJson(), so a field added to one has to be added to the other.
Json CallHistoryItem::toJson() const {
    Json json = Json::object();
    json["id"] = integerOrNull(id);
    json["call_date"] = textOrNull(callDate);
    json["phone_number"] = textOrNull(phoneNumber);
    json["duration"] = textOrNull(duration);
    json["ringtime"] = integerOrNull(ringtime);
    json["talktime"] = integerOrNull(talktime);
    json["linkedid"] = textOrNull(linkedid);
    json["direction"] = textOrNull(direction);
    json["status"] = textOrNull(status);
    json["deal_name"] = textOrNull(dealName);
    json["account_name"] = textOrNull(accountName);
    json["lead_name"] = textOrNull(leadName);
    json["contact_name"] = textOrNull(contactName);
    json["user_name"] = textOrNull(userName);
    json["user_id"] = integerOrNull(userId);
    json["duration_formatted"] = textOrNull(durationFormatted);
    json["ringtime_formatted"] = textOrNull(ringtimeFormatted);
    json["talktime_formatted"] = textOrNull(talktimeFormatted);
    json["created_at"] = textOrNull(createdAt);
    json["updated_at"] = textOrNull(updatedAt);
    json["recording_path"] = textOrNull(recordingPath);
    return json;
}

// Ignores case but not surrounding spaces. A direction of "missed" is neither incoming nor
// outgoing.
bool CallHistoryItem::isIncoming() const {
    const QString d = lower(direction);
    return d == u"incoming" || d == u"inbound";
}

bool CallHistoryItem::isOutgoing() const {
    const QString d = lower(direction);
    return d == u"outgoing" || d == u"outbound";
}

// Either the direction says so itself, or an incoming call has a status containing "no answer" in
// any case.
bool CallHistoryItem::isMissed() const {
    return lower(direction) == u"missed" || (isIncoming() && upper(status).contains(u"NO ANSWER"));
}

// The outgoing counterpart of isMissed(); the two are never true for the same row.
bool CallHistoryItem::isNoAnswer() const { return isOutgoing() && upper(status).contains(u"NO ANSWER"); }

bool CallHistoryItem::hasRecordingPath() const { return !blank(recordingPath); }

// A linkedid is enough without a path, because getFullRecordingUrl() can then return the listen
// address. Missed and unanswered calls have no recording, even if the row carries a path.
bool CallHistoryItem::hasRecording() const {
    return (hasRecordingPath() || !blank(linkedid)) && !isMissed() && !isNoAnswer();
}

// A raw duration that parses as a whole number decides alone, so "0" gives false whatever the
// formatted text says. Otherwise the formatted text is used.
bool CallHistoryItem::hasPositiveDuration() const {
    if (duration) {
        bool ok = false;
        const qlonglong seconds = duration->trimmed().toLongLong(&ok);
        if (ok)
            return seconds > 0;
    }
    const QString formatted = durationFormatted.value_or(QString()).trimmed();
    if (formatted.isEmpty())
        return false;
    const QStringList parts = formatted.split(QLatin1Char(':'));
    qlonglong values[3] = {0, 0, 0}; // seconds, minutes, hours
    for (int i = 0; i < 3 && i < parts.size(); ++i) {
        bool ok = false;
        // Reads from the right, so shorter forms work too: "1:02:03" fills 3, 2, 1 and "45" fills
        // only the seconds. Parts beyond the third are not looked at, and a part that is not a
        // number makes the answer false.
        values[i] = parts.at(parts.size() - 1 - i).trimmed().toLongLong(&ok);
        if (!ok)
            return false;
    }
    return values[0] > 0 || values[1] > 0 || values[2] > 0;
}

// Empty contact and lead names are passed over. A phone number is returned as it stands, so
// "Unknown" appears only when the row has none.
QString CallHistoryItem::displayName() const {
    if (contactName && !contactName->isEmpty())
        return *contactName;
    if (leadName && !leadName->isEmpty())
        return *leadName;
    if (phoneNumber)
        return *phoneNumber;
    return QStringLiteral("Unknown");
}

std::optional<QString> CallHistoryItem::getListenUrl() const {
    if (blank(linkedid))
        return std::nullopt;
    // The id is trimmed and encoded as a single segment, so a slash in it becomes "%2F" and adds
    // no path level.
    return adjustUrl(getBaseUrl() + QStringLiteral("/reporting/listen/") + pathSegment(linkedid->trimmed()));
}

// Without a path the listen address is returned before the tenant name is checked, so subDomain
// and secure play no part in it. Otherwise "demo" with the path "rec/a b.wav" and secure set gives
// https, the host "demo." plus the service domain, and "/rec/a%20b.wav".
std::optional<QString> CallHistoryItem::getFullRecordingUrl(const QString &subDomain, bool secure) const {
    if (!hasRecordingPath())
        return getListenUrl();
    // The name becomes the start of the host, so one that fails the check yields no URL at all.
    if (!isValidTenantName(subDomain))
        return std::nullopt;
    QString path = *recordingPath;
    // The path follows the host directly, and without the slash its first segment would run into
    // the domain.
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    const QString scheme = secure ? QStringLiteral("https") : QStringLiteral("http");
    return scheme + QStringLiteral("://") + subDomain + QLatin1Char('.') + ServerConfig::serviceDomain() +
           encodedPath(path);
}
