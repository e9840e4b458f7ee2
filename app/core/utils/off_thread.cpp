#include "core/utils/off_thread.h"

QThreadPool &offThreadPool() {
    // Never destroyed: its thread waits for work until the process ends.
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}
