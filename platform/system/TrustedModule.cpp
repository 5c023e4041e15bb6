/*
 * Judges the path by lstat, so a symbolic link is refused whatever it names.
 */
#include "platform/system/TrustedModule.h"

#include <sys/stat.h>
#include <unistd.h>

bool IsTrustedModuleFile(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & (S_IWGRP | S_IWOTH)) &&
           st.st_uid == ::geteuid();
}
