#pragma once
// What the tests that host a plug-in's window in a real X11 display (under
// Xvfb, see run-windowed.sh) share: the host's parent window, the child the
// plug-in opens in it, screenshots of that child and drags made with xdotool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>

#include "kit/PixelImage.h"

namespace x11test {

// Maps window and returns once the server has shown it.
inline void mapAndWait(Display* display, Window window) {
    XSelectInput(display, window, StructureNotifyMask);
    XMapWindow(display, window);
    for (XEvent e;;) {
        XNextEvent(display, &e);
        if (e.type == MapNotify) break;
    }
}

// A host's top-level window of the screen's visual, shown.
inline Window openParent(Display* display, int width, int height) {
    const int screen = DefaultScreen(display);
    const Window parent = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    mapAndWait(display, parent);
    return parent;
}

// The parent's one child (the plug-in's window); 0 while it has none, or more than one.
inline Window onlyChild(Display* display, Window parent) {
    Window root = 0, up = 0, *list = nullptr;
    unsigned int n = 0;
    XQueryTree(display, parent, &root, &up, &list, &n);
    const Window child = n == 1 ? list[0] : 0;
    if (list) XFree(list);
    return child;
}

// The window's top-left width x height pixels, opaque; empty where the window cannot be read.
inline PixelImage screenshot(Display* display, Window window, int width, int height) {
    PixelImage picture;
    XImage* shot = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!shot) return picture;
    picture.resize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            picture.set(x, y, {uint8_t((p & shot->red_mask) >> 16), uint8_t((p & shot->green_mask) >> 8),
                               uint8_t(p & shot->blue_mask), 255});
        }
    XDestroyImage(shot);
    return picture;
}

// The xdotool command that presses at (x, y) of window, moves up by distance
// pixels in two steps and lets go.
inline std::string dragUpCommand(Display* display, Window window, int x, int y, int distance) {
    int rootX = 0, rootY = 0;
    Window dummy;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &dummy);
    const std::string sx = std::to_string(rootX);
    return "xdotool mousemove " + sx + " " + std::to_string(rootY) + " mousedown 1 mousemove " + sx + " " +
           std::to_string(rootY - distance / 2) + " mousemove " + sx + " " + std::to_string(rootY - distance) +
           " mouseup 1";
}

} // namespace x11test
