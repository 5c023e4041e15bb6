// Reusing one recorded stroke as a stamp: recording arms the capture of the next brush stroke,
// playback makes each brush click paint it at the click, and auto-playback paints it many
// times at random places over the selection or the canvas. The switches, their commands and
// their script commands.
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class picture;

namespace Vexlo::Lumivar::Tools {

constexpr short kStrokeRecordToken = 68, kStrokePlaybackToken = 69, kStrokeStopPlaybackToken = 70,
                kStrokePlayAtToken = 71, kAutoPlaybackToken = 72;
// How many strokes one auto-playback paints at most, and without a count of its own.
constexpr long kMaxAutoPlaybackStrokes = 10000;
constexpr long kDefaultAutoPlaybackStrokes = 60;

// Playback mode: a brush click paints the saved stroke (stroke_record, arming the capture, is
// stroke drawing's).
extern bool stroke_playback;

void record_a_stroke();
void toggle_playback_stroke();
void do_auto_playback();
// The auto-playback; from a script with the number of strokes it recorded. The strokes painted.
long inner_auto_playback(bool from_script, long count);
// Paints the saved stroke at random points of area into target; changed receives the area
// painted. The strokes painted.
long auto_stroker(canvas* doc, picture* target, const Rect* area, Rect* changed, bool counted, long count);

void rec_stroke_auto_playback(long count);
// The click that stamps the saved stroke at a 16.16 document point.
void rec_a_stroke_playback(const SInt32* point, bool centered);

bool proc_stroke_record(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_stroke_playback(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_stroke_stop_playback(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_a_stroke_playback(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_stroke_auto_playback(short mode, session_channel* c, token_header* h, char** text, bool);

// What the switches and auto-playback ask of the program above, installed at start-up. Null
// entries: menus stay as they are, the default number of strokes, nothing cancels, the window
// is not told.
struct StrokePlaybackServices {
    void (*menu_update)() = nullptr;
    // Menu update category 85 shows the playback switch.
    void (*playback_shown)(bool on) = nullptr;
    long (*random_stroke_count)() = nullptr;
    // The user pressed the cancel keys or the mouse.
    bool (*cancelled)() = nullptr;
    // The painted area of the document is shown again and the document counts as changed.
    void (*painted)(canvas* doc, const Rect* area) = nullptr;
    // Auto-painting drives a run while it plays: its number of strokes (no cap of its own),
    // each stroke generated before it is painted, the speed pause after it (false: cancelled),
    // and smart strokes painted in place of the copies of the saved stroke. Such a run is not
    // recorded as an auto-playback.
    bool (*auto_painting)() = nullptr;
    long (*auto_painting_count)() = nullptr;
    void (*next_stroke)() = nullptr;
    bool (*speed_pause)() = nullptr;
    bool (*smart_strokes)() = nullptr;
    long (*paint_smart_strokes)() = nullptr;
};
void install_stroke_playback_services(const StrokePlaybackServices* services);
const StrokePlaybackServices& stroke_playback_services();

void install_stroke_playback_scripts();

}  // namespace Vexlo::Lumivar::Tools
