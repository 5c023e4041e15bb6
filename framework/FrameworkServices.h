// What the framework asks of the subsystems above it (the monitors, the classic update
// categories, the content folders). The program's start-up installs them, and so does every
// test host that builds framework objects; each may be null.
#pragma once

#include <string>

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"

namespace Vexlo::Lumivar::Framework {

struct FrameworkServices {
    // The main monitor's rectangle; the whole region when whole is set.
    ::Rect (*main_screen)(bool whole);
    // The monitor's resolution in dots per inch.
    float (*dpi)(int monitor);
    // The interface's base layout unit in pixels.
    float (*base_unit)();
    // The classic menu-update category of that name, -1 for none.
    short (*name_to_category)(const char* name);
    // The folder of the interface layout files; false when it cannot be named.
    bool (*layout_folder)(FSRef* folder);
    // The current workspace's user folder, without a trailing separator; empty when unknown.
    std::string (*user_folder)();
    // The default file or folder name of a kind of content ("UserPrefs.xml" for 23, the
    // folder "Presets" for 27); empty for a kind that has none.
    std::string (*content_file_name)(short kind);
};

// Null takes them all away.
void install_framework_services(const FrameworkServices* services);
const FrameworkServices& framework_services();

// The answers without the services: an empty screen, 96 dots per inch, no base unit, no
// category, no layout folder, no user folder and no content file names.
::Rect main_screen_rect(bool whole = false);
float monitor_dpi(int monitor);
float layout_base_unit();
short update_category_number(const char* name);
bool layout_folder_ref(FSRef* folder);
std::string user_folder_path();
std::string content_file_name(short kind);

}  // namespace Vexlo::Lumivar::Framework
