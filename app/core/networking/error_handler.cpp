/*
 * Turns a caught exception into the message key and code that a screen shows. ErrorHandler::handle
 * rethrows the exception to learn its type, handleHttpFailure sorts HTTP failures by kind, and
 * getFailure supplies the fixed models. Only a failure that carries a server response can yield a
 * model read from the answer's body.
 */
#include "core/networking/error_handler.h"

#include "core/networking/http_client.h"

namespace {

ApiErrorModel handleHttpFailure(const HttpException &failure) {
    using DataSourceExtension::getFailure;
    switch (failure.kind()) {
    case HttpFailureKind::connectionTimeout:
        return getFailure(DataSource::CONNECT_TIMEOUT);
    case HttpFailureKind::sendTimeout:
        return getFailure(DataSource::SEND_TIMEOUT);
    case HttpFailureKind::receiveTimeout:
        return getFailure(DataSource::RECIEVE_TIMEOUT);
    case HttpFailureKind::cancel:
        return getFailure(DataSource::CANCEL);
    case HttpFailureKind::badCertificate:
    case HttpFailureKind::connectionError:
        return getFailure(DataSource::DEFAULT);
    // These two kinds may carry a response, so they go on to the body check below; without one
    // they end as DEFAULT.
    case HttpFailureKind::badResponse:
    case HttpFailureKind::other:
        break;
    }
    const auto &response = failure.response();
    if (response && response->statusCode != 0 && !response->statusText.isEmpty())
        return ApiErrorModel::fromJson(response->json());
    return getFailure(DataSource::DEFAULT);
}

} // namespace

// Negative codes mark failures that have no HTTP status. The three time-outs share one message key
// and differ only by code: a connect time-out gives "timeoutError" with -1, receive -3 and send
// -4.
ApiErrorModel DataSourceExtension::getFailure(DataSource kind) {
    auto model = [](const char *message, int64_t code) { return ApiErrorModel{QString::fromLatin1(message), code}; };
    switch (kind) {
    case DataSource::NO_CONTENT:
        return model(ResponseMessage::NO_CONTENT, 201);
    case DataSource::BAD_REQUEST:
        return model(ResponseMessage::BAD_REQUEST, 400);
    case DataSource::FORBIDDEN:
        return model(ResponseMessage::FORBIDDEN, 403);
    case DataSource::UNAUTHORIZED:
        return model(ResponseMessage::UNAUTHORIZED, 401);
    case DataSource::NOT_FOUND:
        return model(ResponseMessage::NOT_FOUND, 404);
    case DataSource::INTERNAL_SERVER_ERROR:
        return model(ResponseMessage::INTERNAL_SERVER_ERROR, 500);
    case DataSource::CONNECT_TIMEOUT:
        return model(ResponseMessage::TIMEOUT, -1);
    case DataSource::CANCEL:
        return model(ResponseMessage::DEFAULT, -2);
    case DataSource::RECIEVE_TIMEOUT:
        return model(ResponseMessage::TIMEOUT, -3);
    case DataSource::SEND_TIMEOUT:
        return model(ResponseMessage::TIMEOUT, -4);
    case DataSource::CACHE_ERROR:
        return model(ResponseMessage::CACHE_ERROR, -5);
    case DataSource::NO_INTERNET_CONNECTION:
        return model(ResponseMessage::NO_INTERNET_CONNECTION, -6);
    case DataSource::DEFAULT:
        break;
    }
    // Placed after the switch, so a value outside the enumeration also gets -7.
    return model(ResponseMessage::DEFAULT, -7);
}

// The pointer must not be null, as std::rethrow_exception requires.
ErrorHandler ErrorHandler::handle(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &failure) {
        // An exception thrown by the mapping here leaves handle, because the catch (...) beside it
        // covers only the try block.
        return ErrorHandler{handleHttpFailure(failure)};
    } catch (...) {
        return ErrorHandler{DataSourceExtension::getFailure(DataSource::DEFAULT)};
    }
}
