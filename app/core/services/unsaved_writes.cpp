/*
 * Creates the shared list on first call and never deletes it.
 */
#include "core/services/unsaved_writes.h"

ValueNotifier<QList<UnsavedWrite>> &unsavedAtSignOut() {
    static auto *writes = new ValueNotifier<QList<UnsavedWrite>>;
    return *writes;
}
