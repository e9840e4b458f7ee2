/*
 * Converts the status update's request and answer to and from JSON; fromJson here demands both
 * members as text, whereas the repository's updateStatus reads them leniently with readString.
 */
#include "Features/dashboard_feature/data/update_status_models.h"

namespace dashboard {

Json UpdateStatusRequestBody::toJson() const {
    return Json{{"name", name.toStdString()}, {"command", command.toStdString()}};
}

UpdateStatusResponse UpdateStatusResponse::fromJson(const Json &json) {
    return {json::requireString(json, "status"), json::requireString(json, "message")};
}

Json UpdateStatusResponse::toJson() const {
    return Json{{"status", status.toStdString()}, {"message", message.toStdString()}};
}

} // namespace dashboard
