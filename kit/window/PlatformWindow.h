#pragma once
// The one narrow window interface of the kit: a child window inside a host's
// native window that shows the frame's image and reports input. Three
// implementations: X11 (PlatformWindowX11.cpp), Win32 (PlatformWindowWin32.cpp)
// and headless (PlatformWindowHeadless.cpp, no window at all).
//
// Thread: every call, and every callback, happens on the thread that created
// the window (the host's editor thread).
#include <memory>

#include "kit/CButtonState.h"
#include "kit/CRect.h"
#include "kit/PixelImage.h"

class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    // The window system lost part of the picture: present `area` again.
    virtual void windowExposed(const CRect& area) = 0;
    virtual void windowMouseDown(CPoint where, long buttons) = 0;
    virtual void windowMouseUp(CPoint where, long buttons) = 0;
    virtual void windowMouseMoved(CPoint where, long buttons) = 0;
    virtual void windowWheel(CPoint where, float distance, long buttons) = 0;
    virtual void windowKeyDown(const CKeyCode& key) = 0;
    virtual void windowKeyUp(const CKeyCode& key) = 0;
    // The window's own timer (Win32) for idle work while host idle stops.
    virtual void windowTimer() = 0;
    // Shown or hidden by the host (X11 map/unmap, Win32 show/hide).
    virtual void windowVisibility(bool visible) = 0;
};

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    // Copies `area` of the premultiplied image to the screen.
    virtual void present(const PixelImage& image, const CRect& area) = 0;
    // Handles pending window-system events (X11: called from host idle).
    virtual void processEvents() = 0;
    // Keeps the mouse with this window during a drag.
    virtual void setMouseCapture(bool captured) = 0;
    virtual bool isVisible() const = 0;
    // X11 Window id or HWND; null for the headless window.
    virtual void* nativeHandle() const = 0;
};

// A child of `parent` (an X11 Window id or an HWND) of the given size; null
// parent or failure gives the headless window.
std::unique_ptr<PlatformWindow> createPlatformWindow(void* parent, int width, int height, WindowEvents& events);

std::unique_ptr<PlatformWindow> createHeadlessWindow();
