#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A field of /proc/self/status in kilobytes ("VmRSS:" now, "VmHWM:" the peak), or -1.
inline long statusKilobytes (const char* field)
{
    FILE* f = std::fopen ("/proc/self/status", "r");
    if (f == nullptr)
        return -1;

    char line[256];
    long value = -1;
    const auto length = std::strlen (field);
    while (std::fgets (line, sizeof line, f) != nullptr)
        if (std::strncmp (line, field, length) == 0)
            value = std::atol (line + length);

    std::fclose (f);
    return value;
}
