/*
 * Creates a top-level window and routes its messages to the C++ object behind it. Create registers
 * the shared window class when needed and passes the object to the native window; the static
 * procedure stores that pointer at WM_NCCREATE and forwards later messages to HandleMessage, which
 * keeps the content window filling the client area. Closing from either side passes through
 * Destroy, and the last window object to go unregisters the class.
 */
#include "win32_window.h"

#include "resources/resource.h"
#include "standin_engine/standin_engine.h"

#include <dwmapi.h>

namespace kivora::host {
namespace {

constexpr wchar_t kWindowClassName[] = L"DESKTOP_HOST_WIN32_WINDOW";
constexpr DWORD kImmersiveDarkModeAttribute = 20;

// Counts Win32Window objects, not native windows. The constructor and destructor change it without
// a lock, so both belong on one thread.
int liveWindowCount = 0;

// Process-wide and never freed: it outlives every window object.
struct WindowClassState {
    bool windowClassRegistered = false;
};

WindowClassState &windowClassState() {
    static auto *state = new WindowClassState;
    return *state;
}

void RegisterWindowClassOnce() {
    if (windowClassState().windowClassRegistered)
        return;
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = Win32Window::WindowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassW(&windowClass);
    windowClassState().windowClassRegistered = true;
}

// Clearing the flag lets a later Create register the class again.
void UnregisterWindowClass() {
    UnregisterClassW(kWindowClassName, nullptr);
    windowClassState().windowClassRegistered = false;
}

// Older systems lack it; the title bar and menus then stay unscaled.
void EnableNonClientDpiScalingIfAvailable(HWND window) {
    // Looked up at run time, since linking to the function directly would keep the program from
    // starting where User32 lacks it.
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFunction = BOOL(WINAPI *)(HWND);
    if (const auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
            reinterpret_cast<void *>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        enable(window);
    FreeLibrary(user32);
}

// Logical to physical pixels, dropping the fraction: at 120 DPI the scale is 1.25, so 101 becomes
// 126.
int Scale(uint32_t logical, double scale) { return static_cast<int>(logical * scale); }

} // namespace

Win32Window::Win32Window() { ++liveWindowCount; }

Win32Window::~Win32Window() {
    // Lowered first, so that Destroy sees 0 for the last object and unregisters the class.
    --liveWindowCount;
    Destroy();
}

bool Win32Window::Create(const std::wstring &title, const Point &origin, const Size &size) {
    Destroy();
    RegisterWindowClassOnce();

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    const HMONITOR monitor = MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale = standin::GetDpiForMonitor(monitor) / 96.0;

    // No WS_VISIBLE: the window shows once the engine has rendered its first frame.
    const HWND window = CreateWindowExW(0, kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, Scale(origin.x, scale),
                                        Scale(origin.y, scale), Scale(size.width, scale), Scale(size.height, scale),
                                        nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    ApplySystemTheme(window);
    // When OnCreate returns false the native window still exists, until Destroy or the destructor
    // removes it.
    return OnCreate();
}

bool Win32Window::Show() { return ShowWindow(windowHandle, SW_SHOWNORMAL); }

// OnDestroy can run twice for one window: here, then again when DestroyWindow sends WM_DESTROY,
// whose handler calls Destroy. Overrides must allow that, and also a call before any window
// exists, since Create starts with Destroy. From the base destructor only the base OnDestroy runs.
void Win32Window::Destroy() {
    OnDestroy();
    if (windowHandle) {
        DestroyWindow(windowHandle);
        windowHandle = nullptr;
    }
    if (liveWindowCount == 0)
        UnregisterWindowClass();
}

void Win32Window::SetContent(HWND content) {
    contentHandle = content;
    SetParent(content, windowHandle);
    const RECT area = GetClientArea();
    MoveWindow(content, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    SetFocus(contentHandle);
}

RECT Win32Window::GetClientArea() {
    RECT area{};
    GetClientRect(windowHandle, &area);
    return area;
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lparam);
        auto *self = static_cast<Win32Window *>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableNonClientDpiScalingIfAvailable(window);
        // Set here rather than after CreateWindowExW returns, because messages handled during
        // creation already use it.
        self->windowHandle = window;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Null for messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO; those get
    // default handling.
    if (auto *self = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->HandleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_DESTROY:
        // Cleared first so the Destroy below does not call DestroyWindow on a window already being
        // destroyed.
        windowHandle = nullptr;
        Destroy();
        if (quitOnDestroy)
            PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        // The system suggests a rectangle suited to the new DPI; a change of size also brings
        // WM_SIZE, which refits the content.
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE:
        if (contentHandle) {
            const RECT area = GetClientArea();
            MoveWindow(contentHandle, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
        }
        return 0;
    case WM_ACTIVATE:
        if (contentHandle)
            SetFocus(contentHandle);
        return 0;
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplySystemTheme(window);
        return 0;
    default:
        // The member is already null for messages after WM_DESTROY, such as WM_NCDESTROY, so the
        // handle passed in serves instead.
        return DefWindowProcW(windowHandle ? windowHandle : window, message, wparam, lparam);
    }
}

bool Win32Window::OnCreate() { return true; }

void Win32Window::OnDestroy() {}

void ApplySystemTheme(HWND window) {
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size) != ERROR_SUCCESS)
        return;
    // A stored 0 means dark: 0 gives TRUE here and 1 gives FALSE.
    const BOOL dark = lightTheme == 0;
    DwmSetWindowAttribute(window, kImmersiveDarkModeAttribute, &dark, sizeof(dark));
}

} // namespace kivora::host
