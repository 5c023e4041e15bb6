// The records of one image exchange with a property-list plug-in, and the three strategies that
// serve its strip requests: building a new picture from the plug-in's strips (acquire, format
// read), extracting strips of a document for it (export, format save), and filtering the strips
// of a layer in place. The plug-in asks for rectangles in its own layout (planes, interleaving,
// row bytes); the host keeps each strip as 32-bit pixels whose bytes, in memory order, are
// transparency, red, green and blue.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/MacTypes.h"

struct GrafPort;
class canvas;
class picture;
class picture_database;

// Plane codes.
enum : int16_t {
    kPlaneRed = 0,
    kPlaneGreen = 1,
    kPlaneBlue = 2,
    kPlaneTransparency = 3,
    kPlaneDummy = 255
};
// Which source a strip belongs to.
enum : int32_t { kStripInput = 0, kStripOutput = 1, kStripMask = 2 };

struct sSectionInfo {
    int32_t top = 0, left = 0, bottom = 0, right = 0;
};

struct sPlanesList {
    int16_t count = 0;
    int16_t codes[16] = {};
};

struct sEntireImageInfo {
    int32_t index = 0;
    uint8_t* data = nullptr;
    int32_t mode = -1;  // 0 bitmap, 1 grayscale, 2 indexed, 3 RGB, 4 CMYK
    int32_t width = 0, height = 0;
    int32_t h_resolution = 0, v_resolution = 0;  // 16.16 dots per inch; 0 means 72
    const uint8_t* red = nullptr;
    const uint8_t* green = nullptr;
    const uint8_t* blue = nullptr;
    int32_t bits_per_pixel = 0;
    int32_t planes = 0;
    int32_t depth = 0;
    int32_t column_bytes = 0;
    int32_t row_bytes = 0;
    int32_t plane_bytes = 0;
    int16_t codes[16] = {};
    sSectionInfo section;
    int16_t fill = 0;
    // The bytes the buffer at data holds; 0 when its owner vouches for the description.
    int64_t data_bytes = 0;
};

// A host strip's description: 32-bit pixels of transparency, red, green and blue.
void reset_host_strip(sEntireImageInfo& image);
void Initialize_ImageInfo_For_AppImage(sEntireImageInfo& image);
void Set_colorCodes_To_Unity(sEntireImageInfo& image);
void Set_colorCodes_To_RGBA(sEntireImageInfo& image);
void Set_colorCodes_To_BGRA(sEntireImageInfo& image);
void Set_colorCodes_To_ARGB(sEntireImageInfo& image);
void Set_colorCodes_To_piPBvalues(const int16_t* plane_map, sEntireImageInfo& image);
double GethDPI_From_sEntireImageInfo(const sEntireImageInfo& image);
double GetvDPI_From_sEntireImageInfo(const sEntireImageInfo& image);

// Copies pixels between two image descriptions (PSPixelCopy.h): 0, 0x80010001 for a layout
// it cannot copy or a description that does not fit its buffer, 0x80010006 for 16-bit
// grayscale or indexed pixels into interleaved ones.
int32_t CopyPixelsRect(const sEntireImageInfo& source, const sSectionInfo& from,
                       sEntireImageInfo& destination, const sSectionInfo& to,
                       const sPlanesList& planes);

struct sImageInfo;
struct sAppStruct;

typedef int32_t (*PSStripProc)(sImageInfo* info);
typedef int32_t (*PSStripStatusProc)(sImageInfo* info, int32_t status);
typedef int32_t (*PSHandOverProc)(sImageInfo* info, canvas** out);

struct sAppStruct {
    int16_t application_resource_file = 0;
    // The current port when the run began; a plug-in's dialog may leave another one current.
    GrafPort* saved_port = nullptr;
    canvas* document = nullptr;
    sEntireImageInfo host_strips[3];
    Handle host_buffers[3] = {};
    Handle plugin_buffers[3] = {};
    int32_t plugin_row_bytes[3] = {};
    int32_t plugin_rows[3] = {};
    picture_database* source = nullptr;
    picture_database* target = nullptr;
    // A filter's input and mask as they were before the run, where it kept them (the open undo
    // record's copy over the target): a band written back never feeds a later band's input.
    picture_database* saved = nullptr;
    picture_database* databases[3] = {};
    int32_t column_offsets[3] = {};
    int32_t row_offsets[3] = {};
    uint8_t host_lends_buffers = 0;
    uint8_t image_created = 0;
    uint8_t read_composite = 0;
    int32_t mode_planes = 3;
    sAppStruct();
};

struct sImageInfo {
    sEntireImageInfo host;    // the document, or the image being built
    sEntireImageInfo plugin;  // the plug-in's side of the current request
    sSectionInfo area;
    uint8_t has_mask = 0, area_only = 0, layer_target = 0, transparency_protected = 0;
    uint32_t foreground = 0, background = 0xFFFFFF;
    sPlanesList planes;
    uint8_t to_plugin = 0;
    uint8_t filter_mode = 0, build_mode = 0;
    sAppStruct* state = nullptr;
    int32_t last_image = 0;
    int32_t image_count = 0;
    std::string image_name;
    PSStripProc last_call_before_plugin = nullptr;
    PSStripProc last_call_before_strip_loop = nullptr;
    PSStripProc read_or_write_strip = nullptr;
    PSStripStatusProc first_call_after_strip_loop = nullptr;
    PSStripProc save_and_start_new_image = nullptr;
    PSHandOverProc hand_over_image = nullptr;
    PSStripProc destructor = nullptr;
};
// The five optional procedures answer 0.
void clear_ImageInfo(sImageInfo& info);

void Build_Image_FromStrips__Constructor(sImageInfo& info, sAppStruct& state);
void ExtractStrips_FromImage__ConstructoR(sImageInfo& info, sAppStruct& state);
void ExtractStripsToExternalBuffer_FromImage__ConstructoR(sImageInfo& info, sAppStruct& state);
void FilterStrips_FromImage__ConstructoR(sImageInfo& info, sAppStruct& state);

int32_t PSPI__LastCallBefore_Plugin(sImageInfo* info);
int32_t PSPI__LastCallBeforeStripLoop(sImageInfo* info);
int32_t PSPI__ReadOrWriteStrip(sImageInfo* info);
int32_t PSPI__FirstCallAfterStripLoop(sImageInfo* info, int32_t status);
// Opens the image built so far in its own window and readies the strategy for the next image of
// the same run; 0x80010001 when no image is built yet or no window can be opened for it.
int32_t Build_Image_FromStrips__SaveCurrentImageAndStartNewImage(sImageInfo* info);
int32_t PSPI__HandOverImage(sImageInfo* info, canvas** out);
int32_t PSPI__Destructor(sImageInfo* info);

// Reads (put false) or writes the host strip of the plug-in side's index over its section.
int32_t GetOrPutDataFromOrToImageStrip(sImageInfo* info, bool put);

// What the strategies need of the program, installed at start-up; each may be left empty.
struct ps_strip_services {
    // Reads count pixels of a composited document row, every layer shown as the window draws
    // it (a row of the document's own picture when not installed).
    void (*read_composite)(canvas* document, int32_t row, int32_t column, int32_t count,
                           UInt32* out) = nullptr;
    // Called once before the first composited row of a run.
    void (*start_composite)() = nullptr;
    // Opens a window for a picture built from strips; false when it cannot.
    bool (*open_document_window)(canvas* document) = nullptr;
    // The name of a picture built from strips.
    std::string (*built_picture_name)() = nullptr;
    // The paper colour of new pictures (white when not installed).
    UInt32 (*new_picture_paper_color)() = nullptr;
};
ps_strip_services& ps_strip_services_installed();
