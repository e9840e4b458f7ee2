/*
 * Lists the active Windows audio endpoints and changes the default one through COM. Each operation
 * opens an apartment for the calling thread, does its work with scoped COM objects and returns a
 * MethodResponse, which the public function passes on once those objects are gone. Changing the
 * default first checks the device with ValidateAudioDevice, which relies on the apartment its
 * caller has opened, then uses a policy-config object whose method is called by slot number.
 */
#include "audio_endpoints.h"

#include "com_apartment.h"
#include "host/common/audio_breadcrumbs.h"
#include "policy_config.h"
#include "text_conversion.h"

#include <windows.h>
#include <mmdeviceapi.h>
#include <propidl.h>
#include <propsys.h>

#include <string>

namespace kivora::host {
namespace {

namespace ch = audio_channel;
using engine::MethodResponse;

constexpr CLSID kDeviceEnumeratorClass = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
constexpr IID kDeviceEnumeratorInterface = {
    0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
constexpr IID kEndpointInterface = {0x1BE09788, 0x6894, 0x4089, {0x85, 0x86, 0x9A, 0x2A, 0x6C, 0x26, 0x5A, 0xC5}};
constexpr PROPERTYKEY kFriendlyNameKey = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};
// Windows keeps a separate default device for each role, so SetDefaultDevice goes through all
// three; DefaultDeviceId reads only the console one.
constexpr ERole kRoles[] = {eConsole, eMultimedia, eCommunications};

EDataFlow DataFlowOf(bool isCapture) { return isCapture ? eCapture : eRender; }

void DebugLine(const std::string &line) { OutputDebugStringA(line.c_str()); }

HRESULT CreateDeviceEnumerator(ComPtr<IMMDeviceEnumerator> &enumerator) {
    return CoCreateInstance(kDeviceEnumeratorClass, nullptr, CLSCTX_ALL, kDeviceEnumeratorInterface,
                            enumerator.putVoid());
}

// Owned COM text, freed at the end of a scope.
class CoTaskText {
public:
    ~CoTaskText() { CoTaskMemFree(text_); }
    // Does not free text already held, so each object takes one result.
    LPWSTR *put() { return &text_; }
    std::string utf8() const { return text_ ? WideStringToUtf8(text_) : std::string(); }

private:
    LPWSTR text_ = nullptr;
};

// Empty when there is no default, for example with no recording device connected; ReadDevices then
// marks no entry.
std::string DefaultDeviceId(IMMDeviceEnumerator *enumerator, EDataFlow flow) {
    ComPtr<IMMDevice> device;
    if (FAILED(enumerator->GetDefaultAudioEndpoint(flow, eConsole, device.put())))
        return {};
    CoTaskText id;
    if (FAILED(device->GetId(id.put())))
        return {};
    return id.utf8();
}

std::string FriendlyName(IMMDevice *device) {
    ComPtr<IPropertyStore> store;
    if (FAILED(device->OpenPropertyStore(STGM_READ, store.put())))
        return ch::kUnknownDeviceLabel;
    PROPVARIANT value;
    PropVariantInit(&value);
    std::string label = ch::kUnknownDeviceLabel;
    // pwszVal is one member of a union and means text only when vt is VT_LPWSTR; otherwise the
    // unknown-device label stays.
    if (SUCCEEDED(store->GetValue(kFriendlyNameKey, &value)) && value.vt == VT_LPWSTR && value.pwszVal)
        label = WideStringToUtf8(value.pwszVal);
    // Frees the string inside the value, so the label has to be copied out before.
    PropVariantClear(&value);
    return label;
}

std::vector<AudioDevice> ReadDevices(IMMDeviceCollection *collection, const std::string &defaultId) {
    std::vector<AudioDevice> devices;
    // Stays zero if GetCount fails, which gives an empty list.
    UINT count = 0;
    collection->GetCount(&count);
    for (UINT index = 0; index < count; ++index) {
        ComPtr<IMMDevice> device;
        // An item that cannot be fetched is left out and the others are still listed.
        if (FAILED(collection->Item(index, device.put())) || !device)
            continue;
        CoTaskText id;
        AudioDevice entry;
        if (SUCCEEDED(device->GetId(id.put())))
            entry.deviceId = id.utf8();
        entry.label = FriendlyName(device.get());
        // Without the first test, a device whose GetId failed would match an unknown default, both
        // ids being empty.
        entry.isDefault = !defaultId.empty() && entry.deviceId == defaultId;
        devices.push_back(std::move(entry));
    }
    return devices;
}

// The first policy-config form the system offers, with its SetDefaultEndpoint slot.
bool CreatePolicyConfig(ComPtr<IUnknown> &policyConfig, size_t &slot) {
    for (const policy_config::Choice &choice : policy_config::kChoices) {
        if (SUCCEEDED(
                CoCreateInstance(choice.classId, nullptr, CLSCTX_ALL, choice.interfaceId, policyConfig.putVoid())) &&
            policyConfig) {
            // Interface and slot belong together: a slot number taken from another choice could
            // call a different method.
            slot = choice.setDefaultEndpointSlot;
            return true;
        }
    }
    return false;
}

std::string SetDefaultFailedLine(int role, HRESULT result) {
    char text[128];
    // With roles 0 to 2 the longest line has 82 characters, counting eight hex digits and a
    // ten-digit thread id, so 128 leaves room.
    wsprintfA(text, "[WindowsAudioPlugin] SetDefaultEndpoint failed role=%d hr=0x%lx tid=%lu", role,
              static_cast<unsigned long>(result), static_cast<unsigned long>(GetCurrentThreadId()));
    return text;
}

} // namespace

namespace {

MethodResponse ListDevices(bool isCapture) {
    // Declared first so that it is destroyed last: the COM objects below must be released before
    // CoUninitialize runs.
    const ComApartment apartment;
    if (!apartment.usable())
        return MethodResponse::error(ch::error::kComError, ch::error::kComInitMessage);

    ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(CreateDeviceEnumerator(enumerator)))
        return MethodResponse::error(ch::error::kComError, ch::error::kEnumeratorMessage);

    const EDataFlow flow = DataFlowOf(isCapture);
    ComPtr<IMMDeviceCollection> collection;
    if (FAILED(enumerator->EnumAudioEndpoints(flow, DEVICE_STATE_ACTIVE, collection.put())))
        return MethodResponse::error(ch::error::kComError, ch::error::kEnumerateMessage);

    const std::vector<AudioDevice> devices = ReadDevices(collection.get(), DefaultDeviceId(enumerator.get(), flow));
    return MethodResponse::success(encodeAudioDevices(devices));
}

MethodResponse SetDefaultDevice(const std::string &deviceId, bool isCapture) {
    const ComApartment apartment;
    if (!apartment.usable())
        return MethodResponse::error(ch::error::kComError, ch::error::kComInitMessage);
    if (!ValidateAudioDevice(deviceId, isCapture))
        return MethodResponse::error(ch::error::kInvalidDevice, ch::error::kInvalidDeviceMessage);

    ComPtr<IUnknown> policyConfig;
    size_t slot = 0;
    if (!CreatePolicyConfig(policyConfig, slot))
        return MethodResponse::error(ch::error::kComError, ch::error::kPolicyConfigMessage);

    const std::wstring id = Utf8ToWideString(deviceId);
    bool allSet = true;
    // A failed role does not stop the others. If roles 0 and 1 succeed and 2 fails, the answer is
    // an error although the first two defaults have changed.
    for (const ERole role : kRoles) {
        const HRESULT result = policy_config::SetDefaultEndpoint(policyConfig.get(), slot, id.c_str(), role);
        // Recorded before the check, so successes leave a result as well.
        recordSetEndpointResult(static_cast<uint32_t>(result));
        if (FAILED(result)) {
            DebugLine(SetDefaultFailedLine(role, result));
            allSet = false;
        }
    }
    if (allSet)
        return MethodResponse::success(true);
    return MethodResponse::error(ch::error::kSetDefaultFailed, ch::error::kSetDefaultFailedMessage);
}

} // namespace

// The COM references and objects of an operation are given back before its answer goes out.
void GetSystemAudioDevices(bool isCapture, const ChannelAnswer &answer) { answer(ListDevices(isCapture)); }

void SetSystemDefaultAudioDevice(const std::string &deviceId, bool isCapture, const ChannelAnswer &answer) {
    answer(SetDefaultDevice(deviceId, isCapture));
}

bool ValidateAudioDevice(const std::string &deviceId, bool isCapture) {
    ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(CreateDeviceEnumerator(enumerator)))
        return false;
    ComPtr<IMMDevice> device;
    const std::wstring id = Utf8ToWideString(deviceId);
    if (FAILED(enumerator->GetDevice(id.c_str(), device.put())) || !device) {
        DebugLine("[WindowsAudioPlugin] ValidateAudioDevice: device not found");
        return false;
    }
    DWORD state = 0;
    // The state is a bit mask, so the active bit is tested by itself.
    if (FAILED(device->GetState(&state)) || !(state & DEVICE_STATE_ACTIVE)) {
        DebugLine("[WindowsAudioPlugin] ValidateAudioDevice: device not active");
        return false;
    }
    ComPtr<IMMEndpoint> endpoint;
    EDataFlow flow = eRender;
    // Rejects only a known mismatch: if the endpoint interface or its flow cannot be read, the
    // device still passes. A microphone reports eCapture, so with isCapture false it is compared
    // with eRender and refused.
    if (SUCCEEDED(device->QueryInterface(kEndpointInterface, endpoint.putVoid())) && endpoint &&
        SUCCEEDED(endpoint->GetDataFlow(&flow)) && flow != DataFlowOf(isCapture)) {
        DebugLine("[WindowsAudioPlugin] ValidateAudioDevice: wrong data flow (e.g. tried to set a microphone as "
                  "speaker or vice versa)");
        return false;
    }
    return true;
}

} // namespace kivora::host
