// A fresh folder under the temporary folder for one test, removed with everything in it.
#pragma once

#include <ftw.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

// Removes a folder and everything in it, links not followed.
inline void RemoveFolderTree(const char* path) {
    nftw(
        path, [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

class TestTempFolder {
public:
    TestTempFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lumivar-test-XXXXXX";
        char* made = mkdtemp(pattern.data());
        path_ = made ? made : "";
    }
    ~TestTempFolder() {
        if (!path_.empty()) RemoveFolderTree(path_.c_str());
    }
    TestTempFolder(const TestTempFolder&) = delete;
    TestTempFolder& operator=(const TestTempFolder&) = delete;

    // The folder's path, without a trailing separator.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};
