#pragma once
// PNG artwork carried inside the module, found by resource number.
//
// Windows builds carry the files as Win32 resources of the custom type "PNG"
// (compiled by windres from the resource script) and find them through the
// module's instance handle. Other builds carry the same files as byte tables
// generated at build time from the same script; each generated table
// registers itself here when the module loads.
//
// Thread: lookups may run on any thread; registration runs during static
// initialisation only. Nothing here allocates.
#include <cstddef>
#include <cstdint>

namespace resources {

struct ResourceBytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
};

struct EmbeddedResource {
    int number;
    const uint8_t* data;
    size_t size;
};

struct EmbeddedResourceTable {
    const EmbeddedResource* entries;
    size_t count;
    EmbeddedResourceTable* next; // filled in by registerTable
};

// Adds a generated table; later tables are searched first.
void registerTable(EmbeddedResourceTable* table);

// Searches the registered tables only.
bool findEmbedded(int number, ResourceBytes& out);

// The module whose Win32 resources are searched (an HINSTANCE). Without one,
// the module containing this code is used. Ignored outside Windows.
void setModuleHandle(void* instance);

// The PNG resource `number` of this module, or false when there is none.
bool findPng(int number, ResourceBytes& out);

} // namespace resources
