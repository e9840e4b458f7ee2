/*
 * Creates the one shared hand-off object on first use and never deletes it, so references to it
 * stay valid until the process ends.
 */
#include "Features/crm_features/leads_features/logic/leads_view_handoffs.h"

LeadsViewHandoffs &LeadsViewHandoffs::instance() {
    static auto *handoffs = new LeadsViewHandoffs;
    return *handoffs;
}
