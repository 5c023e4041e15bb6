// The current pattern and the current nozzle: the library item chosen last, made into a
// free-standing picture at the chosen scale (resampled, never picked by nearest pixel). The
// pattern is what cloning reads, tiled by its wrap-around type and half-drop offset; the nozzle
// is the image hose's source. Main thread only.
#pragma once

#include "brushes/engine/ImageHoseState.h"
#include "materials/PortfolioFile.h"

class picture;

// Wrap-around types as a picture keeps them; scripts and controls give type - 1.
constexpr short kPatternRectangular = 1, kPatternHorizontalShift = 2, kPatternVerticalShift = 3;
constexpr long kUnitScale = 0x10000;
constexpr long kSmallestPatternScale = 0x4000, kLargestPatternScale = 0x40000;  // 0.25 to 4.0
constexpr short kLargestPatternSide = 8191;
// The scale sliders' script parameters.
constexpr short kPatternScaleParameter = 76, kNozzleScaleParameter = 75;

// Palette update categories that follow the current pattern and nozzle.
enum : short {
    kCurrentNozzleCategory = 141, kCurrentPatternCategory = 144, kNozzleCategory = 233, kNozzleScaleCategory = 235,
    kPatternColumnsCategory = 266,
    kPatternNameCategory = 268, kPatternOffsetCategory = 269, kPatternPreviewCategory = 270,
    kPatternRowsCategory = 271, kPatternScaleCategory = 272, kPatternTypeCategory = 273,
};

// What the program above installs at start-up; each may be left out.
struct PatternServices {
    // Makes the picture the clone source (its points on the corners, the menu checked).
    void (*set_clone_source)(picture* pattern) = nullptr;
    picture* (*clone_source)() = nullptr;
    // Whether the picture is an open document (never disposed of here).
    bool (*is_document)(picture* p) = nullptr;
    // A script applied to a movie's frames, cloning from the movie: the movie stays the source.
    // Without it, a playing script applied to frames while the clone source is a movie.
    bool (*keep_movie_clone_source)() = nullptr;
    void (*record_pattern_options)(short type_value, long offset) = nullptr;
    void (*record_scale)(short parameter, long value) = nullptr;
    void (*record_token)(short token) = nullptr;
    void (*menu_update)() = nullptr;
    short (*stop_alert)(short alert) = nullptr;
    // Whether the clone source is a movie, and setting it so.
    bool (*clone_movie)() = nullptr;
    void (*set_clone_movie)(bool on) = nullptr;
};
void install_pattern_services(const PatternServices* services);

// (v × scale + 0.5) >> 16 for a 16.16 scale, worked out wide.
long scale_fixed(long v, long scale);
// A nozzle picture of whole cells scaled: the cells (0 for a picture smaller than one cell) and
// the new cell and picture sizes, each side at most 8,191 and a cell at least 1.
struct NozzleCells {
    short columns = 0, rows = 0, height = 0, width = 0, item_height = 0, item_width = 0;
};
NozzleCells scaled_nozzle_cells(short height, short width, short item_height, short item_width, long scale);
// An item's picture resampled in place to the 16.16 scale, its pyramid made again: a pattern
// each side rounded (1 to 8,191) with its shift and extra fields; a nozzle cell by cell, g given
// the new cell size. Without memory for the new planes it stays as it is.
void scale_pattern_picture(picture* p, long scale);
void scale_nozzle_picture(picture* p, NozzleGeometry& g, long scale);

// The pattern's state.
picture* GetCurrentPatternFromLibrary();
const UInt8* GetCurrentPatternName();
attr_pointer GetCurrentPatternPointer();
// The library the current pattern was read from (null before one was).
portfolio_port* GetCurrentPatternPort();
long GetPatternOffset();
void SetPatternOffset(long offset);
long GetPatternScale();
void SetPatternScale(long scale);
// Where the palette's offset and scale sliders read the values.
SInt32* pattern_offset_slot();
SInt32* pattern_scale_slot();

// Type t + 1 for t = 0..2; rectangular also zeroes the offset (the shift stays until the offset
// is set again). Nothing without a pattern.
void set_pattern_type(short t);
// The current pattern's type - 1; 1 without one.
short get_pattern_type();
// Stores the offset (16.16 fraction of the tile) and, for a shifted pattern, its shift.
void set_pat_offset(long offset);
void set_pattern_scale(long scale);
// The pattern made again from its item at the scale, keeping its type and offset; recorded as
// the scale slider's change.
void pat_scale_respond();
// Makes the picture the clone source and takes the offset from its shift.
void set_clone_to_pattern(picture* p);
// The current document as a pattern: toggled (off without recording; on, a rectangular pattern
// and the clone source) or defined (on whatever it was). Nothing without a document.
constexpr short kTogglePatternToken = 289, kDefinePatternToken = 129;
// in_movie: a script applied to a movie's frames, which stays cloning from the movie when the
// document is its own source.
void toggle_pattern(bool in_movie);
void do_define_pattern(bool in_movie);
// Playing either command (toggle or define); on a movie's frames cloning from another picture
// it does nothing.
void play_document_pattern(bool toggle, bool in_movie);
// A script is being applied to a movie's frames while the clone source is a movie: a pattern
// chosen then leaves the movie the source.
bool keeps_movie_clone_source();
// There is no clone source, or it is an open document (not the current pattern's picture).
bool clone_source_is_document_or_none();

// Makes the item current: its name, record and scale 1, then the picture and the clone source.
// False when the record cannot be read from port (the record location is kept as asked).
bool set_pattern(portfolio_port* port, attr_pointer where);
// The item as the current pattern at the current scale; a null where is looked up by name in
// the application library, then the user one. False, the current pattern kept, when the item
// cannot be made into a picture.
bool instantiate_pattern(ConstStr255Param name, attr_pointer where, bool keep_clone_source);

// The nozzle's state and twins of the above.
picture* GetCurrentNozzleFromLibrary();
const UInt8* GetCurrentNozzleName();
attr_pointer GetCurrentNozzlePointer();
portfolio_port* GetCurrentNozzlePort();
long GetNozzleScale();
// The scale the nozzle slider is bound to.
SInt32* nozzle_scale_slot();
void set_nozzle_scale(long scale);
void noz_scale_respond();
bool set_nozzle(portfolio_port* port, attr_pointer where);
// The item as the image hose's nozzle at the nozzle scale, cells scaled whole; false, the hose
// left without one after stop alert 11 when its buffers cannot be had.
bool instantiate_nozzle(ConstStr255Param name, attr_pointer where);
// The nozzle picture and the hose's buffers go.
void cleanup_sclone_buffers();

// Both pictures freed (at quit, and between tests).
void dispose_current_pattern_and_nozzle();
