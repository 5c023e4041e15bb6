// What the Open dialog's own area tells of the file selected: its pixel size from its format's
// size reader, its kind, the memory it takes at four bytes a pixel, for movies its frames and,
// where its header records one, its resolution.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"

struct OpenFileInfo {
    bool shown = false;  // a kind the area tells of
    short height = 0, width = 0;
    long frames = 1;
    UInt32 kilobytes = 0;
    double resolution = 0;  // pixels per inch the file records; 0 when its kind tells none
    OSType type = 0;
    // The header claims a size no document can have: no size is given.
    bool too_large = false;
};

// The information of the file at path of the settled type; nothing shown for another kind, or
// when the file cannot be opened.
OpenFileInfo open_file_info(const std::string& path, OSType type);
