#include "Features/dial_features/dial_panel/presentation/caller_privacy.h"

#include "core/utils/bidi_text.h"

namespace caller_privacy {

QString headline(const DialPanelState &state) {
    // A name from the directory or the far end may be a bare number: it reads in its own direction.
    if (state.callerDisplayName)
        return firstStrongIsolated(*state.callerDisplayName);
    if (!state.showCid)
        return QString::fromUtf16(hiddenNumber);
    if (state.callNum)
        return ltrIsolated(*state.callNum);
    if (state.remoteIdentity)
        return ltrIsolated(*state.remoteIdentity);
    return ltrIsolated(state.numberText);
}

QString numberUnderName(const DialPanelState &state) {
    if (state.showCid && state.callerDisplayName && state.callNum)
        return ltrIsolated(*state.callNum);
    return {};
}

bool mayShareNumber(const DialPanelState &state) { return state.showCid; }

} // namespace caller_privacy
