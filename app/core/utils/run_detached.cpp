/*
 * The task moves into the wrapper coroutine's parameter, which lives in its frame, so it outlasts
 * this call and the lambda.
 */
#include "core/utils/run_detached.h"

#include "services/diagnostics/caught_error.h"
#include "services/diagnostics/error_hooks.h"

void runDetached(QCoro::Task<void> task) {
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            ErrorHooks::reportPlatformError(CaughtError::fromCurrentException());
        }
    }(std::move(task));
}
