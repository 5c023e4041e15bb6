// Auto Clone: the current brush's dabs at random places over the selection (or the whole
// document) until a click, each with a random pressure, angle and image-hose choice, so that a
// cloning brush rebuilds its source like rain; played back it paints exactly the recorded count.
// An area whose tiles do not fit the tile store at once is painted in pieces that do. Main
// thread only.
#pragma once

#include <functional>

#include "LumivarRIPLib/Source/Tiles/TileGeometry.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class cruiser;
class picture;

enum : short { kAutoCloneToken = 73 };

// What the run reads of the current brush variant.
struct AutoCloneBrush {
    bool computed = false, wet = false, clone_sample = false;
    UInt8 clone_type = 0;
    SInt16 stroke_type = 0, method = 0;
};

// What Auto Clone asks of the tools, installed at start-up; an entry left null answers "no".
struct AutoCloneServices {
    AutoCloneBrush (*brush)() = nullptr;
    // While the switch for it is on, a dynamic layer's plug-in is locked for the run instead of
    // the layer being committed: true when it was locked. release lets the lock go and turns
    // the switch off (nothing when it is off).
    bool (*lock_dynamic_layer)(cruiser* layer) = nullptr;
    void (*release_dynamic_layer)(cruiser* layer) = nullptr;
    // The drawing picture readied for dabs on the current document (false: none).
    bool (*set_drawing_buffer)() = nullptr;
    picture* (*drawing_picture)() = nullptr;
    // The painting undo record of that kind, saving tiles as dabs reach them, and its close.
    bool (*start_undo)(short kind) = nullptr;
    void (*end_undo)() = nullptr;
    // The clone source (null: none), the clone tool's waiting for its destination point, and the
    // clone offsets.
    picture* (*clone_source)() = nullptr;
    bool (*clone_awaiting)() = nullptr;
    void (*clear_awaiting)() = nullptr;
    void (*zero_clone_offsets)() = nullptr;
    void (*master_offsets)(SInt16* h, SInt16* v) = nullptr;
    // An image-hose brush without a nozzle: asks to open one; true when one is loaded then.
    bool (*nozzle_loaded)() = nullptr;
    bool (*ask_for_nozzle)() = nullptr;
    // A pending mouse-down (the pending presses, releases and keys then taken away).
    bool (*mouse_down)() = nullptr;
    UInt32 (*ticks)() = nullptr;
    // The document redrawn on screen over r (document coordinates).
    void (*redraw)(canvas* doc, const Rect& r) = nullptr;
    void (*beep)() = nullptr;
    void (*busy)(bool on) = nullptr;
    // The tile store's memory for the program, bytes.
    UInt64 (*tile_memory)() = nullptr;
    // The rectangle round a dab's hot spot that holds the largest dab of the brush.
    void (*dab_max_rect)(Rect* out) = nullptr;
    // One dab at the 16.16 position (drawing-picture coordinates) with the given fractions;
    // changed receives what it painted. Null paints through the brush engine's single dabs.
    void (*dab)(SInt32* loc, Rect* changed, SInt32 pressure, SInt32 angle, SInt32 rank1, SInt32 rank2,
                SInt32 rank3) = nullptr;
};
void install_auto_clone_services(const AutoCloneServices* services);
const AutoCloneServices& auto_clone_services();

// The estimated tiles of a height × width picture under r (null: the whole picture): one more
// in each direction than r spans.
short n_tiles_touched(short height, short width, const Rect* r);
// Whether painting over area (drawing-picture coordinates) fits memory; grown receives area
// grown by the largest dab.
bool rain_fits_in_memory(const Rect& area, Rect* grown);
// The cut of area into nx × ny pieces (at most one per tile column and row of a picture of
// tile_columns × tile_rows) whose pieces each pass fits; the finest when none passes.
void rain_cut(const Rect& area, short tile_columns, short tile_rows, const std::function<bool(const Rect&)>& fits,
              short* nx, short* ny);
// Piece (i, j) of the cut, the last column and row ending at the area's edge.
Rect rain_piece(const Rect& area, short nx, short ny, short i, short j);

// Paints dabs over area (document coordinates) until a click, or until count dabs when played
// back; changed receives what they reach grown by the largest dab (empty when none). The
// number painted.
long virtual_raindrops(canvas* doc, const Rect& area, Rect* changed, bool played_back, long count);

// The generators' states as the last run began, which its token carries so that a played run
// lays the same dabs.
struct AutoCloneSeeds {
    SInt32 rnd = 0, eng = 0;
};

void do_auto_clone();
void rec_auto_clone(long count);
bool proc_auto_clone(short mode, session_channel* c, token_header* h, char** text, bool);
void install_auto_clone();
