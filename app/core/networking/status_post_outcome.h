#pragma once

#include "core/networking/api_result.h"
#include "core/networking/http_client.h"
#include "core/utils/json_utils.h"

// The one write rule applied to an answer of POST "/operations/status/update" (the client has already
// turned statuses outside 200-299 into errors): the status is set unless the body says "status": false or
// "success": false, whose "message" is then the failure's text. The value is the body when it is a JSON
// object, else an empty object: the server has stored the status even when its answer cannot be read.
ApiResult<Json> statusPostOutcome(const HttpResponse &response);
