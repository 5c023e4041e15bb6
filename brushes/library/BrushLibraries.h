// Brush libraries: listing the libraries of both domains, opening one (it must hold a category
// with a variant; the user gets a folder for every category, at start-up's first input when
// opened before it), switching by name, the library
// dialog, and importing a legacy library file (a resource file whose records are variants,
// pen pictures and category icons) as a library folder of the user's.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

// What libraries need of the layers above, installed by the shell at start-up. Null entries:
// the preferences do not keep the name, no file is asked for, the dialog is not centred.
struct BrushLibraryHooks {
    // The open library's folder name, kept in the preferences.
    void (*library_opened)(const char* name) = nullptr;
    // The open dialog for a legacy library file; false when cancelled.
    bool (*choose_library_file)(std::string& path) = nullptr;
    void (*center_window)(WindowRef window) = nullptr;
    // Start-up's work for its first input (see RunAfterFirstInput) and whether it has run: the
    // user's category folders of a library opened before then are made then, off the first
    // frame's road (whatever writes into one makes it first anyway).
    void (*after_first_input)(void (*work)()) = nullptr;
    bool (*first_input_done)() = nullptr;
};
void install_brush_library_hooks(const BrushLibraryHooks* hooks);

// The names of every library folder of both domains (shorter than 64 bytes), each once, sorted
// byte by byte.
bool EnumerateBrushLibraries(std::vector<std::string>& list);
bool open_brush_library(ConstStr255Param name, bool updateSelectors, bool alerts);
bool select_library(ConstStr255Param name, bool alerts);
// The library the lists show: the open one, else (none opened yet) the shipped one.
std::string shown_brush_library();
// Opens the shipped library when none is open, its selectors made afresh, so that a choice from
// a list of it can be loaded; true when a library is open.
bool open_shown_brush_library();
// The library dialog; true with the chosen name.
bool blib_dialog(StringPtr chosen, short& count);
void do_brush_library();
// Converts a legacy library file into a new library folder of the user's and gives its name;
// without a path the user is asked for the file. False when nothing was converted.
bool ImportBrushLibrary(StringPtr folderName, const char* path);

// Legacy records, in host order as the Resource Manager gives them. Each is used only when its
// sizes are positive, within bounds and held by the record; false otherwise.
constexpr size_t kLegacyVariantNameOffset = 452;
constexpr size_t kLegacyVariantFlagsOffset = 450;
// The variant's name held after the record (at most 255 bytes, all there).
bool legacy_variant_name(const UInt8* record, size_t size, StringPtr name);
bool convert_resource_to_xml_file(const UInt8* record, size_t size, const std::string& path,
                                  ConstStr255Param variant);
bool save_JPEG_pen_picture_from_resource(const UInt8* record, size_t size, const std::string& path);
bool save_JPEG_icon_from_resource(const UInt8* record, size_t size, const std::string& path);
// A legacy category or variant name made a folder name: "/" made "-", at most 55 bytes.
void legacy_library_name(StringPtr name);
