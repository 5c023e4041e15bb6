// A main screen of 1440 x 900 pixels at 72 dots per inch with a base unit of 10 pixels, and a
// layout folder, for the framework tests; taken away again when the test ends.
#pragma once

#include <cstdio>
#include <string>

#include "framework/FrameworkServices.h"

class FrameworkTestServices {
public:
    static inline std::string layoutFolder = "/layouts";

    FrameworkTestServices() {
        Vexlo::Lumivar::Framework::FrameworkServices s{};
        s.main_screen = [](bool) { return ::Rect{0, 0, 900, 1440}; };
        s.dpi = [](int) { return 72.0f; };
        s.base_unit = [] { return 10.0f; };
        s.name_to_category = [](const char* name) -> short {
            return std::string(name) == "Colors" ? 3 : -1;
        };
        s.layout_folder = [](FSRef* folder) {
            std::snprintf(folder->path, sizeof folder->path, "%s", layoutFolder.c_str());
            return true;
        };
        Vexlo::Lumivar::Framework::install_framework_services(&s);
    }
    ~FrameworkTestServices() { Vexlo::Lumivar::Framework::install_framework_services(nullptr); }
};
