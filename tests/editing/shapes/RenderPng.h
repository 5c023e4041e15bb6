// Renders that tests write as PNGs for a person to look at, into LUMIVAR_RENDER_PNG_DIR or
// "shape-renders" under the working folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "LumivarRIPLib/Source/Untiled/CPicture.h"
#include "tests/support/platform/ScreenTesting.h"

inline std::string RenderFolder() {
    const char* dir = std::getenv("LUMIVAR_RENDER_PNG_DIR");
    const std::string folder =
        dir ? dir : (std::filesystem::current_path() / "shape-renders").string();
    std::filesystem::create_directories(folder);
    return folder;
}

// The picture's colours, opaque.
inline void SaveRender(const std::string& name, const CPicture& p) {
    ScreenPixels out;
    out.width = int(p.Width());
    out.height = int(p.Height());
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels.push_back(p.RowPointer(short(y))[x].Get() & 0xFFFFFF);
    EXPECT_TRUE(WritePixelsPNG(out, RenderFolder() + "/" + name + ".png"));
}
