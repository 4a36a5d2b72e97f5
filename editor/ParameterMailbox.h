#pragma once
// Parameter values on their way from whichever thread sets them (a host's
// audio thread during automation, its user-interface thread, MIDI pitch bend)
// to the editor's window, which shows them at its next idle.
//
// post() stores the value and then marks the index in one atomic word; take()
// empties that word with a single exchange and reads the values after it, so
// a value posted while the window drains is either drained now or stays
// marked for the next take, never lost. The latest value of an index wins.
//
// Threads: post and clear from any thread, never blocking; take from one
// thread at a time (the user-interface thread). No allocation.
#include <atomic>
#include <cstdint>

#include "engine/EffectProgram.h"

class ParameterMailbox {
public:
    static constexpr int kSlots = kParameterCount;

    // Any thread. Indices outside 0..kSlots-1 are ignored.
    void post(int32_t index, float value) {
        if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kSlots)) return;
        values[index].store(value, std::memory_order_relaxed);
        pending.fetch_or(uint32_t(1) << index, std::memory_order_release);
    }

    // Forgets every posted change (values already shown by other means).
    void clear() { pending.store(0, std::memory_order_release); }

    // Calls apply(index, value) for each index posted since the last take or
    // clear, in rising index order.
    template <class Apply> void take(Apply&& apply) {
        uint32_t bits = pending.exchange(0, std::memory_order_acquire);
        for (int32_t i = 0; bits != 0; ++i, bits >>= 1)
            if (bits & 1u) apply(i, values[i].load(std::memory_order_relaxed));
    }

    bool hasPending() const { return pending.load(std::memory_order_relaxed) != 0; }

private:
    static_assert(kSlots <= 32, "one bit per parameter in one word");
    static_assert(std::atomic<uint32_t>::is_always_lock_free && std::atomic<float>::is_always_lock_free,
                  "posting must never take a lock, on the 32-bit build too");
    std::atomic<float> values[kSlots] = {};
    std::atomic<uint32_t> pending{0};
};
