#pragma once

#include <gst/gst.h>

#include <utility>

namespace kivora::media {

// Owns one reference to a GObject-based value; unrefs it when dropped.
template <typename T>
class GstRef {
public:
    GstRef() = default;
    // Takes over a reference the caller already holds (a "transfer full" return value).
    static GstRef adopt(T *object) { return GstRef(object); }
    // Adds a reference of its own to an object borrowed from someone else.
    static GstRef share(T *object) { return GstRef(object ? static_cast<T *>(g_object_ref(object)) : nullptr); }

    GstRef(GstRef &&other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GstRef &operator=(GstRef &&other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
        }
        return *this;
    }
    GstRef(const GstRef &) = delete;
    GstRef &operator=(const GstRef &) = delete;
    ~GstRef() { reset(); }

    T *get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() {
        if (object_)
            g_object_unref(std::exchange(object_, nullptr));
    }

private:
    explicit GstRef(T *object) : object_(object) {}
    T *object_ = nullptr;
};

} // namespace kivora::media
