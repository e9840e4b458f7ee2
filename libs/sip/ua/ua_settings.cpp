/*
 * Decides whether changed settings need a new stack, by comparing the fields that one is built
 * from.
 */
#include "libs/sip/ua/ua_settings.h"

namespace kivora::sip {

bool needsRestart(const UaSettings &running, const UaSettings &wanted) {
    // The URI is compared trimmed because starting the stack trims it too; an added space alone
    // must not end calls.
    return running.uri.trimmed() != wanted.uri.trimmed() || running.password != wanted.password ||
           running.authorizationUser != wanted.authorizationUser || running.webSocketUrl != wanted.webSocketUrl ||
           running.extraCaFile != wanted.extraCaFile || running.instanceId != wanted.instanceId ||
           running.displayName != wanted.displayName || running.userAgent != wanted.userAgent;
}

} // namespace kivora::sip
