#pragma once
// The user-interface thread check. A frame records the thread that created it
// (the thread of the host's editor-open call); drawing, presenting and window
// calls made from any other thread are refused and reported to the violation
// handler. The default handler aborts in debug builds and only counts in
// release builds, where the refused call simply does not happen.
#include <atomic>
#include <thread>

class UiThreadOwner {
public:
    UiThreadOwner() : owner(std::this_thread::get_id()) {}
    void claim() { owner = std::this_thread::get_id(); }
    bool isCurrent() const { return std::this_thread::get_id() == owner; }

private:
    std::thread::id owner;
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
