/*
 * Loads a plug-in module, finds its entry function and wraps the record that function returns in a
 * PluginInstance. The order is open, instantiate, calls through the instance, then close. Calls
 * from the plug-in arrive at the static hostEntry, which finds the handler through resvd1 or,
 * while the entry function is still running, through a thread-local pointer. A PluginLibrary must
 * outlive its instances: their function pointers lead into the module that its destructor unloads.
 */
#include "vst/host/PluginLibrary.h"

#include <cstdio>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

// The entry point calls back before the host knows the record: that call goes
// to the instance being created on this thread.
thread_local HostCallbackHandler* handlerBeingCreated = nullptr;

#ifdef _WIN32
std::wstring widen(const std::string& text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    // With a length of -1 the count includes the terminating zero, so "a.dll" gives 6. A failed
    // conversion leaves a single zero, which c_str() shows as an empty path.
    std::wstring wide(n > 0 ? n : 1, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), n);
    return wide;
}

std::string lastErrorText() {
    // Read first, since later system calls may overwrite the thread's error code.
    DWORD code = GetLastError();
    char buffer[512] = {};
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                             sizeof buffer, nullptr);
    // System messages usually end in a line break, which would split the error text.
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r' || buffer[n - 1] == ' '))
        buffer[--n] = '\0';
    return "error " + std::to_string(code) + (n > 0 ? ": " + std::string(buffer) : std::string());
}

void* loadModule(const std::string& path, std::string& reason) {
    HMODULE m = LoadLibraryW(widen(path).c_str());
    if (!m)
        reason = lastErrorText();
    return reinterpret_cast<void*>(m);
}
void* findSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void unloadModule(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
#else
void* loadModule(const std::string& path, std::string& reason) {
    // RTLD_NOW makes an unresolved symbol fail here, with a reason, and not later during a call.
    // RTLD_LOCAL keeps the module's symbols apart, as plug-ins export the same entry names.
    void* m = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m) {
        // dlerror clears the message as it returns it, so it is called once and the result kept.
        const char* text = dlerror();
        reason = text ? text : "unknown error";
    }
    return m;
}
void* findSymbol(void* module, const char* name) { return dlsym(module, name); }
void unloadModule(void* module) { dlclose(module); }
#endif

} // namespace

intptr_t defaultHostAnswer(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

// ---- PluginInstance ----

PluginInstance::PluginInstance(AEffect* r, HostCallbackHandler h) : record(r), handler(std::move(h)) {}

PluginInstance::~PluginInstance() { close(); }

intptr_t VSTCALLBACK PluginInstance::hostEntry(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                               void* ptr, float opt) {
    try {
        HostCallbackHandler* h = nullptr;
        // resvd1 is zero until instantiate has linked the record, and some calls may come with no
        // effect at all; both cases use the handler of the creation in progress on this thread.
        if (effect && effect->resvd1)
            h = &reinterpret_cast<PluginInstance*>(effect->resvd1)->handler;
        else
            h = handlerBeingCreated;
        if (!h || !*h)
            return defaultHostAnswer(effect, opcode, index, value, ptr, opt);
        return (*h)(effect, opcode, index, value, ptr, opt);
    } catch (...) {
        return 0; // never unwind into the plug-in
    }
}

intptr_t PluginInstance::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    // After close() the record is null, so late calls do nothing and answer 0.
    if (!record)
        return 0;
    return record->dispatcher(record, opcode, index, value, ptr, opt);
}

void PluginInstance::setParameter(int32_t index, float value) {
    if (record)
        record->setParameter(record, index, value);
}

float PluginInstance::getParameter(int32_t index) { return record ? record->getParameter(record, index) : 0.0f; }

void PluginInstance::processReplacing(float** inputs, float** outputs, int32_t frames) {
    if (record)
        record->processReplacing(record, inputs, outputs, frames);
}

void PluginInstance::process(float** inputs, float** outputs, int32_t frames) {
    if (record && record->process)
        record->process(record, inputs, outputs, frames);
}

void PluginInstance::close() {
    if (!record)
        return;
    AEffect* r = record;
    // Cleared before effClose is sent, so a second close(), or a call that comes back through this
    // instance meanwhile, finds no record. The destructor relies on this too.
    record = nullptr;
    r->dispatcher(r, effClose, 0, 0, nullptr, 0.0f);
}

// ---- PluginLibrary ----

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& path, std::string& error) {
    std::string reason;
    void* m = loadModule(path, reason);
    if (!m) {
        error = "cannot load library '" + path + "': " + reason;
        return nullptr;
    }
    std::unique_ptr<PluginLibrary> library(new PluginLibrary());
    // From here the library object owns the module, so the early return below unloads it through
    // the destructor.
    library->module = m;
    // VSTPluginMain is tried first; main is used just when the first name is missing.
    for (const char* name : {"VSTPluginMain", "main"}) {
        if (void* symbol = findSymbol(m, name)) {
            library->entry = reinterpret_cast<VstEntryFunction>(symbol);
            library->entrySymbol = name;
            break;
        }
    }
    if (!library->entry) {
        error = "no entry point VSTPluginMain or main in '" + path + "'";
        return nullptr;
    }
    return library;
}

PluginLibrary::~PluginLibrary() {
    if (module)
        unloadModule(module);
}

std::unique_ptr<PluginInstance> PluginLibrary::instantiate(HostCallbackHandler handler, std::string& error) {
    // Calls made inside the entry point carry no usable record yet.
    HostCallbackHandler* previous = handlerBeingCreated;
    // Points to the local parameter, so it is valid only during the entry call. The old value is
    // put back even after an exception, which lets one creation run inside another on the same
    // thread.
    handlerBeingCreated = &handler;
    AEffect* record = nullptr;
    try {
        record = entry(&PluginInstance::hostEntry);
    } catch (...) {
        record = nullptr;
    }
    handlerBeingCreated = previous;
    if (!record) {
        error = "the entry point returned no effect";
        return nullptr;
    }
    if (record->magic != kEffectMagic) {
        char text[64];
        std::snprintf(text, sizeof text, "bad magic 0x%08X", static_cast<unsigned>(record->magic));
        error = text;
        return nullptr;
    }
    std::unique_ptr<PluginInstance> instance(new PluginInstance(record, std::move(handler)));
    // The instance lives on the heap, so this address stays valid when the unique_ptr is moved to
    // the caller. From now on hostEntry finds the handler here.
    record->resvd1 = reinterpret_cast<intptr_t>(instance.get()); // host-owned field
    return instance;
}
