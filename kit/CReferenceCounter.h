#pragma once
// Shared ownership by explicit counting: a new object holds one reference for
// its creator; remember() adds one, forget() drops one and deletes the object
// at zero. The count is atomic, so holders on different threads may drop
// their references, but an object must not be used after its last forget().
#include <atomic>

class CReferenceCounter {
public:
    CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&) = delete;
    CReferenceCounter& operator=(const CReferenceCounter&) = delete;
    virtual ~CReferenceCounter() = default;

    void remember() { count.fetch_add(1, std::memory_order_relaxed); }
    void forget() {
        if (count.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
    int getNbReference() const { return count.load(std::memory_order_relaxed); }

private:
    std::atomic<int> count{1};
};
