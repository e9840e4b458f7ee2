#pragma once

#include "core/networking/api_result.h"
#include "core/networking/http_client.h"
#include "core/utils/json_utils.h"

// The one rule for an answer to a write (create, update, delete, an action) that the HTTP client
// returned, so with a 2xx status: it succeeds with its decoded body (null when empty or not JSON),
// unless the body says "success": false or "status": false; that is a failure carrying the
// server's message (refusalText when it sends none) and the status code.
ApiResult<Json> judgeWriteAnswer(const HttpResponse &response,
                                 const QString &refusalText = QStringLiteral("Request failed"));

// The server's message in an answer body: "message" as text, or the first text of a "message"
// list; empty when there is none.
QString serverMessageOf(const Json &body);
