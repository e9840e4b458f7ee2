#pragma once

#include "core/networking/api_error_model.h"

#include <functional>
#include <optional>
#include <utility>

// What a repository hands its screen: a value or an error, exactly one of the two.
template <typename T>
class ApiResult {
public:
    static ApiResult success(T value) { return ApiResult(std::move(value), std::nullopt); }
    static ApiResult failure(ApiErrorModel error) { return ApiResult(std::nullopt, std::move(error)); }

    const std::optional<T> &value() const { return value_; }
    const std::optional<ApiErrorModel> &error() const { return error_; }

    // Calls exactly one handler: success with the value, or failure with the error.
    void when(const std::function<void(const ApiErrorModel &)> &failure,
              const std::function<void(const T &)> &success) const {
        if (value_)
            success(*value_);
        else
            failure(*error_);
    }

private:
    ApiResult(std::optional<T> value, std::optional<ApiErrorModel> error)
        : value_(std::move(value)), error_(std::move(error)) {}

    std::optional<T> value_;
    std::optional<ApiErrorModel> error_;
};
