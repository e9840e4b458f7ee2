#pragma once

// Metatypes of the engine channel's values, declared once for the tests that spy on them.

#include "engine/encodable_value.h"
#include "engine/standard_method_codec.h"

#include <QMetaType>

Q_DECLARE_METATYPE(kivora::engine::EncodableValue)
Q_DECLARE_METATYPE(kivora::engine::MethodResponse)
