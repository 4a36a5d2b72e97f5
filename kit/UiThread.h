#pragma once
// The user-interface thread check. A frame records the thread that created it
// (the thread of the host's editor-open call); drawing, presenting and window
// calls made from any other thread are refused and reported to the violation
// handler. The default handler aborts in debug builds and only counts in
// release builds, where the refused call simply does not happen.
//
// A window with an event thread of its own (X11) shares the frame with the
// host's editor thread: the two take turns under the editor's UiLock, and
// whichever holds it claims the frame, so "the user-interface thread" is the
// lock holder of the moment.
#include <atomic>
#include <mutex>
#include <thread>

class UiThreadOwner {
public:
    UiThreadOwner() : owner(std::this_thread::get_id()) {}
    // Makes the calling thread the owner (while it holds the frame's UiLock).
    void claim() { owner.store(std::this_thread::get_id(), std::memory_order_relaxed); }
    // Any thread: redraw requests ask this to choose a precise or a whole redraw.
    bool isCurrent() const { return std::this_thread::get_id() == owner.load(std::memory_order_relaxed); }

private:
    std::atomic<std::thread::id> owner;
};

// The turn-taking lock of one editor's user interface: the host's editor
// calls (open, close, idle, keys, knob mode) and a window's own event thread
// hold it while they touch the frame, its views or the editor's window state.
// Recursive, because a host may call the editor again from inside a call the
// editor makes to it (an automation notice). Never taken by parameter changes
// from the host, which only store atomics.
class UiLock {
public:
    void lock() { mutex.lock(); }
    bool tryLock() { return mutex.try_lock(); }
    void unlock() { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
};

namespace uithread {

using ViolationHandler = void (*)(const char* what);

// nullptr restores the default handler. Returns the previous one.
ViolationHandler setViolationHandler(ViolationHandler handler);

// Number of violations seen since the process started.
long violationCount();

// True on the owner's thread; otherwise reports `what` and returns false.
bool check(const UiThreadOwner& owner, const char* what);

} // namespace uithread
