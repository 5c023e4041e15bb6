// Stroke drawing: the hinge between pen input and the brush engine. It chooses the picture a
// stroke paints into, opens its undo record, records its points for scripts, hands each point
// to the engine, redraws the painted area on screen once a display frame and, at the end,
// closes the engine, the recording and the undo record.
#pragma once

#include "brushes/engine/BrushEngineTypes.h"
#include "document/layers/Cruiser.h"
#include "platform/core/MacTypes.h"

class canvas;
class picture;
struct mask_entry;

// Module state (the document of the stroke is canvas.h's main_drawing_buffer, the picture
// painted into cruiser.h's main_drawing_picture).
extern mask_entry* main_drawing_mask;
// The undo record opened for the stroke, null when none could be opened.
extern void* main_drawing_undo;
// The document of the stroke as the engine sees it.
extern picture* main_drawing_buffer_picture;
extern bool draw_in_output_point;
extern bool draw_extents_virgin, global_extents_virgin, stroke_extents_virgin;
extern Rect draw_extents, global_extents, stroke_extents;
extern UInt32 draw_extents_timestamp;
extern SInt16 draw_extents_counter;
extern bool recording_stroke, recording_for_multi, stroke_record, stroke_aborted;
extern bool stroking_selections;
// The caller holds the undo record of the strokes it paints (auto-playback): the engine opens
// none of its own.
extern bool stroke_undo_owned;
extern UInt8 replaying_stroke;
// A replayed stroke of a cloning brush samples the clone source under each dab instead of
// painting the stroke's own colour (auto-painting's strokes).
extern bool replay_in_clone_colour;
extern UInt32 last_dab_color;
extern SInt32 stroke_direc;
// The modifier keys of the press that began the stroke (set by the brush tool).
extern SInt16 stroke_modifiers;
// A replayed stroke's dab offset (16.16, in brush radii) and dab colour, handed to the engine
// with every point; zero outside a multi-stroke's replays.
extern SInt32 stroke_px, stroke_py;
extern UInt32 stroke_color;
// A multi-stroke's clone colour sampled at its start (as RGB and HSV), and the window area its
// preview dots cover.
extern UInt32 jitter_color, jitter_fore_rgb_color, jitter_fore_hsv_color;
extern Rect jitter_stroke_rect;

// Mask entry types as the selection code numbers them: 2 channel, 3 transparency of the current
// layer, 4 layer mask (the ones that are painted into).
enum : short {
    kStrokeMaskNone = 0,
    kStrokeMaskChannel = 2,
    kStrokeMaskTransparency = 3,
    kStrokeMaskLayerMask = 4
};

// The brush paints each stroke several times over with random offsets, at the stroke's end.
bool is_multi_stroke();

bool set_drawing_buffer();
picture* get_drawing_buffer();
void clear_drawing_buffer();
bool start_undo_for_painting(short kind);
void start_undo_stroke_start();

// Points in document 16.16 coordinates; each is left in drawing-picture coordinates.
void draw_first_point(BrushSavePnt* p);
void draw_next_point(BrushSavePnt* p);
// Ends the open stroke once; later calls until the next first point do nothing.
void draw_end();
// Whether a stroke begun by draw_first_point has not been ended yet.
bool stroke_is_open();

void brush_first_point(BrushSavePnt* p);
// The engine's paint well charged at a stroke's first point, and its stroke end.
UInt32 stroke_well_init(BrushSavePnt* p, UInt32 colour, bool from_clone, bool map);
void end_engine_stroke();
void brush_next_point(BrushSavePnt* p, bool check);

// The engine's report of each painted piece, in drawing-picture pixels.
void output_point_update(Rect* r, SInt16 ignored, bool force);
void finish_batch_draw();

bool test_stroke_abort();
bool CheckForUserCancelEx(SInt32 interval);
bool IsLayerLocked();

// What stroke drawing calls beyond the document and the engine, installed at start-up. Null
// entries: no mask is selected, nothing is recorded or shown, the toolbox answers the cancel
// question.
struct StrokeServices {
    // The type of the document's selected mask entry (0 none or the canvas itself).
    short (*selected_mask_type)(canvas* doc) = nullptr;
    void (*rec_stroke_start)() = nullptr;
    // May move the point onto what its token will hold, so that the stroke paints what replays.
    void (*rec_point)(BrushSavePnt& p) = nullptr;
    void (*rec_stroke_end)() = nullptr;
    void (*menu_update)() = nullptr;
    // A stop alert of the message list 1, by index.
    void (*stop_alert)(short index) = nullptr;
    bool (*user_cancelled)() = nullptr;
    // The preferences that decide how a layer's transparency is painted.
    bool (*preserve_transparency)() = nullptr;
    bool (*pick_up_underlying)() = nullptr;
};
void install_stroke_services(const StrokeServices* services);
const StrokeServices& stroke_services();

// The engine's entries that stroke drawing calls: the three stroke entries and the paint
// well's charge at the start (the brush engine's own unless a test or a benchmark counts them).
struct StrokeEngine {
    void (*first)(BrushSavePnt* p, StrokeParams& params, StructuredCloneParams& clone, bool option);
    void (*next)(BrushSavePnt* p, StrokeParams& params, StructuredCloneParams& clone, bool option);
    void (*end)();
    UInt32 (*well_init)(BrushSavePnt* p, UInt32 colour, bool from_clone, bool map);
};
void set_stroke_engine(const StrokeEngine* engine);
