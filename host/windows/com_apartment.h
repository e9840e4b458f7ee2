#pragma once

#include <objbase.h>

namespace kivora::host {

// COM for the calling thread as a single-threaded apartment, for one scope. A thread already
// in another apartment mode is used as it is, without taking a reference.
class ComApartment {
public:
    ComApartment() {
        const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        referenced_ = result == S_OK || result == S_FALSE;
        usable_ = referenced_ || result == RPC_E_CHANGED_MODE;
    }
    ~ComApartment() {
        if (referenced_)
            CoUninitialize();
    }
    ComApartment(const ComApartment &) = delete;
    ComApartment &operator=(const ComApartment &) = delete;

    bool usable() const { return usable_; }
    bool referenced() const { return referenced_; }

private:
    bool referenced_ = false;
    bool usable_ = false;
};

// Releases a COM object at the end of a scope.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { reset(); }
    ComPtr(const ComPtr &) = delete;
    ComPtr &operator=(const ComPtr &) = delete;

    T **put() {
        reset();
        return &object_;
    }
    void **putVoid() { return reinterpret_cast<void **>(put()); }
    T *get() const { return object_; }
    T *operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() {
        if (object_)
            object_->Release();
        object_ = nullptr;
    }

private:
    T *object_ = nullptr;
};

} // namespace kivora::host
