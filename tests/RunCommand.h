// A shell command line of a test run, its standard output (and whatever it redirects there)
// returned, "\n(failed)" added when it did not end well.
#pragma once

#include <cstdio>
#include <string>

inline std::string run_command(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        if (pclose(p) != 0) out += "\n(failed)";
    }
    return out;
}
