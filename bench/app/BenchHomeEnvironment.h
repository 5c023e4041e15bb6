// The environment a program started by a start-up benchmark runs in: `home` for its home, its
// data and settings folders and the toolkit's runtime folder (which it would otherwise make in
// the temporary one), so that it never touches the user's own. For the child, before exec.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

inline void set_bench_home_environment(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    const std::string runtime = home + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}
