/*
 * Holds one handle in an atomic, null until set; the release store pairs with the acquire load.
 */
#include "platform/ModuleInstance.h"

#include <atomic>

namespace {
std::atomic<void*> storedInstance{nullptr};
}

void* moduleInstance() { return storedInstance.load(std::memory_order_acquire); }

void setModuleInstance(void* instance) { storedInstance.store(instance, std::memory_order_release); }
