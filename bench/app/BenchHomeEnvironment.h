// The environment a program started by a start-up benchmark runs in: `home` for its home, its
// data and settings folders and the toolkit's runtime folder (which it would otherwise make in
// the temporary one), so that it never touches the user's own. For the child, before exec.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

inline void set_bench_home_environment(const std::string& home) {
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    const std::string runtime = home + "/runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

// In the child of a fork: the program with the arguments, offscreen, in that environment, its
// output into the pipe `out` (whose ends the child then closes) and its errors to nothing.
[[noreturn]] inline void exec_offscreen_in_home(const char* program,
                                                const std::vector<const char*>& args,
                                                const std::string& home, const int out[2]) {
    dup2(out[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    close(out[0]);
    close(out[1]);
    set_bench_home_environment(home);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    execv(program, argv.data());
    _exit(127);
}
