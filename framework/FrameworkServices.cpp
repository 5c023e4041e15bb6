#include "framework/FrameworkServices.h"

namespace Vexlo::Lumivar::Framework {

namespace {
FrameworkServices gServices{};
}  // namespace

void install_framework_services(const FrameworkServices* services) {
    gServices = services ? *services : FrameworkServices{};
}

const FrameworkServices& framework_services() { return gServices; }

::Rect main_screen_rect(bool whole) {
    return gServices.main_screen ? gServices.main_screen(whole) : ::Rect{0, 0, 0, 0};
}

float monitor_dpi(int monitor) { return gServices.dpi ? gServices.dpi(monitor) : 96.0f; }

float layout_base_unit() { return gServices.base_unit ? gServices.base_unit() : 0.0f; }

short update_category_number(const char* name) {
    return gServices.name_to_category && name ? gServices.name_to_category(name) : -1;
}

bool layout_folder_ref(FSRef* folder) {
    return gServices.layout_folder && folder && gServices.layout_folder(folder);
}

std::string user_folder_path() {
    return gServices.user_folder ? gServices.user_folder() : std::string();
}

std::string content_file_name(short kind) {
    return gServices.content_file_name ? gServices.content_file_name(kind) : std::string();
}

}  // namespace Vexlo::Lumivar::Framework
