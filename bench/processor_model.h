#pragma once

// The processor a benchmark ran on, printed beside its figures: speed ratios depend on it.
#include <cstdio>
#include <fstream>
#include <string>

namespace bench {

// The "model name" of the first processor in /proc/cpuinfo; "unknown processor" without one.
inline std::string processor_model()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) != 0)
            continue;
        const auto colon = line.find(':');
        if (colon != std::string::npos && colon + 2 <= line.size())
            return line.substr(colon + 2);
    }
    return "unknown processor";
}

inline void print_processor_model(const char* benchmark)
{
    std::printf("%s on %s\n", benchmark, processor_model().c_str());
}

}
