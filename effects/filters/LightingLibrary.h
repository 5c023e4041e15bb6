// Lighting libraries: resource files holding, per named style, its record ('LITE': ambient,
// exposure and lights) and its thumbnail ('LITP': the sample image lit by the style, kept as PNG
// data). One library is current; its styles are listed by ascending thumbnail id.
#pragma once

#include <string>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"

constexpr OSType kLightingStyleType = FOUR_CHAR_CODE("LITE");
constexpr OSType kLightingThumbType = FOUR_CHAR_CODE("LITP");
constexpr OSType kLightingLibraryType = FOUR_CHAR_CODE("FSLZ");

// What the library asks of the program above it, installed at start-up; entries left null
// answer "no".
struct LightingServices {
    // The resource file at the path opened for reading and writing, else read-only; -1 when
    // neither (an already open file gives its reference).
    short (*open_file)(const std::string& path) = nullptr;
    // The presets file's reference, which is never closed here.
    short (*presets_file)() = nullptr;
    // A stored name as shown (its display string), and back.
    std::string (*display_name)(const std::string& key) = nullptr;
    // The resource-file chooser for lighting libraries (or the presets file), which can make a
    // new empty library; true with the path chosen or made.
    bool (*choose_library)(std::string* path) = nullptr;
    // The library mover for lighting libraries.
    void (*library_mover)() = nullptr;
    // Alert `id` (a caution alert with caution) and the item that ended it; without it a stop
    // alert is not shown and a caution alert answers 1.
    short (*alert)(short id, bool caution) = nullptr;
};
void install_lighting_services(const LightingServices* services);
const LightingServices& lighting_services();

// The current library.
short GetLightingRsrcid();
std::string GetLightingFileName();
short GetLightingFileVref();
long GetLightingFileDirID();
std::string GetLightingFilePath();

extern std::string cur_lighting_style_name;  // key of the current style
extern short cl_index;                       // its place in the style list

// Makes the file the current library; false (stop alert 312, the old library kept) when it
// cannot be opened.
bool open_lighting_file(const std::string& path);
// Forgets the current library (closing it unless it is the presets file): the program's end and tests.
void close_lighting_file();

// A style record's contents, as stored.
struct LightingStyle {
    float exposure = 1, ambient[3] = {0, 0, 0};
    struct Light {
        float x, y, dist, vx, vy, vz, spread, brightness;
        UInt32 color;
    };
    std::vector<Light> lights;
};
// The record's bytes read (big-endian); false when too short for its header. The light count
// is held to the lights the bytes hold.
bool decode_lighting_style(const UInt8* bytes, size_t size, LightingStyle* out);
std::vector<UInt8> encode_lighting_style(const LightingStyle& style);
// The current lights, exposure and ambient as a style, and a style made current.
LightingStyle current_lighting_style();
void load_lighting_style(const LightingStyle& style);

// Loads the style named cur_lighting_style_name from the current library into the lights; a
// style without a record changes nothing. True when one was loaded.
bool restore_lighting();

// The style list: key and shown name by ascending thumbnail id.
struct LightingEntry {
    short id;
    std::string key, shown;
};
const std::vector<LightingEntry>& lighting_entries();
// Rebuilds the list from the current library and picks the current style: the entry shown as
// `name` when given, else the one at `index`; then loads it. Nothing matching keeps both.
void init_cl_list(const std::string* name, short index);
// Rebuilds the list from the current library without loading a style: the lights being edited
// stay, the current style keeps its place when it is still there.
void relist_lighting_styles();
// Chooses list entry `index` as the current style and loads it.
void choose_lighting_entry(short index);

// The name dialog (88): true with a name of 1 to 31 characters.
bool get_lighting_name(std::string& name);
// That dialog while it is open, else null (the program's checks type into it).
DialogRef lighting_name_dialog();
// Writes the current lights under the name's key, asking first before a style of that key is
// replaced; false when refused or the record cannot be made.
bool save_lighting(const std::string& name);
// The sample image lit by the current lights, stored as the style's thumbnail.
bool compute_lighting_thumbnail(const std::string& name);
// The whole save: name asked (default "Untitled"), record, thumbnail, library written.
bool lighting_save(std::string& name);

// The sample image the thumbnails light: rows x columns pixels.
enum : short { kLightingThumbRows = 64, kLightingThumbColumns = 65 };
void lighting_sample_image(std::vector<UInt32>& pixels);
// A thumbnail's pixels (alpha on top) from the library, by style key; false when there is none
// or it cannot be read.
bool lighting_thumbnail(const std::string& key, std::vector<UInt32>& pixels, int* rows, int* columns);
// The same from stored bytes (the fuzz target's road).
bool decode_lighting_thumbnail(const UInt8* bytes, size_t size, std::vector<UInt32>& pixels, int* rows, int* columns);
