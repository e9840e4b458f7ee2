#pragma once

// The system's undocumented interface for choosing default audio endpoints. There is no
// public header for it, so only what is called is declared: SetDefaultEndpoint, reached by its
// slot in the virtual table (IUnknown's three entries included).

#include <windows.h>
#include <mmdeviceapi.h>

#include <cstddef>

namespace kivora::host::policy_config {

struct Choice {
    CLSID classId;
    IID interfaceId;
    size_t setDefaultEndpointSlot;
};

// Tried in this order; the second is the older form of the interface.
inline constexpr Choice kChoices[] = {
    {{0x870AF99C, 0x171D, 0x4F9E, {0xAF, 0x0D, 0xE6, 0x3D, 0xF4, 0x0C, 0x2B, 0xC9}},
     {0xF8679F50, 0x850A, 0x41CF, {0x9C, 0x72, 0x43, 0x0F, 0x29, 0x02, 0x90, 0xC8}},
     13},
    {{0x294935CE, 0xF637, 0x4E7C, {0xA4, 0x1B, 0xAB, 0x25, 0x54, 0x60, 0xB8, 0x62}},
     {0x568B9108, 0x44BF, 0x40B4, {0x90, 0x06, 0x86, 0xAF, 0xE5, 0xB5, 0xA6, 0x20}},
     12},
};

using SetDefaultEndpointFunction = HRESULT(STDMETHODCALLTYPE *)(IUnknown *self, LPCWSTR deviceId, ERole role);

inline HRESULT SetDefaultEndpoint(IUnknown *policyConfig, size_t slot, LPCWSTR deviceId, ERole role) {
    void **virtualTable = *reinterpret_cast<void ***>(policyConfig);
    const auto function = reinterpret_cast<SetDefaultEndpointFunction>(virtualTable[slot]);
    return function(policyConfig, deviceId, role);
}

} // namespace kivora::host::policy_config
