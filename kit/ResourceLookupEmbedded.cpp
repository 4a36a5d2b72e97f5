// Resource lookup for builds without Win32 resources: the generated tables.
#include "kit/ResourceStore.h"

namespace resources {

void setModuleHandle(void*) {}

bool findPng(int number, ResourceBytes& out) { return findEmbedded(number, out); }

} // namespace resources
