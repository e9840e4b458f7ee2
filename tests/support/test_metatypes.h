#pragma once

// Metatypes of application and SIP types that several tests pass through QSignalSpy or _data()
// tables. They are declared once here: the tests of one kind are compiled together.

#include "core/app/app_mode.h"
#include "core/platform/sip_state.h"
#include "core/theme/theme_mode.h"
#include "libs/sip/transport/websocket_transport.h"
#include "libs/sip/ua/call_state.h"

#include <QMetaType>

Q_DECLARE_METATYPE(AppMode)
Q_DECLARE_METATYPE(ThemeMode)
Q_DECLARE_METATYPE(UnifiedCallState)
Q_DECLARE_METATYPE(SipConnectionStatus)
Q_DECLARE_METATYPE(kivora::sip::CallState)
Q_DECLARE_METATYPE(kivora::sip::CallDirection)
Q_DECLARE_METATYPE(kivora::sip::CallFailureKind)
Q_DECLARE_METATYPE(kivora::sip::TransportState)
Q_DECLARE_METATYPE(kivora::sip::RegistrationState)
