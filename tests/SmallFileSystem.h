// A tmpfs of its own, made in a new folder below parent: a file system with only so much room,
// which can be made read-only. Mounting needs root; mounted() is false (and why() says so)
// where it cannot be made.
#pragma once

#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

class SmallFileSystem {
public:
    SmallFileSystem(const std::string& parent, const std::string& options) : options_(options) {
        path_ = parent + "/small-XXXXXX";
        if (!mkdtemp(path_.data())) {
            why_ = std::strerror(errno);
            return;
        }
        if (geteuid() != 0) {
            why_ = "mounting a file system needs root";
        } else if (mount("lumivar-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                         options.c_str()) != 0) {
            why_ = std::string("cannot mount a file system here: ") + std::strerror(errno);
        } else {
            mounted_ = true;
        }
    }
    ~SmallFileSystem() {
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
        rmdir(path_.c_str());
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    // Mounted again read-only: nothing on it can be made, changed or removed.
    bool MakeReadOnly() {
        return mounted_ && mount("lumivar-test", path_.c_str(), "tmpfs",
                                 MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, options_.c_str()) == 0;
    }
    // The room left taken by a file of its own, "filler", so that no write finds any.
    void FillUp() const {
        std::ofstream out(path_ + "/filler", std::ios::binary);
        const std::string block(1024, 'x');
        while (out.write(block.data(), std::streamsize(block.size())) && out.flush()) {
        }
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& path() const { return path_; }

private:
    std::string path_, why_, options_;
    bool mounted_ = false;
};
