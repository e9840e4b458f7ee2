#pragma once

#include "core/utils/value_notifier.h"

#include <QStringList>

// The signed-in user's permission list as last fetched by any permission poll (the workspace's or
// the phone-only window's), for process-wide holders that live outside those views.
ValueNotifier<QStringList> &currentUserPermissions();

// Whether that list holds "phone": the phone rings, places calls and listens in only then. Empty
// before a sign-in's first answer and after a sign-out, so the phone is silent on those screens.
bool currentUserHasPhone();
