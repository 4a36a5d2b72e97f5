// sondrel-window-shot: writes a screenshot of an X11 window (or of the whole
// screen) as a PNG, for the scripts that drive real hosts under Xvfb; or
// finds a window by its size.
//   sondrel-window-shot OUT.png [WINDOW-ID]   (decimal or 0x hex; default: the root)
//   sondrel-window-shot --find WIDTHxHEIGHT   prints the id of the first viewable
//                                             window of that size (exit 1: none)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Position of the lowest set bit, used to shift a colour channel down to bit 0: 0x00FF00 gives 8.
// An empty mask gives 0, as the loop never starts.
int lowestBit(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Expects tightly packed RGB, three bytes per pixel with the top row first, so `rgb` must hold
// width * height * 3 bytes.
bool writePng(const char* path, int width, int height, const std::vector<unsigned char>& rgb) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports errors by jumping back to this setjmp, so a failure in any call below ends in
    // this one cleanup path. `info` is tested first because png may be null here. Keep objects
    // with destructors out of the code below, since the jump would skip them.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) png_write_row(png, rgb.data() + size_t(y) * size_t(width) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the last buffered bytes, so its result decides whether the file was written.
    return std::fclose(file) == 0;
}

// Depth-first, in stacking order from the bottom.
Window findBySize(Display* display, Window window, int width, int height) {
    // The window itself is tested before its children, so an outer window hides an inner one of
    // equal size. Viewable means that it and all its ancestors are mapped.
    XWindowAttributes a{};
    if (XGetWindowAttributes(display, window, &a) && a.map_state == IsViewable && a.width == width &&
        a.height == height)
        return window;
    // Xlib allocates the child list, and it is freed after the recursion has finished with it. The
    // loop stops at the first match; 0 means none.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) found = findBySize(display, children[i], width, height);
    if (children) XFree(children);
    return found;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--find") {
        int width = 0, height = 0;
        if (std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
            std::fprintf(stderr, "sondrel-window-shot: --find takes WIDTHxHEIGHT\n");
            return 1;
        }
        Display* display = XOpenDisplay(nullptr);
        if (!display) return 2;
        // The search includes the root, so asking for the size of the screen returns the root
        // window.
        const Window found = findBySize(display, DefaultRootWindow(display), width, height);
        XCloseDisplay(display);
        if (!found) return 1;
        // Printed in decimal, which the screenshot mode accepts as its WINDOW-ID.
        std::printf("%lu\n", static_cast<unsigned long>(found));
        return 0;
    }
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: sondrel-window-shot OUT.png [WINDOW-ID]\n");
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "sondrel-window-shot: cannot open the display\n");
        return 2;
    }
    // Base 0 lets the prefix choose the notation: 0x1a and 26 name the same window.
    Window window = argc == 3 ? Window(std::strtoul(argv[2], nullptr, 0)) : DefaultRootWindow(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes)) {
        std::fprintf(stderr, "sondrel-window-shot: no window %s\n", argv[2]);
        return 2;
    }
    XImage* shot = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                             ZPixmap);
    if (!shot) {
        std::fprintf(stderr, "sondrel-window-shot: the window cannot be read (not mapped?)\n");
        return 2;
    }
    // The masks describe where the channels sit in a pixel. With red 0xFF0000, green 0x00FF00 and
    // blue 0x0000FF the shifts are 16, 8 and 0.
    const int rs = lowestBit(shot->red_mask), gs = lowestBit(shot->green_mask), bs = lowestBit(shot->blue_mask);
    // Sized in full up front because the loops below write through a bare pointer, row by row in
    // the order writePng reads.
    std::vector<unsigned char> rgb(size_t(attributes.width) * size_t(attributes.height) * 3);
    unsigned char* out = rgb.data();
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            *out++ = (unsigned char)((p & shot->red_mask) >> rs);
            *out++ = (unsigned char)((p & shot->green_mask) >> gs);
            *out++ = (unsigned char)((p & shot->blue_mask) >> bs);
        }
    // The pixels now live in `rgb` and the size in `attributes`, so the X resources can go before
    // the file is written.
    XDestroyImage(shot);
    XCloseDisplay(display);
    if (!writePng(argv[1], attributes.width, attributes.height, rgb)) {
        std::fprintf(stderr, "sondrel-window-shot: cannot write %s\n", argv[1]);
        return 3;
    }
    return 0;
}
