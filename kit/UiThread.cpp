/*
 * Compares the calling thread with the owner and reports a mismatch. check() counts the violation
 * before it calls the handler, so the handler already sees it in violationCount().
 */
#include "kit/UiThread.h"

#include <cassert>
#include <cstdio>

namespace uithread {
namespace {

void defaultHandler([[maybe_unused]] const char* what) {
#ifndef NDEBUG
    std::fprintf(stderr, "kit: %s called off the user-interface thread\n", what);
    // A string literal is never null, so its negation always fails and the text appears in the
    // assertion message.
    assert(!"kit call off the user-interface thread");
#endif
}

std::atomic<ViolationHandler> handler{&defaultHandler};
std::atomic<long> violations{0};

} // namespace

ViolationHandler setViolationHandler(ViolationHandler h) {
    // Null is replaced here, so check() can call the handler without testing it.
    return handler.exchange(h ? h : &defaultHandler);
}

long violationCount() { return violations.load(std::memory_order_relaxed); }

bool check(const UiThreadOwner& owner, const char* what) {
    if (owner.isCurrent()) return true;
    violations.fetch_add(1, std::memory_order_relaxed);
    handler.load()(what);
    return false;
}

} // namespace uithread
