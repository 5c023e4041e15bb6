// A test that needs what a machine may lack (root to mount a small volume, user attributes, the
// private print server, the installed fonts or tools): skipped where it is missing, but under CI
// (CI=true) that is a fault of the set-up, and the test fails with the reason.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

inline bool UnderCI() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

#define SKIP_OR_FAIL_UNDER_CI(why)                                                           \
    do {                                                                                     \
        const std::string lumivar_why = (why);                                               \
        if (UnderCI()) GTEST_FAIL() << lumivar_why << " (under CI the set-up must give it)"; \
        GTEST_SKIP() << lumivar_why;                                                         \
    } while (0)
