// The file-opening, file-status, seek and rename calls the process makes, seen from a test: while
// a recorder lives, every open, stat, lstat, fstatat, fstat, access, pread and lseek is kept with
// the path it named (for a descriptor, the path it is open on), and every rename with the path
// renamed onto, so that a test can tell what opened or asked the file system again and which
// files were replaced.
#pragma once

#include <string>
#include <vector>

struct FileCall {
    std::string call;  // "open", "stat", "lstat", "fstatat", "fstat", "access", "pread",
                       // "lseek" or "rename"
    std::string path;
};

class FileCallRecorder {
public:
    FileCallRecorder();
    ~FileCallRecorder();
    FileCallRecorder(const FileCallRecorder&) = delete;
    FileCallRecorder& operator=(const FileCallRecorder&) = delete;

    // The calls since the recorder began (or was last cleared), in order.
    std::vector<FileCall> Calls() const;
    // How many of them were the call named, of any path or of the path given.
    size_t Count(const std::string& call, const std::string& path = {}) const;
    void Clear();
};

// While one lives, every file the resource files open looks long settled (the clock they
// compare its last change with runs an hour ahead), so that a test need not wait for the
// kept copy of one read and closed to serve its next opening.
class SettledResourceFiles {
public:
    SettledResourceFiles();
    ~SettledResourceFiles();
    SettledResourceFiles(const SettledResourceFiles&) = delete;
    SettledResourceFiles& operator=(const SettledResourceFiles&) = delete;
};
