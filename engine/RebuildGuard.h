#pragma once
// Keeps a rebuild of the shifter (program selection, sample-rate change, voice
// reset) apart from audio processing without ever making the audio thread wait.
//
// Audio thread:  if (guard.tryEnterProcessing()) { ...; guard.leaveProcessing(); }
//                else write silence.
// Other threads: guard.beginRebuild(); ...rebuild...; guard.endRebuild();
// beginRebuild waits (yielding) until a block already running has finished;
// rebuilders are serialised among themselves and may nest on one thread.

#include <atomic>
#include <mutex>
#include <thread>

class RebuildGuard {
public:
    bool tryEnterProcessing() {
        processing.store(true, std::memory_order_seq_cst);
        if (rebuilding.load(std::memory_order_seq_cst) != 0) {
            processing.store(false, std::memory_order_release);
            return false;
        }
        return true;
    }
    void leaveProcessing() { processing.store(false, std::memory_order_release); }

    void beginRebuild() {
        rebuilders.lock();
        rebuilding.fetch_add(1, std::memory_order_seq_cst);
        while (processing.load(std::memory_order_seq_cst))
            std::this_thread::yield();
    }
    void endRebuild() {
        rebuilding.fetch_sub(1, std::memory_order_seq_cst);
        rebuilders.unlock();
    }

private:
    std::atomic<bool> processing{false};
    std::atomic<int> rebuilding{0};
    std::recursive_mutex rebuilders; // never touched by the audio thread
};

// Scoped form for the rebuilding side.
class RebuildScope {
public:
    explicit RebuildScope(RebuildGuard& g) : guard(g) { guard.beginRebuild(); }
    ~RebuildScope() { guard.endRebuild(); }
    RebuildScope(const RebuildScope&) = delete;
    RebuildScope& operator=(const RebuildScope&) = delete;

private:
    RebuildGuard& guard;
};
