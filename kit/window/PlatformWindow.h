#pragma once
// The one narrow window interface of the kit: a child window inside a host's
// native window that shows the frame's image and reports input. Three
// implementations: X11 (PlatformWindowX11.cpp), Win32 (PlatformWindowWin32.cpp)
// and headless (PlatformWindowHeadless.cpp, no window at all).
//
// Threads: the window is created and destroyed on the host's editor thread.
// Win32 delivers every callback on that thread, through the host's message
// loop. The X11 window has an event thread of its own, so that input and
// redraws never wait for the host's idle calls: it handles events and runs
// the timer between windowEnter() and windowLeave(), which take the owner's
// user-interface lock in turn with the host's editor calls; every other call
// into the window is made by the holder of that lock. Destroying the window
// joins its thread (the destroying thread holds the lock, so the event thread
// is never inside it then).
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
    // The window's own timer (about 30 a second on Win32, 60 on X11) for
    // idle work while host idle is slow or stops.
    virtual void windowTimer() = 0;
    // Shown or hidden by the host (X11 map/unmap, Win32 show/hide).
    virtual void windowVisibility(bool visible) = 0;
    // Brackets the event thread's work (X11). windowEnter answers false while
    // the host's editor thread has its turn: the window tries again shortly.
    virtual bool windowEnter() = 0;
    virtual void windowLeave() = 0;
};

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    // Copies `area` of the premultiplied image to the screen.
    virtual void present(const PixelImage& image, const CRect& area) = 0;
    // Handles pending window-system events now (X11: also called from host
    // idle; its event thread handles them in any case).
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
