// Program entry. Initialises the layers that exist and ends; the main loop joins later.
#include "app/shell/BrushServices.h"
#include "platform/system/PlatformApp.h"

int main(int argc, char** argv) {
    if (!PlatformStartApplication(argc, argv)) return 1;
    install_brush_services();
    PlatformEndApplication();
    return 0;
}
