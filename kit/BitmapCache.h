#pragma once
// Decoded PNG resources shared by everything in the process that draws them.
// The first acquire of a resource number decodes it; later acquires get the
// same bitmap and only count a user. The release that drops the last user
// forgets the cache's own reference, so the pixels go when the last view that
// still remembers the bitmap forgets it, and a later acquire decodes afresh.
//
// Users treat the bitmap as read-only: several editors (and their windows)
// draw the same pixels.
//
// Threads: acquire and release may run on any thread, at the same time; a
// resource being decoded makes other acquires wait for it (decoding happens
// at editor construction and window opening, never on an audio thread).
// Allocates.
#include "kit/CBitmap.h"

namespace bitmapcache {

// The shared bitmap of the module's PNG resource `resourceID`: never null (a
// resource that cannot be found or decoded gives an empty bitmap, shared
// like any other). Pair each acquire with one release.
CBitmap* acquire(long resourceID);

// Drops one user of a bitmap returned by acquire. Null is ignored.
void release(CBitmap* bitmap);

// Resources held at the moment, and decodes since the process started.
int heldCount();
long decodeCount();

} // namespace bitmapcache

// One user of a shared bitmap, released on destruction. Move-only.
class SharedBitmap {
public:
    SharedBitmap() = default;
    explicit SharedBitmap(long resourceID) : bitmap(bitmapcache::acquire(resourceID)) {}
    ~SharedBitmap() { bitmapcache::release(bitmap); }
    SharedBitmap(SharedBitmap&& other) noexcept : bitmap(other.bitmap) { other.bitmap = nullptr; }
    SharedBitmap& operator=(SharedBitmap&& other) noexcept {
        if (this != &other) {
            bitmapcache::release(bitmap);
            bitmap = other.bitmap;
            other.bitmap = nullptr;
        }
        return *this;
    }
    SharedBitmap(const SharedBitmap&) = delete;
    SharedBitmap& operator=(const SharedBitmap&) = delete;

    CBitmap* get() const { return bitmap; }
    operator CBitmap*() const { return bitmap; }
    void reset() {
        bitmapcache::release(bitmap);
        bitmap = nullptr;
    }

private:
    CBitmap* bitmap = nullptr;
};
