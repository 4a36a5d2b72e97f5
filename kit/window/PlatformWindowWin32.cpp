// The Win32 window: a WS_CHILD | WS_VISIBLE child of the host's HWND, of a
// window class unique to this module, painted from the frame's image with
// StretchDIBits. It keeps the mouse during drags (SetCapture) and runs a
// timer so idle work continues while the host's idle calls stop (modal loops).
#include "kit/window/PlatformWindow.h"

#include <windows.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The timer id. SetTimer, KillTimer and the WM_TIMER check must agree on it.
constexpr UINT_PTR kIdleTimer = 1;
constexpr UINT kIdleTimerMilliseconds = 33; // about 30 idle calls a second
constexpr float kWheelNotch = 120.0f;       // WHEEL_DELTA

// Finds the module that holds this code from the address of a function in it;
// GetModuleHandle(nullptr) would give the host's executable. UNCHANGED_REFCOUNT adds no reference,
// so there is nothing to free.
HMODULE thisModule() {
    HMODULE m = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&thisModule), &m);
    return m;
}

// Mouse messages carry the buttons, Shift and Control in wParam but not Alt, which is read from
// the key state: negative means down.
long buttonsOf(WPARAM wParam) {
    long buttons = 0;
    if (wParam & MK_LBUTTON) buttons |= kLButton;
    if (wParam & MK_MBUTTON) buttons |= kMButton;
    if (wParam & MK_RBUTTON) buttons |= kRButton;
    if (wParam & MK_SHIFT) buttons |= kShift;
    if (wParam & MK_CONTROL) buttons |= kControl;
    if (GetKeyState(VK_MENU) < 0) buttons |= kAlt;
    return buttons;
}

CKeyCode keyOf(WPARAM vk) {
    CKeyCode key;
    if (GetKeyState(VK_SHIFT) < 0) key.modifier |= kModifierShift;
    if (GetKeyState(VK_CONTROL) < 0) key.modifier |= kModifierControl;
    if (GetKeyState(VK_MENU) < 0) key.modifier |= kModifierAlternate;
    switch (vk) {
    case VK_BACK: key.virt = kKeyBack; break;
    case VK_TAB: key.virt = kKeyTab; break;
    case VK_RETURN: key.virt = kKeyReturn; break;
    case VK_ESCAPE: key.virt = kKeyEscape; break;
    case VK_SPACE: key.virt = kKeySpace; key.character = ' '; break;
    case VK_END: key.virt = kKeyEnd; break;
    case VK_HOME: key.virt = kKeyHome; break;
    case VK_LEFT: key.virt = kKeyLeft; break;
    case VK_UP: key.virt = kKeyUp; break;
    case VK_RIGHT: key.virt = kKeyRight; break;
    case VK_DOWN: key.virt = kKeyDown; break;
    case VK_PRIOR: key.virt = kKeyPageUp; break;
    case VK_NEXT: key.virt = kKeyPageDown; break;
    default:
        // Virtual-key codes of digits and letters equal their ASCII codes, so the A key gives 65
        // with or without Shift. Keys not covered here leave virt and character as CKeyCode makes
        // them.
        if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) key.character = long(vk);
        break;
    }
    return key;
}

// One window class per module, registered while any window of it exists.
class WindowClass {
public:
    static const char* acquire(WNDPROC proc) {
        if (users.fetch_add(1) == 0) {
            HMODULE module = thisModule();
            // The module address in the name keeps two modules with this code in one process from
            // sharing a class and its window procedure.
            std::snprintf(name, sizeof name, "SondrelKitWindow%p", static_cast<void*>(module));
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof wc;
            wc.style = CS_DBLCLKS;
            wc.lpfnWndProc = proc;
            wc.hInstance = module;
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            wc.lpszClassName = name;
            RegisterClassExA(&wc);
        }
        return name;
    }
    static void release() {
        // fetch_sub returns the count before the decrement, so 1 means the last user. Its window
        // must be gone by then: Windows won't unregister a class that still has windows.
        if (users.fetch_sub(1) == 1) UnregisterClassA(name, thisModule());
    }

private:
    static inline std::atomic<int> users{0};
    static inline char name[64] = {};
};

class Win32Window final : public PlatformWindow {
public:
    Win32Window(HWND parent, int w, int h, WindowEvents& e) : width(w), height(h), events(e) {
        const char* cls = WindowClass::acquire(&Win32Window::windowProc);
        staging.assign(size_t(w) * size_t(h), 0);
        // The object's address travels as the creation parameter for windowProc to store. Messages
        // are handled before this call returns, while the hwnd member is still null, so handle
        // works with the window it is passed.
        hwnd = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, w, h, parent, nullptr,
                               thisModule(), this);
        if (hwnd) SetTimer(hwnd, kIdleTimer, kIdleTimerMilliseconds, nullptr);
    }

    ~Win32Window() override {
        if (hwnd) {
            KillTimer(hwnd, kIdleTimer);
            // Clearing the pointer first sends the messages that DestroyWindow causes to
            // DefWindowProcA, so none reaches this object while it is being destroyed.
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
            DestroyWindow(hwnd);
        }
        WindowClass::release();
    }

    bool usable() const { return hwnd != nullptr; }

    void present(const PixelImage& image, const CRect& area) override {
        if (!hwnd) return;
        CRect r = area;
        // Clipped to both window and image, so the packed rows fit in staging (width x height
        // pixels) and the image is not read past its edges.
        r.bound({0, 0, std::min(width, image.width()), std::min(height, image.height())});
        if (r.isEmpty()) return;
        // Rows of the area packed as a top-down 32-bit BGRX DIB.
        const int w = r.width(), h = r.height();
        for (int y = 0; y < h; ++y) {
            const uint8_t* p = image.pixel(r.left, r.top + y);
            uint32_t* out = staging.data() + size_t(y) * size_t(w);
            // Image bytes are red, green, blue and a fourth that is skipped. Red 255, green 128,
            // blue 0 becomes 0x00FF8000, stored in memory as B, G, R, X.
            for (int x = 0; x < w; ++x, p += 4) *out++ = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = w;
        // A negative height marks the first row as the top one; a positive height would show the
        // area upside down.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        HDC dc = paintDc ? paintDc : GetDC(hwnd);
        StretchDIBits(dc, r.left, r.top, w, h, 0, 0, w, h, staging.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        if (!paintDc) ReleaseDC(hwnd, dc);
    }

    void processEvents() override {} // Windows delivers messages through the host's loop
    void setMouseCapture(bool captured) override {
        if (!hwnd) return;
        // Releases only a capture this window holds, leaving another window's alone.
        if (captured) SetCapture(hwnd);
        else if (GetCapture() == hwnd) ReleaseCapture();
    }
    bool isVisible() const override { return hwnd && IsWindowVisible(hwnd); }
    void* nativeHandle() const override { return hwnd; }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // WM_NCCREATE brings the pointer given to CreateWindowExA. A message before it, or after
        // the destructor has cleared the pointer, finds null and gets the default handling.
        if (message == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
            SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        if (self) return self->handle(hwnd, message, wParam, lParam);
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }

    LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        // These macros keep the sign: during a captured drag the mouse can be left of the window,
        // at -5 for instance, which LOWORD would turn into 65531.
        const CPoint where{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            // BeginPaint also marks the area as valid; without it Windows would keep sending
            // WM_PAINT. While paintDc is set, a present made from windowExposed draws into this
            // DC, which EndPaint releases.
            paintDc = BeginPaint(window, &ps);
            events.windowExposed({ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom});
            EndPaint(window, &ps);
            paintDc = nullptr;
            return 0;
        }
        case WM_ERASEBKGND: return 1; // the whole area is painted from the image
        // CS_DBLCLKS makes the second of two quick left presses arrive as WM_LBUTTONDBLCLK; it is
        // reported as another press.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: events.windowMouseDown(where, buttonsOf(wParam) | kLButton); return 0;
        case WM_MBUTTONDOWN: events.windowMouseDown(where, buttonsOf(wParam) | kMButton); return 0;
        case WM_RBUTTONDOWN: events.windowMouseDown(where, buttonsOf(wParam) | kRButton); return 0;
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
        case WM_RBUTTONUP: events.windowMouseUp(where, buttonsOf(wParam)); return 0;
        case WM_MOUSEMOVE: events.windowMouseMoved(where, buttonsOf(wParam)); return 0;
        case WM_MOUSEWHEEL: {
            // Unlike the other mouse messages, the wheel reports screen coordinates. A delta of
            // 120 is one notch, so 60 gives 0.5 and -240 gives -2.
            POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(window, &screen);
            const float notches = float(GET_WHEEL_DELTA_WPARAM(wParam)) / kWheelNotch;
            events.windowWheel({screen.x, screen.y}, notches, buttonsOf(GET_KEYSTATE_WPARAM(wParam)));
            return 0;
        }
        case WM_KEYDOWN: events.windowKeyDown(keyOf(wParam)); return 0;
        case WM_KEYUP: events.windowKeyUp(keyOf(wParam)); return 0;
        case WM_TIMER:
            if (wParam == kIdleTimer) events.windowTimer();
            return 0;
        case WM_SHOWWINDOW: events.windowVisibility(wParam != 0); break;
        default: break;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    HWND hwnd = nullptr;
    HDC paintDc = nullptr;
    std::vector<uint32_t> staging;
    int width, height;
    WindowEvents& events;
};

} // namespace

std::unique_ptr<PlatformWindow> createPlatformWindow(void* parent, int width, int height, WindowEvents& events) {
    if (parent == nullptr || width <= 0 || height <= 0) return createHeadlessWindow();
    auto window = std::make_unique<Win32Window>(static_cast<HWND>(parent), width, height, events);
    // The failed window is destroyed on return, which gives back its use of the window class. The
    // caller gets a headless window instead, so the result is never null.
    if (!window->usable()) return createHeadlessWindow();
    return window;
}
