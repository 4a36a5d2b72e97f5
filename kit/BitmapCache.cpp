/*
 * Keeps one process-wide list of decoded bitmaps with a user count for each. acquire() finds an
 * entry by resource number and release() by pointer, both under the one mutex that also covers the
 * decode counter.
 */
#include "kit/BitmapCache.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace bitmapcache {
namespace {

struct Entry {
    long resourceID;
    CBitmap* bitmap; // the cache's own reference
    int users;
};

struct Cache {
    std::mutex mutex;
    std::vector<Entry> entries;
    long decodes = 0;
};

Cache& cache() {
    // Built on first use, and the language makes that safe when several threads arrive together.
    static Cache instance;
    return instance;
}

} // namespace

CBitmap* acquire(long resourceID) {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    for (Entry& e : c.entries)
        if (e.resourceID == resourceID) {
            ++e.users;
            return e.bitmap;
        }
    // Decoding under the lock is what makes it happen once per process.
    CBitmap* bitmap = new CBitmap(resourceID);
    ++c.decodes;
    c.entries.push_back({resourceID, bitmap, 1});
    return bitmap;
}

void release(CBitmap* bitmap) {
    if (!bitmap) return;
    CBitmap* last = nullptr;
    {
        Cache& c = cache();
        std::lock_guard lock(c.mutex);
        auto it = std::find_if(c.entries.begin(), c.entries.end(), [&](const Entry& e) { return e.bitmap == bitmap; });
        // An unlisted pointer is only compared, not dereferenced, and changes no count.
        if (it == c.entries.end()) return;
        if (--it->users == 0) {
            last = it->bitmap;
            c.entries.erase(it);
        }
    }
    // Runs after the lock is released, so freeing pixels does not hold up other threads. The entry
    // is already erased, so an acquire in between decodes a new bitmap.
    if (last) last->forget();
}

int heldCount() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    return int(c.entries.size());
}

long decodeCount() {
    Cache& c = cache();
    std::lock_guard lock(c.mutex);
    return c.decodes;
}

} // namespace bitmapcache
