#pragma once

#include <QString>

// Modules of the contact-centre server that a signed-in user may open.
enum class AppPermission {
    crm,
    reporting,
    marketing,
    sales,
    inventory,
    activity,
    support,
    calendar,
    ivr,
    sms,
    unknown
};

// "AppPermission.crm" and so on.
QString toString(AppPermission permission);
