/*
 * Keeps the tables in a list linked through the tables themselves, and a lookup stops at the first
 * matching number. Tables must therefore outlive the lookups, and registering one twice would make
 * the list circular.
 */
#include "kit/ResourceStore.h"

namespace resources {
namespace {
// Constant-initialised, so generated tables may register before main().
EmbeddedResourceTable* firstTable = nullptr;
} // namespace

void registerTable(EmbeddedResourceTable* table) {
    table->next = firstTable;
    firstTable = table;
}

bool findEmbedded(int number, ResourceBytes& out) {
    for (const EmbeddedResourceTable* t = firstTable; t != nullptr; t = t->next)
        for (size_t i = 0; i < t->count; ++i)
            if (t->entries[i].number == number) {
                out = {t->entries[i].data, t->entries[i].size};
                return true;
            }
    return false;
}

} // namespace resources
