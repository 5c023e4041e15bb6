// What the brush library code needs of higher subsystems, installed by the shell at start-up:
// the content folders, the settings file, caution alerts, the current colours and the JPEG
// pictures. An entry left null means: no folder (nothing is found), no alert (the default
// answer), colours kept, and no picture read or written.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"

// What the picture readers return for a picture above the size they were given.
constexpr short kPictureTooLarge = 4;

struct BrushContentServices {
    // Full path of a content domain's folder without a trailing separator (0 the installation
    // folder, any other value the user's).
    std::string (*base_folder)(short domain);
    // Name of the folder that holds the brush libraries.
    std::string (*brushes_folder_name)();
    // Path of the settings resource file.
    std::string (*settings_file_path)();
    // Library opened when none is remembered.
    std::string (*default_library_name)();

    short (*caution_alrt)(short alert) = nullptr;
    // The current foreground and background colours, packed.
    void (*current_colors)(UInt32& fore, UInt32& back) = nullptr;
    // JPEG pictures: 0 success. Byte maps are 8-bit grey, pixel maps 32-bit.
    short (*compress_byte_map)(const std::string& path, short width, short height,
                               const UInt8* pixels) = nullptr;
    short (*compress_pix_map)(const std::string& path, short width, short height,
                              const UInt32* pixels) = nullptr;
    // Pictures larger than max_height × max_width are refused unread, with kPictureTooLarge.
    short (*decompress_byte_map)(const std::string& path, short& height, short& width,
                                 std::vector<UInt8>& pixels, short max_height,
                                 short max_width) = nullptr;
    short (*decompress_pix_map)(const std::string& path, short& height, short& width,
                                std::vector<UInt32>& pixels, bool flag, short max_height,
                                short max_width) = nullptr;
};

// Null removes them.
void install_brush_content_services(const BrushContentServices* services);
const BrushContentServices& brush_content_services();
