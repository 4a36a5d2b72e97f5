#pragma once
// The loaded module's instance handle (an HINSTANCE on Windows), through which
// the user-interface kit finds the module's resources. DllMain stores it on
// every call; elsewhere it stays null. Any thread; no allocation.

void* moduleInstance();
void setModuleInstance(void* instance);
