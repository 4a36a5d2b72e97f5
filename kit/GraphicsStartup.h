#pragma once
// The kit's shared graphics start-up, reference-counted: an editor enters it
// before it loads bitmaps or draws text (possibly long before any window),
// and leaves it when it is destroyed; the last one out frees the font faces.
// User-interface thread.
#include "kit/FontEngine.h"

namespace kitgraphics {
inline void startup() { fonts::acquire(); }
inline void shutdown() { fonts::release(); }
} // namespace kitgraphics
