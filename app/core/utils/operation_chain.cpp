#include "core/utils/operation_chain.h"

#include <QMetaObject>

bool OperationChain::tryEnter() {
    if (busy_)
        return false;
    busy_ = true;
    return true;
}

void OperationChain::release() {
    if (waiters_.empty()) {
        busy_ = false;
        return;
    }
    // The next operation starts on a fresh turn of the event loop, not inside the one ending.
    const std::coroutine_handle<> next = waiters_.front();
    waiters_.pop_front();
    QMetaObject::invokeMethod(
        this, [next] { next.resume(); }, Qt::QueuedConnection);
}
