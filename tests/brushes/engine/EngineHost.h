// An application of the tests' own for the brush engine (also the benchmarks' host): every
// global the context record points at, and host callbacks that record what the engine asked
// of them.
#pragma once

#include <vector>

#include "brushes/BrushDefinition.h"
#include "brushes/engine/BrushEngineBoundary.h"

class DigitalWet;

struct EngineTestHost {
    // Application globals.
    BrushStateRec BSR;
    BrushDefinition bdef;
    BrushDefinition built_bdef;
    BrushStoreProc storeproc = nullptr;
    BrushColorModifyProc colormodifyproc = nullptr;
    BrushColorModifyProc standard_colormodifyproc = nullptr;
    CBrushGlobals* fBrushGlobals = nullptr;
    CBrush** fBrushes = nullptr;
    aa_pen** pen_vector = nullptr;
    Handle grain_body = nullptr;
    Handle color_set_handle = nullptr;
    SInt16 shorts[64] = {};
    double clone_src[8] = {}, clone_dest[8] = {};
    SInt16 clone_points[4][8] = {};
    Rect wellbuf_rect{0, 0, 0, 0};
    UInt32 fore_hsv_color = 0, fore_rgb_color = 0, back_rgb_color = 0x00FFFFFF;
    UInt32 draw_extents_timestamp = 0;
    UInt8 clone_following = 0, preserve_transparency = 0, pick_up_underlying = 0;
    UInt8 replaying_stroke = 0;
    SInt32 cur_radius = 0x40000, stroke_direc = 0, vpower = 0x10000, vscale = 0x10000;
    UInt32 last_dab_color = 0;
    void* sample_ramp = nullptr;
    picture* clone_source = nullptr;
    picture* main_drawing_picture = nullptr;
    picture* main_drawing_buffer = nullptr;
    canvas* main_buffer = nullptr;
    mask_entry* main_drawing_mask = nullptr;
    void* main_drawing_undo = nullptr;
    void* liquid_ink[3] = {};
    SInt32 soften_size = 0;

    // What the document answers.
    SInt16 drawing_mode = 1;
    UInt32 paper_color = 0x00F0E0D0;
    mask_entry* selected_mask = nullptr;
    SInt16 mask_kind = 0;
    IPictureDatabase* mask_database = nullptr;  // the selected mask's 8-bit pixels
    UInt8 selection_byte = 255;                 // every selection row's mask byte
    bool depth_valid = false;
    bool directional_grain = false;
    DigitalWet* digital_wet = nullptr;
    SInt16 picture_height = 0, picture_width = 0;  // 0 x 0: no picture
    bool pattern_on = false;
    SInt16 pattern_mode = 1, pattern_shift = 0;
    Fixed canvas_rotation = 0;
    bool source_is_canvas = false;
    UInt32 sampled_pixel = 0;  // what every pixel load answers
    UInt32 median_pixel = 0;
    IPictureDatabase* databases[5] = {};
    bool undo_saving = false;
    IPictureDatabase* undo_database = nullptr;
    // Tiles are touched as the program touches them (made real and dirty before they are
    // painted), without recording the touches.
    bool program_touch = false;

    // What the engine asked.
    int undo_starts = 0;
    int batch_flushes = 0;
    int mixer_invalidations = 0;
    std::vector<Rect> dab_rects;
    std::vector<SInt16> alerts;
    int captured_dab_reloads = 0;
    int brush_changes = 0;
    int wait_cursors = 0;
    int arrow_cursors = 0;
    int progress_starts = 0;
    int progress_dones = 0;
    std::vector<UInt16> progress;
    int abort_at_report = -1;  // the progress report (from 0) at which the user aborts
    bool memory_prep_answer = true;
    std::vector<UInt64> memory_preps;
    SInt16 org_h = 0, org_v = 0;  // the drawing picture's origin
    struct GrainFetch {
        SInt16 row, column, count;
    };
    std::vector<GrainFetch> grain_fetches;
    std::vector<Point> clone_dest_points;
    int printable_checks = 0;
    int canvas_touches = 0;
    struct Load {
        SInt16 plane, h, v;
        SInt32 radius;
    };
    std::vector<Load> loads;
    struct Touch {
        IPictureDatabase* db;
        SInt16 col, row;
        bool save;
    };
    std::vector<Touch> touches;

    SInt16& n_rad_steps() { return shorts[30]; }
    SInt16& n_ang_steps() { return shorts[31]; }
    SInt16& clone_buf_height() { return shorts[33]; }
    SInt16& clone_buf_width() { return shorts[34]; }
    SInt16& grain_ncols() { return shorts[20]; }
    SInt16& grain_nrows() { return shorts[21]; }
    SInt16& grain_x_ncols() { return shorts[22]; }
    SInt16& penpic_nrows() { return shorts[28]; }
    SInt16& penpic_ncols() { return shorts[29]; }
    SInt16& n_squeeze_steps() { return shorts[32]; }
    SInt16& nvector() { return shorts[39]; }
    SInt16& application_rsrcid() { return shorts[43]; }

    static EngineTestHost* current;

    // Builds both records in local storage, hands them over and lets them go.
    void bind();
    // Opens the program's brush resources (the speckle point set) once for the process and
    // makes them the application's resource file.
    void use_application_resources();
    ~EngineTestHost();
};

// Runs the points as one stroke through the three stroke entries.
void run_stroke(const std::vector<BrushSavePnt>& points, StrokeParams& params,
                StructuredCloneParams& clone);
