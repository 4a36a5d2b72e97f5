#pragma once
// The process's memory as the kernel reports it in /proc/self/status.

struct ProcessMemory {
    long peakKiB = 0;     // VmHWM: the largest resident set so far
    long residentKiB = 0; // VmRSS: the resident set now
};

ProcessMemory readProcessMemory(); // zeros where the file cannot be read
