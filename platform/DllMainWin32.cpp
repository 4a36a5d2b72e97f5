// The DLL's entry: remembers the module's instance handle for the resource
// loader, whatever the reason code, and always answers TRUE.
#include <windows.h>

#include "platform/ModuleInstance.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reason;
    (void)reserved;
    setModuleInstance(instance);
    return TRUE;
}
