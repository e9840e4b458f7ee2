/*
 * Creates the one dial service on first use and never deletes it.
 */
#include "core/services/dialpad_service.h"

DialpadService &DialpadService::instance() {
    static auto *service = new DialpadService;
    return *service;
}
