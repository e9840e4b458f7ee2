#pragma once

#include "core/utils/json_utils.h"

#include <QString>

// Records the exception being handled as a crash of the dial panel's views. Call inside a catch
// block; never throws.
void logDialPanelCrash(const QString &message, Json context = Json::object());
