// A fresh folder under the temporary folder for one test, removed with everything in it.
//
// The folders the tests make there (these and each test process's home) are held for as long as
// they are in use by a lock on the folder itself, which goes with the process however it ends: a
// folder that no process holds, and that was not just made, was left by a test process killed or
// ended early, and the next test process removes it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// Removes a folder and everything in it, links not followed.
inline void RemoveFolderTree(const char* path) {
    nftw(
        path, [](const char* p, const struct stat*, int, struct FTW*) { return std::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// The names of the held folders under the temporary folder. Folders of the earlier names hold no
// lock, so that one still in use by a program built before cannot be told from one left.
inline constexpr const char* kHeldTestFolderPrefixes[] = {"lumivar-test-held-", "lumivar-home-held-"};
// A folder no older than this may be one whose maker has not taken its hold yet.
inline constexpr time_t kHeldFolderGraceSeconds = 60;

// Opens the folder and holds it, shared; the descriptor to keep open while it is in use, or -1.
inline int HoldTestFolder(const char* path) {
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && flock(fd, LOCK_SH) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Removes the held folders under base that no process holds any more and that are this user's and
// older than the grace at now. Plain storage only: it runs before the C++ objects are made.
inline void RemoveLeftTestFolders(const char* base, time_t now) {
    DIR* dir = opendir(base);
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
        bool held_name = false;
        for (const char* prefix : kHeldTestFolderPrefixes)
            held_name = held_name || std::strncmp(entry->d_name, prefix, std::strlen(prefix)) == 0;
        if (!held_name) continue;
        char path[4096];
        const int n = std::snprintf(path, sizeof path, "%s/%s", base, entry->d_name);
        if (n <= 0 || size_t(n) >= sizeof path) continue;
        const int fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // Held while removed, so that no other process's sweep takes it meanwhile.
        if (fstat(fd, &st) == 0 && st.st_uid == getuid() && now - st.st_mtime > kHeldFolderGraceSeconds &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            RemoveFolderTree(path);
        close(fd);
    }
    closedir(dir);
}

// The names in a folder ("." and ".." left out), in no order; none when it cannot be read.
inline std::vector<std::string> NamesInFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

class TestTempFolder {
public:
    TestTempFolder() : TestTempFolder(TemporaryBase()) {}
    // One under base instead of the temporary folder (a test that needs a short path).
    explicit TestTempFolder(const std::string& base) {
        std::string pattern = base + "/" + kHeldTestFolderPrefixes[0] + "XXXXXX";
        char* made = mkdtemp(pattern.data());
        path_ = made ? made : "";
        if (!path_.empty()) hold_ = HoldTestFolder(path_.c_str());
    }
    ~TestTempFolder() {
        if (!path_.empty()) RemoveFolderTree(path_.c_str());
        if (hold_ >= 0) close(hold_);
    }
    TestTempFolder(const TestTempFolder&) = delete;
    TestTempFolder& operator=(const TestTempFolder&) = delete;

    // The temporary folder: TMPDIR, else /tmp.
    static std::string TemporaryBase() {
        const char* base = std::getenv("TMPDIR");
        return base && *base ? base : "/tmp";
    }

    // The folder's path, without a trailing separator.
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    int hold_ = -1;
};
