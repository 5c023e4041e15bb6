// What the framework asks of the subsystems above it (the monitors, the classic update
// categories, the content folders). The program's start-up installs them, and so does every
// test host that builds framework objects; each may be null.
#pragma once

#include <locale>
#include <string>

#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"

class NativePicture;
typedef struct CGImage* CGImageRef;
typedef struct OpaqueWindowPtr* WindowRef;

namespace Vexlo::Lumivar::Framework {

class IPaletteProxy;

// The variants of a picture a button shows.
enum PictureVariant : int { kPictureDisabled, kPictureSelectedGlow, kPictureHoverGlow };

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
    // The current workspace's folder of preferences (where "UserPrefs.xml" is); the user folder
    // when not given.
    std::string (*preferences_folder)();
    // The default file or folder name of a kind of content ("UserPrefs.xml" for 23, the
    // folder "Presets" for 27); empty for a kind that has none.
    std::string (*content_file_name)(short kind);
    // A new classic palette object standing for a framework object, owned by it.
    IPaletteProxy* (*make_palette_proxy)(const std::string& function, int type);
    // The pictures buttons show, owned by whoever they are given to: a picture file (or folder
    // of sizes) at a resolution, a copy, a variant (the amount is the disabled one's), and
    // letting one go.
    NativePicture* (*load_picture)(const std::wstring& path, long resolution);
    NativePicture* (*copy_picture)(const NativePicture* picture);
    NativePicture* (*picture_variant)(const NativePicture* picture, PictureVariant variant,
                                      float amount);
    void (*free_picture)(NativePicture* picture);
    // Switches a folder of sizes to the one for the resolution.
    void (*set_picture_resolution)(NativePicture* picture, long resolution, bool byWidth);
    // False for an empty picture; the sizes are 0 then.
    bool (*picture_size)(const NativePicture* picture, long* width, long* height);
    // The picture's image, lent while the picture keeps it; null for an empty picture.
    CGImageRef (*picture_image)(const NativePicture* picture);
    // A new picture of an image (it takes a reference of its own), and a new picture of the
    // centre of another, at most width x height.
    NativePicture* (*picture_from_image)(CGImageRef image);
    NativePicture* (*crop_picture)(const NativePicture* picture, int width, int height);
    // What the pointer over a framework window asks of the tools: the current tool's brush
    // ghost taken off the current edit area, and the standard arrow cursor.
    void (*erase_tool_ghost)();
    void (*set_arrow_cursor)();
    // A cursor of the tools' cursor numbers (-1 the standard arrow), untinted.
    void (*set_cursor)(short id);
    // The menus' state while a framework dialog runs modally (on) and after it (off).
    void (*set_modal_menus)(bool on);
    // The stop alert of that number, waited on until the user dismisses it.
    void (*stop_alert)(short number);
    // The tool selector's pop-up window; null while there is none.
    WindowRef (*selector_window)();
    // A new copy of an image with premultiplied alpha, every pixel scaled by the opacity.
    CGImageRef (*premultiplied_image)(CGImageRef image, float opacity);
    // The user's number punctuation (the system's decimal point, no grouping), and one whose
    // decimal point is the character given.
    std::locale (*user_locale)();
    std::locale (*point_locale)(wchar_t decimalPoint);
    // A path as the user should see it.
    std::wstring (*localized_path)(const std::wstring& path);
    // A packed hue (bits 24-31), saturation (16-23) and lightness (8-15) as red (16-23), green
    // (8-15) and blue (0-7).
    UInt32 (*hsl_to_rgb)(UInt32 hsl);
    // Angles between radians and degrees.
    float (*rad2deg)(float radians);
    float (*deg2rad)(float degrees);
    // The system version read at start-up, in BCD (0x1058 for 10.5.8).
    long (*system_version)();
    // The background window's state byte of the preference record, read and written.
    UInt8 (*background_window_state)();
    void (*set_background_window_state)(UInt8 state);
    // The program's file type a file name's extension stands for; 0 for none.
    UInt32 (*file_type_of_name)(const std::string& name);
};

// Null takes them all away.
void install_framework_services(const FrameworkServices* services);
const FrameworkServices& framework_services();

// The answers without the services: an empty screen, 96 dots per inch, no base unit, no
// category, no layout folder, no user folder, no content file names, no palette objects, no
// pictures, no tools and no selector window.
::Rect main_screen_rect(bool whole = false);
float monitor_dpi(int monitor);
float layout_base_unit();
short update_category_number(const char* name);
bool layout_folder_ref(FSRef* folder);
std::string user_folder_path();
std::string preferences_folder_path();
std::string content_file_name(short kind);
IPaletteProxy* make_palette_proxy(const std::string& function, int type);
NativePicture* load_picture(const std::wstring& path, long resolution);
NativePicture* copy_picture(const NativePicture* picture);
NativePicture* picture_variant(const NativePicture* picture, PictureVariant variant, float amount);
void free_picture(NativePicture* picture);
void set_picture_resolution(NativePicture* picture, long resolution, bool byWidth);
bool picture_size(const NativePicture* picture, long* width, long* height);
CGImageRef picture_image(const NativePicture* picture);
NativePicture* picture_from_image(CGImageRef image);
NativePicture* crop_picture(const NativePicture* picture, int width, int height);
void erase_tool_ghost();
void set_arrow_cursor();
// Without the service: the standard arrow for every number.
void set_cursor(short id);
// Without the services: full (1), and nothing kept.
UInt8 background_window_preference();
void set_background_window_preference(UInt8 state);
void set_modal_menus(bool on);
// Without the service nothing is shown.
void show_stop_alert(short number);
WindowRef selector_window();
// Without the service: a plain new reference to the image.
CGImageRef premultiplied_image(CGImageRef image, float opacity);
// Without the services: the classic locale (full stop), a locale of that decimal point alone,
// the path unchanged, and the plain conversions.
std::locale user_number_locale();
std::locale number_locale(wchar_t decimalPoint);
std::wstring localized_path(const std::wstring& path);
// Without the service: grey at the lightness.
UInt32 hsl_to_rgb(UInt32 hsl);
float radians_to_degrees(float radians);
float degrees_to_radians(float degrees);
// Without the service: what Gestalt answers.
long system_version();
// Without the service: none.
UInt32 file_type_of_name(const std::string& name);

}  // namespace Vexlo::Lumivar::Framework
