// The program's two start-up stages: the first readies the toolbox and ends the program when it
// cannot run at all; the second initialises every subsystem in a fixed order and stops at the
// first step that fails, after that step's alert.
#pragma once

#include <cstddef>
#include <span>

#include "app/dialogs/Progress.h"
#include "platform/core/MacTypes.h"
#include "platform/files/Files.h"
#include "platform/qd/QDRegions.h"
#include "platform/system/Processes.h"
#include "document/DocumentServices.h"
#include "document/view/DrawPicture.h"

// The program's own process: brought to the front, sent its own events.
extern ProcessSerialNumber gOurSN;
// The program's resource file (current when its code starts) and the localised one the second
// stage opens; -1 while there is none.
extern short application_rsrcid;
extern short main_rsrcid;
// The whole drawing plane.
extern Rect qd_plane;
// A copy of the desktop region and the main loop's work regions, from the second stage until
// clean_up.
// (pVisRgn is the drawing code's, document/view/DrawPicture.h.)
extern RgnHandle save_GrayRgn, outRgn, outRectRgn, tracking_rgn;
// The first 8-byte pattern of the marquee pattern list.
extern const UInt8* marquee_patterns;
// Progress windows stay hidden while wk_suppress_progress (app/dialogs/Progress.h) is set: during
// start-up.

extern short window_scroll_bar_width, window_scroll_bar_height;
extern short palette_top_structure_height, palette_left_structure_width,
    palette_right_structure_width, palette_bottom_structure_height;
// (window_top_structure_height is the document model's, document/DocumentServices.h.)
extern short window_left_structure_width,
    window_right_structure_width, window_bottom_structure_height;
extern short screen_top_gap, screen_left_gap, screen_right_gap, screen_bottom_gap,
    inter_window_h_gap, inter_window_v_gap;

// The application folder.
extern short application_vref;
extern long application_dirID;

// One step of a stage. A failure shows, when the step has one, the stop alert of string list
// `alert_list` at `alert_index`, or with list 0 the stop alert template `alert_index`; a step
// without either shows whatever it shows itself.
struct StartUpStep {
    const char* name;
    bool (*run)();
    short alert_list;
    short alert_index;
};

// The steps of each stage, in the order they run.
std::span<const StartUpStep> main_init1_steps();
std::span<const StartUpStep> main_init2_steps();

// Runs the steps in order; false after the first that failed, once its alert was shown. A step
// left out is passed over, untold.
bool run_start_up_stage(int stage, std::span<const StartUpStep> steps);

// The steps, by name, that the stages pass over from now on: a build tool that only paints has
// no use for the plug-in modules. Empty (the default): every step runs.
void leave_out_start_up_steps(std::span<const char* const> names);

// False when the program cannot run here: it then ends at once, without any clean-up.
bool main_init1();
// True when every step succeeded.
bool main_init2();

// Told of every step as it ends, with how long it took; for the start-up trace and its tests.
typedef void (*StartUpStepObserver)(int stage, int number, const StartUpStep& step, bool ok,
                                    double seconds);
void SetStartUpStepObserver(StartUpStepObserver observer);

void set_up_window_structure_size();
// The folder that holds the program, as volume, folder id and the program's file name.
void get_app_directory(short* volume, long* folder, unsigned char* name);
