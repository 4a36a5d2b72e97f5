#pragma once
// What the tests that host a plug-in's window in a real Win32 window (under
// Wine with Xvfb) share: a screenshot of the window the plug-in opened.
#include <windows.h>

#include <cstdint>

#include "kit/PixelImage.h"

namespace win32test {

// The window's top-left width x height pixels as they are on screen, opaque.
inline PixelImage screenshot(HWND window, int width, int height) {
    HDC source = GetDC(window);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(source);
    HBITMAP dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    GdiFlush();
    PixelImage picture(width, height);
    const auto* px = static_cast<const uint32_t*>(bits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = px[y * width + x];
            picture.set(x, y, {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255});
        }
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return picture;
}

} // namespace win32test
