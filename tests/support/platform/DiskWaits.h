// The waits for the disk (fsync) the process makes, seen from a test: while a recorder lives,
// every one is kept with the path of what it flushed.
#pragma once

#include <string>
#include <vector>

class DiskWaitRecorder {
public:
    DiskWaitRecorder();
    ~DiskWaitRecorder();
    DiskWaitRecorder(const DiskWaitRecorder&) = delete;
    DiskWaitRecorder& operator=(const DiskWaitRecorder&) = delete;

    // The paths flushed since the recorder began (or was last cleared), in order.
    std::vector<std::string> Paths() const;
    void Clear();
};
