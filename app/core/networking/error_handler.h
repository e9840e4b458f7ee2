#pragma once

#include "core/networking/api_error_model.h"

#include <exception>

// Failure kinds; the order is the index used by the mapping table.
enum class DataSource {
    NO_CONTENT,
    BAD_REQUEST,
    FORBIDDEN,
    UNAUTHORIZED,
    NOT_FOUND,
    INTERNAL_SERVER_ERROR,
    CONNECT_TIMEOUT,
    CANCEL,
    RECIEVE_TIMEOUT,
    SEND_TIMEOUT,
    CACHE_ERROR,
    NO_INTERNET_CONNECTION,
    DEFAULT,
};

// Message keys: screens show them unchanged.
namespace ResponseMessage {
inline constexpr const char *NO_CONTENT = "noContent";
inline constexpr const char *BAD_REQUEST = "badRequestError";
inline constexpr const char *FORBIDDEN = "forbiddenError";
inline constexpr const char *UNAUTHORIZED = "unauthorizedError";
inline constexpr const char *NOT_FOUND = "notFoundError";
inline constexpr const char *INTERNAL_SERVER_ERROR = "internalServerError";
inline constexpr const char *TIMEOUT = "timeoutError";
inline constexpr const char *DEFAULT = "defaultError";
inline constexpr const char *CACHE_ERROR = "cacheError";
inline constexpr const char *NO_INTERNET_CONNECTION = "noInternetError";
} // namespace ResponseMessage

namespace DataSourceExtension {
ApiErrorModel getFailure(DataSource kind);
}

// Maps one request's failure to the ApiErrorModel a screen shows.
class ErrorHandler {
public:
    // HttpException by its kind; anything else is DEFAULT. A bad response whose body is not a JSON
    // object makes the mapping itself throw json::JsonError.
    static ErrorHandler handle(std::exception_ptr error);

    ApiErrorModel apiErrorModel;
};
