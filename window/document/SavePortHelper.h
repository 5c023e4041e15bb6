// The current graphics port kept for the life of the helper: the window's port is made current
// on construction (when a window is given) and the previous port restored on destruction.
#pragma once

#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"

class SavePortHelper {
public:
    SavePortHelper() { GetPort(&saved_); }
    explicit SavePortHelper(WindowRef window) : SavePortHelper() { SetPortWindowPort(window); }
    ~SavePortHelper() { SetPort(saved_); }
    SavePortHelper(const SavePortHelper&) = delete;
    SavePortHelper& operator=(const SavePortHelper&) = delete;

private:
    GrafPtr saved_ = nullptr;
};
