// A main screen of 1440 x 900 pixels at 72 dots per inch with a base unit of 10 pixels, a
// layout folder and a user folder (none until a test names one), for the framework tests;
// taken away again when the test ends.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/FrameworkServices.h"

class FrameworkTestServices {
public:
    static constexpr const char* kLayoutFolder = "/layouts";
    static inline std::string layoutFolder = kLayoutFolder;
    static inline std::string userFolder;

    // A new empty folder in the test's home, made the user folder.
    static const std::string& freshUserFolder() {
        static int made = 0;
        userFolder = std::string(std::getenv("HOME")) + "/user-" + std::to_string(++made);
        ::mkdir(userFolder.c_str(), 0700);
        return userFolder;
    }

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
        s.user_folder = [] { return userFolder; };
        s.content_file_name = [](short kind) -> std::string {
            return kind == 23 ? "UserPrefs.xml" : kind == 27 ? "Presets" : "";
        };
        Vexlo::Lumivar::Framework::install_framework_services(&s);
    }
    ~FrameworkTestServices() {
        Vexlo::Lumivar::Framework::install_framework_services(nullptr);
        layoutFolder = kLayoutFolder;
        userFolder.clear();
    }
};
