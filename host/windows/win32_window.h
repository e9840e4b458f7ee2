#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace kivora::host {

// A top-level window scaled for its monitor's DPI, themed like the system's apps, whose whole
// client area is one child content window.
class Win32Window {
public:
    struct Point {
        uint32_t x;
        uint32_t y;
    };
    struct Size {
        uint32_t width;
        uint32_t height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Makes the native window, hidden; origin and size are logical pixels.
    bool Create(const std::wstring &title, const Point &origin, const Size &size);
    // True when the window was visible before.
    bool Show();
    void Destroy();
    void SetContent(HWND content);
    RECT GetClientArea();
    HWND GetHandle() const { return windowHandle; }
    void SetQuitOnDestroy(bool quit) { quitOnDestroy = quit; }

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnCreate();
    virtual void OnDestroy();

private:
    bool quitOnDestroy = false;
    HWND windowHandle = nullptr;
    HWND contentHandle = nullptr;
};

// Dark or light title bar after the user's app theme; left alone when the setting is missing.
void ApplySystemTheme(HWND window);

} // namespace kivora::host
