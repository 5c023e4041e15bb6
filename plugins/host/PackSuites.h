// The Output Preview suite (output-preview entries and the install folder) and the pack suite:
// a picture of the composite below a layer inside a rectangle, exported through the program's
// JPEG, GIF and TIFF writers, their options, the GIF and JPEG previews and the GIF colour table
// shared by several parts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/MacTypes.h"
#include "plugins/host/PluginInterface.h"

class canvas;

// The writers and previews live above the host; start-up installs them. An entry left unset
// makes its call answer '!IMP' (the options, previews and table calls do nothing).
struct pack_services {
    // The picture saved by its file type to its path; 0 when written.
    short (*write_picture)(canvas* picture) = nullptr;
    void (*set_jpeg_options)(float quality, float smoothing, bool progressive) = nullptr;
    void (*set_gif_options)(short bits, bool interlace, bool dither, bool transparent, bool web_background,
                            bool global_table) = nullptr;
    void (*gif_preview)(canvas* picture, short bits, bool use_color_set, short resolution, bool dither,
                        bool transparent, bool web_background, UInt32 clear_mask) = nullptr;
    void (*start_color_table)() = nullptr;
    int (*add_to_color_table)(canvas* picture) = nullptr;
    void (*end_color_table)() = nullptr;
    // A preview control in the dialog's item showing the picture, which it takes; its interface.
    void* (*jpeg_preview_control)(canvas* picture, void* dialog, short item) = nullptr;
    void* (*gif_preview_control)(canvas* picture, void* dialog, short item) = nullptr;
    void* (*contents_manager)() = nullptr;
    // The install folder's volume and directory numbers.
    bool (*install_folder)(int16_t* volume, int32_t* directory) = nullptr;
};
pack_services& pack_services_installed();

const ZVTOutputPreviewSuite* zvtOutputPreviewInit();
const ZVTLumivarPackSuite* zvtLumivarPackInit();

// Whether a Pascal name may name a file of a folder: not empty, no '/' and no NUL, not "." or
// "..".
bool is_plain_export_name(const unsigned char* name);

// The picture of the part, its path folder/name plus the type's extension, its file type the
// type's; 'PARM' for a null layer, a bad name or an empty rectangle, '!IMP' for another type.
AIErr zvtCreatePictureFromFloaterPart(void* layer, const std::string& folder, const unsigned char* name,
                                      PPFileType type, const PackRect* rect, canvas** out);
