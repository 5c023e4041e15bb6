// A document's mosaic: its tiles and the attribute records they share, kept in two lists of the
// document and freed with it, the process-wide mosaic settings, the stored form 'MOSA' (written
// field by field, big-endian; layout 2 written, layouts 1 and 2 read), the scaling of tiles with
// the image and the undo records of mosaic operations. Main thread only.
#pragma once

#include <cstdint>

#include "core/Queue.h"
#include "platform/core/MacTypes.h"

class canvas;
struct tile_boundary;
struct undo_stack_entry;

struct mosaic_tile {
    queue link;  // in the document's tile list
    tile_boundary* outline;  // positively oriented
    tile_boundary* outset;   // the outline widened by the grout width when the tile was made
    UInt32 colour;           // 0x00RRGGBB; the top byte is carried along
    SInt16 attributes;       // index of the tile's attribute record
    UInt16 flags;            // bit 0 selected, bit 1 candidate of a seed search
};

constexpr int kMosaicValueCount = 8;
struct mosaic_attributes {
    queue link;  // in the document's attribute list
    SInt16 index;
    SInt16 reserved;
    // Base tile width, base tile height, pressure minimum fraction, grout width, random angle
    // spread, random length, width and grout tolerances (16.16).
    SInt32 values[kMosaicValueCount];
};

// One entry of a mosaic undo record: the tile and, in a tile list, the tile before it in the
// document's list (in a colour list, its previous colour).
struct mosaic_tile_reference {
    queue link;
    mosaic_tile* tile;
    uintptr_t value;
};

// The settings in force for new tiles (16.16 unless noted).
extern SInt32 base_tile_width, base_tile_height, pressure_min_fraction, grout_width;
extern SInt32 random_angle_spread, random_length_tolerance, random_width_tolerance,
    random_grout_tolerance;
extern short mosaic_tool, slider_state;  // 1 to 4; 1 or 2
extern bool mosaic_first_use, respect_edge, point_start;
extern short maxval, maxsat, maxhue;

// Undo kinds and tokens of mosaic operations.
enum : short {
    kUndoMosaicLaid = 24,
    kUndoMosaicRemoved = 25,
    kUndoMosaicRecoloured = 26,
    kUndoMosaicStarted = 27,
    kUndoMosaicGrout = 28,
};
constexpr short kMosaicLaidToken = 157, kMosaicRemovedToken = 158, kMosaicRecolouredToken = 159,
                kMosaicStartedToken = 160, kMosaicGroutToken = 161;
// The stop alerts of a damaged 'MOSA' resource and of memory running out.
constexpr short kDamagedMosaicAlert = 558;
constexpr short kMosaicMemoryAlert = 11;
// A mosaic that cannot be started (its coverage plane or its rows not to be had).
constexpr short kMosaicStartAlert = 21;
// A stop alert through the document services.
void mosaic_alert(short number);

// What the mosaic asks of the program above it, installed at start-up; null entries do nothing.
struct MosaicServices {
    // The program's error report (corrupt requests, foreign records, rasterizer guards).
    void (*error)(const char* text) = nullptr;
    // Reading progress at a byte position of the file being read; true when the user stops.
    bool (*read_progress)(long position) = nullptr;
    // The document's picture painted again from its tiles within r (the whole picture, with
    // progress, when r is null).
    void (*rerender)(canvas* doc, const Rect* r) = nullptr;
    // The document's picture within r drawn in its window at once: a stroke that holds the
    // event loop shows its tiles as they are laid.
    void (*draw_now)(canvas* doc, const Rect& r) = nullptr;
    // A mosaic operation recorded as a script token (its name) for doc.
    void (*record)(canvas* doc, const char* token) = nullptr;
    // The current colour (0x00RRGGBB) and the current brush's colour variability: message 2
    // asks whether it varies colours, message 3 varies the HSV word in place.
    UInt32 (*current_colour)() = nullptr;
    bool (*vary_colour)(SInt32 message, UInt32* hsv) = nullptr;
    // A pen position of the point spooler (16.16 global) made a 16.16 picture point of doc;
    // null takes the position as it is.
    void (*window_to_picture)(canvas* doc, SInt32* x, SInt32* y) = nullptr;
    // Whether the button is still down while the spooler has no packet; null: the stroke ends
    // when the packets do.
    bool (*still_down)() = nullptr;
    // The current brush's clone colour at a picture pixel: 0 when it takes the current colour,
    // 1 with the clone source's colour in *colour (0x00RRGGBB), -1 when it clones without a source.
    int (*clone_colour)(SInt16 x, SInt16 y, UInt32* colour) = nullptr;
    // Whether the current brush takes its colour from the clone source.
    bool (*clones_colour)() = nullptr;
    // The laying of tiles tells the count of the document's tiles (the Mosaic dialog shows it).
    void (*tile_count_changed)(canvas* doc) = nullptr;
    // A tessellation site placed at a 16.16 picture point: a one-pixel dot drawn there over the
    // document window in the current pen.
    void (*site_placed)(canvas* doc, SInt32 x, SInt32 y) = nullptr;
    // Frees tile memory down to what the tile pool wants kept free (many tiles made at once).
    void (*tidy_memory)() = nullptr;
};
void install_mosaic_services(const MosaicServices* services);  // null removes them
const MosaicServices& mosaic_services();

mosaic_tile* alloc_mosaic_tile();
void free_mosaic_tile(mosaic_tile* tile);
mosaic_attributes* alloc_mosaic_attributes();
void free_mosaic_attributes(mosaic_attributes* record);
// Frees a tile or an attribute record taken from a document's list (the document's service).
void free_mosaic_record(queue* record);

long assign_mosaic_attributes_index(canvas* doc, const SInt32 values[kMosaicValueCount]);
// The first record with that index in the current document's list, or null.
mosaic_attributes* get_mosaic_attributes(short index);

mosaic_tile* pick_tile(canvas* doc, SInt32 x, SInt32 y);
long get_tile_count(canvas* doc);

// The document's mosaic as a new handle in layout 2; null when memory can't be had.
Handle pack_mosaic_tiles(canvas* doc);
// Appends the stored tiles and attribute records (position: where the resource began in the
// file, for progress). False for an unknown layout (alert 558) or when the user stops; a bad
// tile record ends the reading with alert 558 (or 11 without memory), keeping the tiles before.
bool unpack_mosaic_tiles(canvas* doc, Handle data, long position);
// Copies of the document's tile and attribute lists appended to the given heads; false (the
// heads left empty) when memory can't be had.
bool copy_mosaic_lists(canvas* doc, queue* tiles, queue* attributes);
void resize_mosaic_tiles(canvas* doc, short old_height, short old_width, short new_height,
                         short new_width);
// The document's coverage plane, made when missing (every alpha 255); false without memory.
bool alloc_mosaic_coverage(canvas* doc);

// Opens the record of a mosaic's start in the document (kind 27) with the whole picture saved;
// false when it cannot be opened.
bool open_mosaic_start_undo(canvas* doc);
// Undo records: references noted into the newest record of doc.
bool note_mosaic_tile(canvas* doc, mosaic_tile* tile);             // kinds 24 and 25
bool note_mosaic_colour(canvas* doc, mosaic_tile* tile, UInt32 previous);  // kind 26
// Takes the tile out of the document's list, noted in the newest record (kind 25).
bool remove_mosaic_tile_for_undo(canvas* doc, mosaic_tile* tile);
// Performs a mosaic record (kinds 24, 25, 26 and 28) for undo or redo.
void perform_mosaic_undo(undo_stack_entry* entry, canvas* doc);

// The mosaic's entries of the document services, and those with its undo service installed.
struct DocumentServices;
void fill_mosaic_document_services(DocumentServices& services);
void install_mosaic();
