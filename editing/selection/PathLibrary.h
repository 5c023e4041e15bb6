// The path library: named selection paths kept in a resource file so that they can be placed in
// any document. Each item is an 'FSKT' resource (the paths as a packed block, or in older files a
// bare array of 16.16 points whose last repeats the first) and an 'FSPI' resource of the same id
// and name, its 30 x 30 preview drawn black on white.
//
// Stored data comes from files: nothing in it is trusted. A packed block is read through the
// packed-path reader, which refuses any damage; a point array must hold whole points, at least
// two of them.
#pragma once

#include <string>
#include <vector>

#include "core/KVUtils.h"
#include "core/Queue.h"
#include "platform/core/MacTypes.h"

class canvas;

constexpr OSType kPathLibraryType = 0x46535046;     // 'FSPF'
constexpr OSType kPathLibraryCreator = 0x44454431;  // 'DED1'
constexpr OSType kPathItemType = 0x46534B54;        // 'FSKT'
constexpr OSType kPathPreviewType = 0x46535049;     // 'FSPI'
constexpr short kPathPreviewSide = 30;
constexpr short kPlacePathUndo = 233;
// Item names saved here are at most this long.
constexpr int kPathItemNameLength = 31;

// What the library needs from the program; start-up installs it, unset entries do nothing.
struct PathLibraryServices {
    // Converts a resource's data between the form the Resource Manager hands out (native) and
    // its stored big-endian form; unset, the data is taken to be in its stored form already.
    void (*to_stored_form)(OSType type, void* data, UInt32 size) = nullptr;
    void (*to_native_form)(OSType type, void* data, UInt32 size) = nullptr;
    // The library's list is to show its items again.
    void (*items_changed)() = nullptr;
    // The substitution key of a name older libraries stored as its display string; false when
    // the name is none of those.
    bool (*legacy_key)(const std::string& name, std::string& key) = nullptr;
    // What a stored name shows as (a key's display string); unset, the name itself.
    std::string (*display_name)(const std::string& name) = nullptr;
};
void install_path_library_services(const PathLibraryServices* services);  // null clears

// --- Stored data, in its stored (big-endian) form ---------------------------------------------

// The paths of stored data as polygons: the block's paths (their curves flattened) or the one
// polygon of a point array. False, the list untouched, for data that is neither.
bool stored_paths(const std::vector<UInt8>& data, queue* paths);
// The box of every point of the stored data; false when it is refused.
bool stored_paths_bounds(const std::vector<UInt8>& data, Bounds* bounds);
// The x of every crossing of the paths with the line at y (16.16), at most 50, in the paths'
// order; a segment crosses when its lower end lies above y and its upper end at or below it,
// so a line through a vertex counts it once and a level segment never.
std::vector<Fixed> stored_paths_crossings(const std::vector<UInt8>& data, Fixed y);
// Every point p becomes to + (p - from) x scale / 65536; false when the data is refused.
bool scale_stored_paths(std::vector<UInt8>& data, Fixed scale, BPoint from, BPoint to);
// A loaded path record's data in its stored form (what render_stored_paths takes); false for none.
bool path_record_data(Handle record, std::vector<UInt8>& data);
// The paths drawn black (0xFF000000) on white (0xFFFFFFFF), fitted into side x side pixels and
// centred the other way; false when refused (the pixels are then all white).
bool render_stored_paths(const std::vector<UInt8>& data, short side, std::vector<UInt32>& pixels);

// --- The current library ------------------------------------------------------------------------

// Makes the file the current library (read and write, else read only) and brings its previews
// in step; false, the current library kept, when it cannot be opened.
bool open_path_library(const std::string& path);
void close_path_library();
short path_library_file();  // the resource file reference, -1 when none
const std::string& path_library_path();
// The items' ids and names, in the file's order.
struct path_item {
    short id = 0;
    std::string name;
};
std::vector<path_item> path_library_items();
// The stored data and the preview (side x side pixels) of an item; false when missing.
bool path_item_data(short id, std::vector<UInt8>& data);
bool path_item_preview(short id, std::vector<UInt32>& pixels);

// Makes the previews of the library open as `file` match its items: an item without a preview,
// or whose preview has another name, gets a new one; a preview without an item goes.
void friskets_to_fspi(short file);

// The document's selected paths saved as a new item of the current library under the name
// (1 to 31 characters), replacing an item of that name. The new id, or 0 when nothing was saved.
short save_path_item(canvas* c, const std::string& name);
// Makes sure the library file at path holds an item of the name: with check_only only looks;
// otherwise adds the stored data under the name (creating the file when it is missing). True
// when the item is there afterwards. A library named with "/" or ".." outside `folder` (the
// folder libraries may be made in) is refused.
bool assure_path_item(bool check_only, const std::string& folder, const std::string& library,
                      const std::string& name, const std::vector<UInt8>& data);
// The id of the current library's item of the name, 0 when none.
short path_item_named(const std::string& name);
// A name older libraries stored as a display string becomes its substitution key; false, the
// name unchanged, for any other.
bool is_legacy_frisket(std::string& name);
// What an item's stored name shows as.
std::string path_item_display_name(const std::string& name);

// The item the library list chose: its id (0 for none) and name. Opening another library
// forgets it.
short current_path_item();
const std::string& current_path_item_name();
// Makes the current library's item current; false, nothing changed, when it has no such item.
bool set_path(short id);
// Places the current library's item as the document's selection, moved by offset (16.16), with
// undo; false when the item is missing or refused.
bool install_path_item(canvas* c, const BPoint& offset, short id);
