/*
 * Scans the kernel's status text line by line for two labelled figures; a label that is not found
 * leaves its field at the default of zero.
 */
#include "tools/soak/ProcessMemory.h"

#include <cstdio>
#include <cstring>

ProcessMemory readProcessMemory() {
    ProcessMemory memory;
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return memory;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        long value = 0;
        if (std::sscanf(line, "VmHWM: %ld", &value) == 1)
            memory.peakKiB = value;
        else if (std::sscanf(line, "VmRSS: %ld", &value) == 1)
            memory.residentKiB = value;
    }
    std::fclose(status);
    return memory;
}
