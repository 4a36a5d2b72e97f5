// The X11 window: a child of the host's window on a display connection of
// its own (never the host's). The image is shown with XPutImage from a
// staging buffer made at creation.
//
// An event thread of its own waits on the connection and on a 60 Hz tick,
// so that input and redraws go on in hosts that send idle rarely or never.
// Xlib is not made thread-safe (XInitThreads cannot be guaranteed to come
// first in a host's process), so the connection is used by one thread at a
// time: the event thread only waits on its file descriptor with poll() and
// makes every Xlib call inside windowEnter/windowLeave, under the same lock
// that the host's editor calls (which present, and create and destroy the
// window) hold.
#include "kit/window/PlatformWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

int lowestBit(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

long modifiersOf(unsigned int state) {
    long buttons = 0;
    if (state & Button1Mask) buttons |= kLButton;
    if (state & Button2Mask) buttons |= kMButton;
    if (state & Button3Mask) buttons |= kRButton;
    if (state & ShiftMask) buttons |= kShift;
    if (state & ControlMask) buttons |= kControl;
    if (state & Mod1Mask) buttons |= kAlt;
    return buttons;
}

long buttonBit(unsigned int button) {
    switch (button) {
    case Button1: return kLButton;
    case Button2: return kMButton;
    case Button3: return kRButton;
    default: return 0;
    }
}

CKeyCode keyOf(XKeyEvent& event) {
    char text[8] = {};
    KeySym sym = NoSymbol;
    const int n = XLookupString(&event, text, sizeof text - 1, &sym, nullptr);
    CKeyCode key;
    if (event.state & ShiftMask) key.modifier |= kModifierShift;
    if (event.state & ControlMask) key.modifier |= kModifierControl;
    if (event.state & Mod1Mask) key.modifier |= kModifierAlternate;
    switch (sym) {
    case XK_BackSpace: key.virt = kKeyBack; break;
    case XK_Tab: key.virt = kKeyTab; break;
    case XK_Return: key.virt = kKeyReturn; break;
    case XK_KP_Enter: key.virt = kKeyEnter; break;
    case XK_Escape: key.virt = kKeyEscape; break;
    case XK_space: key.virt = kKeySpace; key.character = ' '; break;
    case XK_End: key.virt = kKeyEnd; break;
    case XK_Home: key.virt = kKeyHome; break;
    case XK_Left: key.virt = kKeyLeft; break;
    case XK_Up: key.virt = kKeyUp; break;
    case XK_Right: key.virt = kKeyRight; break;
    case XK_Down: key.virt = kKeyDown; break;
    case XK_Page_Up: key.virt = kKeyPageUp; break;
    case XK_Page_Down: key.virt = kKeyPageDown; break;
    default:
        if (n == 1) key.character = static_cast<unsigned char>(text[0]);
        break;
    }
    return key;
}

constexpr auto kTimerPeriod = std::chrono::milliseconds(16); // about 60 timer calls a second
constexpr int kRetryMilliseconds = 2; // while the host's editor thread has its turn

class X11Window final : public PlatformWindow {
public:
    X11Window(Display* d, ::Window parent, int w, int h, WindowEvents& e) : display(d), width(w), height(h), events(e) {
        const int screen = DefaultScreen(display);
        Visual* visual = DefaultVisual(display, screen);
        int depth = DefaultDepth(display, screen);
        XSetWindowAttributes attributes{};
        unsigned long attributeMask = CWBackPixel | CWEventMask;
        // The child takes its parent's visual: a host's toolkit may have given
        // its window another one (GTK's plug for embedded UIs can be 32 bits
        // deep), and a child of a different visual needs a colour map and a
        // border pixel of its own, or creating it fails.
        XWindowAttributes parentAttributes{};
        if (XGetWindowAttributes(display, parent, &parentAttributes) && parentAttributes.visual &&
            parentAttributes.visual != visual) {
            visual = parentAttributes.visual;
            depth = parentAttributes.depth;
            colormap = XCreateColormap(display, parent, visual, AllocNone);
            attributes.colormap = colormap;
            attributes.border_pixel = 0;
            attributeMask |= CWColormap | CWBorderPixel;
        }
        attributes.background_pixel = depth == DefaultDepth(display, screen) ? BlackPixel(display, screen) : 0;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                KeyPressMask | KeyReleaseMask | StructureNotifyMask;
        window = XCreateWindow(display, parent, 0, 0, unsigned(w), unsigned(h), 0, depth, InputOutput, visual,
                               attributeMask, &attributes);
        gc = XCreateGC(display, window, 0, nullptr);
        staging.assign(size_t(w) * size_t(h), 0);
        ximage = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, reinterpret_cast<char*>(staging.data()),
                              unsigned(w), unsigned(h), 32, w * 4);
        if (ximage) {
            redShift = lowestBit(ximage->red_mask);
            greenShift = lowestBit(ximage->green_mask);
            blueShift = lowestBit(ximage->blue_mask);
            // The bits outside the colours are alpha on a 32-bit visual: opaque.
            if (depth == 32)
                opaqueBits = ~uint32_t(ximage->red_mask | ximage->green_mask | ximage->blue_mask);
        }
        XMapWindow(display, window);
        XSync(display, False); // the host must see the child when the open call returns
    }

    // After a successful creation: from here on the event thread shares the
    // connection (under the lock the creating call holds now).
    bool startEventThread() {
        wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wakeFd < 0) return false;
        eventThread = std::thread([this] { runEvents(); });
        return true;
    }

    ~X11Window() override {
        if (eventThread.joinable()) {
            stopping.store(true, std::memory_order_release);
            const uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = write(wakeFd, &one, sizeof one);
            eventThread.join();
        }
        if (wakeFd >= 0) ::close(wakeFd);
        if (ximage) {
            ximage->data = nullptr; // the staging buffer is ours
            XDestroyImage(ximage);
        }
        XFreeGC(display, gc);
        XDestroyWindow(display, window);
        if (colormap) XFreeColormap(display, colormap);
        XSync(display, False);
        XCloseDisplay(display);
    }

    bool usable() const { return ximage != nullptr && ximage->bits_per_pixel == 32; }

    void present(const PixelImage& image, const CRect& area) override {
        if (!usable() || !mapped) return;
        CRect r = area;
        r.bound({0, 0, std::min(width, image.width()), std::min(height, image.height())});
        if (r.isEmpty()) return;
        for (int y = r.top; y < r.bottom; ++y) {
            const uint8_t* p = image.pixel(r.left, y);
            uint32_t* out = staging.data() + size_t(y) * size_t(width) + size_t(r.left);
            for (int x = r.left; x < r.right; ++x, p += 4)
                *out++ = (uint32_t(p[0]) << redShift) | (uint32_t(p[1]) << greenShift) | (uint32_t(p[2]) << blueShift) |
                         opaqueBits;
        }
        XPutImage(display, window, gc, ximage, r.left, r.top, r.left, r.top, unsigned(r.width()), unsigned(r.height()));
        XFlush(display);
    }

    void processEvents() override {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            handle(event);
        }
    }

    void setMouseCapture(bool) override {} // X11 grabs the pointer for us while a button is held
    bool isVisible() const override { return mapped; }
    void* nativeHandle() const override { return reinterpret_cast<void*>(uintptr_t(window)); }

private:
    void runEvents() {
        using clock = std::chrono::steady_clock;
        pollfd fds[2] = {{wakeFd, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
        auto nextTick = clock::now() + kTimerPeriod;
        bool hostsTurn = false;
        while (!stopping.load(std::memory_order_acquire)) {
            // Rounded up: a timeout truncated to 0 would spin through the
            // last millisecond before each tick.
            auto timeout = std::chrono::ceil<std::chrono::milliseconds>(nextTick - clock::now()).count();
            timeout = std::clamp<decltype(timeout)>(timeout, 0, kTimerPeriod.count());
            if (hostsTurn) timeout = std::min<decltype(timeout)>(timeout, kRetryMilliseconds);
            // While the host has its turn only the wake-up is watched: a
            // readable connection would make this loop spin.
            poll(fds, hostsTurn ? 1 : 2, int(timeout));
            if (stopping.load(std::memory_order_acquire)) break;
            hostsTurn = !events.windowEnter();
            if (hostsTurn) continue;
            processEvents();
            if (clock::now() >= nextTick) {
                events.windowTimer();
                nextTick = clock::now() + kTimerPeriod;
            }
            events.windowLeave();
        }
    }

    void handle(XEvent& event) {
        switch (event.type) {
        case Expose: {
            const XExposeEvent& x = event.xexpose;
            events.windowExposed({x.x, x.y, x.x + x.width, x.y + x.height});
            break;
        }
        case ButtonPress: {
            const XButtonEvent& b = event.xbutton;
            const CPoint where{b.x, b.y};
            if (b.button == Button4 || b.button == Button5) {
                events.windowWheel(where, b.button == Button4 ? 1.0f : -1.0f, modifiersOf(b.state));
            } else if (long bit = buttonBit(b.button)) {
                events.windowMouseDown(where, modifiersOf(b.state) | bit);
            }
            break;
        }
        case ButtonRelease: {
            const XButtonEvent& b = event.xbutton;
            if (long bit = buttonBit(b.button)) events.windowMouseUp({b.x, b.y}, modifiersOf(b.state) | bit);
            break;
        }
        case MotionNotify: {
            // Only the latest of consecutive moves matters; a move after a
            // press or release keeps its place in the order.
            while (XEventsQueued(display, QueuedAlready) > 0) {
                XEvent next;
                XPeekEvent(display, &next);
                if (next.type != MotionNotify || next.xmotion.window != window) break;
                XNextEvent(display, &event);
            }
            const XMotionEvent& m = event.xmotion;
            events.windowMouseMoved({m.x, m.y}, modifiersOf(m.state));
            break;
        }
        case KeyPress: events.windowKeyDown(keyOf(event.xkey)); break;
        case KeyRelease: events.windowKeyUp(keyOf(event.xkey)); break;
        case MapNotify:
            mapped = true;
            events.windowVisibility(true);
            break;
        case UnmapNotify:
            mapped = false;
            events.windowVisibility(false);
            break;
        default: break;
        }
    }

    Display* display;
    ::Window window = 0;
    GC gc = nullptr;
    XImage* ximage = nullptr;
    std::vector<uint32_t> staging;
    int width, height;
    int redShift = 16, greenShift = 8, blueShift = 0;
    uint32_t opaqueBits = 0;
    Colormap colormap = 0; // only for a parent of another visual than the screen's
    bool mapped = true;
    WindowEvents& events;
    int wakeFd = -1;
    std::atomic<bool> stopping{false};
    std::thread eventThread;
};

} // namespace

namespace {

// Xlib's default error handler ends the process; a stale or wrong parent id
// from a host must not. While our window is made, errors are only recorded.
// The handler is process-wide, so it is in place only for these few calls.
std::atomic<bool> creationFailed{false};
int recordError(Display*, XErrorEvent*) {
    creationFailed.store(true);
    return 0;
}

} // namespace

std::unique_ptr<PlatformWindow> createPlatformWindow(void* parent, int width, int height, WindowEvents& events) {
    if (parent == nullptr || width <= 0 || height <= 0) return createHeadlessWindow();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return createHeadlessWindow();
    creationFailed.store(false);
    XErrorHandler previous = XSetErrorHandler(&recordError);
    auto window = std::make_unique<X11Window>(display, ::Window(reinterpret_cast<uintptr_t>(parent)), width, height,
                                              events); // ends with XSync: every error has arrived
    const bool failed = creationFailed.load() || !window->usable();
    if (failed) window.reset(); // destroys what was made, still under our handler
    XSetErrorHandler(previous);
    if (failed || !window->startEventThread()) return createHeadlessWindow();
    return window;
}
