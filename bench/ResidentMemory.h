#pragma once

// The process's resident memory, for the memory figure of the rendering benchmarks.

#include <fstream>

#include <unistd.h>

inline double ResidentMegabytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
