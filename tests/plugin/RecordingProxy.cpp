// A test-only plug-in that stands between a real host and the built module:
// it loads SONDREL_PLUGIN_FILE, forwards every call in both directions and
// appends one line per dispatcher opcode to the file named by the environment
// variable SONDREL_PROXY_LOG. The product itself logs nothing.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "vst/host/PluginLibrary.h"

namespace {

// The host receives a pointer to record, and record.object leads back to the Proxy that holds it.
// The Proxy therefore lives on the heap at a fixed address until effClose deletes it.
struct Proxy {
    AEffect record{};
    VstHostCallback host = nullptr;
    std::unique_ptr<PluginInstance> inner;
};

// Returns a reference so that the entry point can fill it in. After a failed open it stays null
// and the next call of the entry tries again; once open, the module is shared by all proxies.
std::unique_ptr<PluginLibrary>& library() {
    static std::unique_ptr<PluginLibrary> loaded;
    return loaded;
}

// The file is opened and closed for each piece, so what was logged has left the buffer even if the
// host dies soon after. A format may use fewer than three values, since printf ignores the surplus
// arguments.
void logLine(const char* format, long a, long b, long c) {
    const char* path = std::getenv("SONDREL_PROXY_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, format, a, b, c);
        std::fclose(f);
    }
}

void logText(const char* format, const char* text) {
    const char* path = std::getenv("SONDREL_PROXY_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, format, text);
        std::fclose(f);
    }
}

Proxy* proxyOf(AEffect* e) { return e ? static_cast<Proxy*>(e->object) : nullptr; }

// The fields a plug-in may change after its entry returned.
void copyShape(Proxy& p) {
    // The host sees only the proxy's record, so values the module changes in its own record reach
    // the host through this copy.
    const AEffect* in = p.inner->effect();
    p.record.numInputs = in->numInputs;
    p.record.numOutputs = in->numOutputs;
    p.record.initialDelay = in->initialDelay;
    p.record.flags = in->flags;
}

intptr_t dispatchProxy(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
    Proxy* p = proxyOf(e);
    if (!p || !p->inner)
        return 0;
    intptr_t result = 0;
    // Handled apart because the proxy is gone afterwards: the line is written first, the inner
    // effect is closed before its owner is deleted, and nothing may touch p after that.
    if (opcode == effClose) {
        logLine("effect %ld %ld %ld -> 0\n", opcode, index, 0);
        p->inner->close();
        delete p;
        return 0;
    }
    result = p->inner->dispatch(opcode, index, value, ptr, opt);
    // The line is built from pieces once the result is known, such as "effect 12 0 1" and then "
    // -> 1". Calls the module makes to the host during the dispatch therefore appear above it.
    logLine("effect %ld %ld %ld", opcode, index, static_cast<long>(value));
    if (opcode == effCanDo && ptr)
        logText(" \"%s\"", static_cast<const char*>(ptr));
    logLine(" -> %ld\n", static_cast<long>(result), 0, 0);
    copyShape(*p);
    return result;
}

void processProxy(AEffect* e, float** in, float** out, int32_t n) {
    // Audio and parameter calls are forwarded without a log line; only dispatcher opcodes and
    // calls to the host are written.
    if (Proxy* p = proxyOf(e))
        p->inner->process(in, out, n);
}
void processReplacingProxy(AEffect* e, float** in, float** out, int32_t n) {
    if (Proxy* p = proxyOf(e))
        p->inner->processReplacing(in, out, n);
}
void setParameterProxy(AEffect* e, int32_t index, float v) {
    if (Proxy* p = proxyOf(e))
        p->inner->setParameter(index, v);
}
float getParameterProxy(AEffect* e, int32_t index) {
    Proxy* p = proxyOf(e);
    return p ? p->inner->getParameter(index) : 0.0f;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(VstHostCallback host) {
    std::string error;
    if (!library())
        library() = PluginLibrary::open(SONDREL_PLUGIN_FILE, error);
    if (!library())
        return nullptr;
    auto* p = new Proxy();
    // Must be set before instantiate, because the module may already call the host while its entry
    // runs.
    p->host = host;
    p->inner = library()->instantiate(
        [p](AEffect*, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) -> intptr_t {
            logLine("host %ld %ld %ld\n", opcode, index, static_cast<long>(value));
            // Calls made before the entry returned carry no record the host knows.
            AEffect* known = p->record.magic == kEffectMagic ? &p->record : nullptr;
            return p->host(known, opcode, index, value, ptr, opt);
        },
        error);
    if (!p->inner) {
        delete p;
        return nullptr;
    }
    // Copies everything the module filled in, then replaces the object and the five function
    // pointers. Left as they were, those would receive the proxy's record where the module expects
    // its own. From here on the magic number is set, so callbacks pass this record to the host.
    p->record = *p->inner->effect();
    p->record.resvd1 = 0;
    p->record.object = p;
    p->record.dispatcher = &dispatchProxy;
    p->record.process = &processProxy;
    p->record.processReplacing = &processReplacingProxy;
    p->record.setParameter = &setParameterProxy;
    p->record.getParameter = &getParameterProxy;
    return &p->record;
}
