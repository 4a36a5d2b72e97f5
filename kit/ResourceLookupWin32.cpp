// Resource lookup for Windows: "PNG" resources of the module, by number.
#include "kit/ResourceStore.h"

#include <windows.h>

#include <atomic>

namespace resources {
namespace {
// While this is null, thisModule() finds the module by address; storing null again returns to
// that.
std::atomic<HMODULE> explicitModule{nullptr};

HMODULE thisModule() {
    if (HMODULE m = explicitModule.load(std::memory_order_acquire)) return m;
    // The module (DLL or program) that contains this function.
    HMODULE m = nullptr;
    // The reference count is left unchanged, so the handle needs no FreeLibrary and does not keep
    // the module loaded.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&thisModule), &m);
    return m;
}
} // namespace

void setModuleHandle(void* instance) {
    explicitModule.store(static_cast<HMODULE>(instance), std::memory_order_release);
}

bool findPng(int number, ResourceBytes& out) {
    // A resource number is 16 bits wide; a larger one would be cut down and could match a
    // different resource.
    if (number <= 0 || number > 0xFFFF) return false;
    HMODULE module = thisModule();
    HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(number), "PNG");
    if (info == nullptr) return findEmbedded(number, out);
    HGLOBAL handle = LoadResource(module, info);
    const DWORD size = SizeofResource(module, info);
    const void* data = handle ? LockResource(handle) : nullptr;
    if (data == nullptr || size == 0) return false;
    // Points into the loaded module, so there is nothing to free and the bytes last only as long
    // as the module stays loaded.
    out = {static_cast<const uint8_t*>(data), size};
    return true;
}

} // namespace resources
