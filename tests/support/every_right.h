/*
 * Builds one flat JSON array of right names for a test account, written out by hand and made anew
 * on each call. A group such as "contacts" and its actions, "contacts.browse" and the like, are
 * separate strings, and nothing here derives one from the other.
 */
#pragma once

#include "tenant_directory.h"

// Every right the application knows: an account holding them reaches every section, page and dialog, so a walk
// over the screens leaves none out.
inline DevJson everyRight() {
    // A right added to the application must be added here by hand too, since no name is gathered
    // from elsewhere; until then the account lacks it, and whatever depends on it may drop out of
    // a walk unnoticed.
    return DevJson::array({"phone",
                           "crm",
                           "reporting",
                           "dashboard.browse",
                           "reporting.dashboard.blocks",
                           "reporting.dashboard.users",
                           "reporting.dashboard.calls",
                           "reporting.inbound",
                           "reporting.outbound",
                           "reporting.listen",
                           "reporting.missied",
                           "reporting.attendance",
                           "reporting.performance",
                           "reporting.inbound_distribution",
                           "reporting.outbound_distribution",
                           "contacts",
                           "contacts.browse",
                           "contacts.create",
                           "contacts.update",
                           "contacts.destroy",
                           "leads",
                           "leads.browse",
                           "leads.create",
                           "leads.update",
                           "leads.destroy",
                           "tickets",
                           "tickets.browse",
                           "tickets.create",
                           "tickets.update",
                           "tickets.destroy",
                           "calllogs.browse",
                           "calllogs.create",
                           "calllogs.update",
                           "calllogs.destroy"});
}
