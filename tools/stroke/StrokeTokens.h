// Stroke points in scripts and the saved stroke. Every brush stroke is recorded as a start
// token, its points packed up to 20 a token (the first in full, the others as small
// differences) and an end token; the tokens print as text, parse back from it and play back
// onto the current document. The saved stroke keeps the first 1,200 points of one stroke so that
// it can be painted again anywhere.
#pragma once

#include <vector>

#include "brushes/engine/BrushEngineTypes.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

struct playback_state;
class cruiser;

namespace Vexlo::Lumivar::Tools {

constexpr short kStrokeStartToken = 1, kOldPointToken = 2, kStrokeEndToken = 3,
                kOldMultipointToken = 53, kPoint6Token = 295, kMultipoint6Token = 296,
                kPoint9Token = 334, kMultipoint9Token = 335;
constexpr int kMaxPackedPoints = 20;
constexpr int kSavedStrokeCapacity = 1200;

// Layout flags of a multipoint token's header.
enum : UInt16 {
    kPackedLongX = 0x01,
    kPackedLongY = 0x02,
    kPackedTilt = 0x04,
    kPackedBearing = 0x08,
    kPackedWheel = 0x10,
    kPackedRotation = 0x20,
};

// Recording to every recording channel, or to one (reading script text).
void rec_stroke_start();
// While a recording runs, a point that is not the first of its token is moved onto the values
// the token holds (1/256 pixel from the one before, pressure in 256 steps, the other fields in
// 16 bits): the stroke paints exactly what its replay will paint.
void rec_point(BrushSavePnt& p);
void rec_stroke_end();
void flush_stroke_buffer();
void rec_stroke_start_direct(session_channel* channel);
void rec_point_direct(session_channel* channel, const BrushSavePnt& p);
void rec_stroke_end_direct(session_channel* channel);
void flush_stroke_buffer_direct(session_channel* channel);

// The stream bytes of one point token for n points (1 to 20): a 334 for one, a 335 for more.
std::vector<UInt8> pack_stroke_points(const BrushSavePnt* points, int n);
// The points of a point token whose header was just read, in any of the six layouts; false
// (nothing played) for a count outside 1 to 20, a length that is not the layout's, or a stream
// that ends first.
bool read_stroke_points(session_channel* channel, const token_header* header,
                        std::vector<BrushSavePnt>& points);
// The text line of one point.
void output_stroke_point(const BrushSavePnt& p);
// Whether a channel receives what is recorded now.
bool recording_open();
// A point line after its keyword; false with the reader's error.
bool input_stroke_point(char** text, BrushSavePnt* p);

bool proc_stroke_start(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_point(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_point_6(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_point_9(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_stroke_multipoint(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_stroke_multipoint_6(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_stroke_multipoint_9(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_stroke_end(short mode, session_channel* c, token_header* h, char** text, bool);
// Ends a stroke that playback left open (playback stopped inside it).
void stroke_end_playback(playback_state* state);

// The saved stroke.
extern BrushSavePnt stroke_array[kSavedStrokeCapacity];
extern SInt16 nstroke;
extern SInt32 gstrokeoffset;
extern SInt32 stroke_original_center[2];
extern SInt32 stroke_bounds[4];  // left, top, right, bottom
extern SInt32 stroke_center_x, stroke_center_y;
void start_stroke();
void save_stroke(const BrushSavePnt& p);
void center_stroke();
void uncenter_stroke(bool forward);
void unoffset_stroke(bool forward);
void stroke_max_rect(Rect* r);
// Paints the saved stroke once, moved by the origin and the offset; false when it painted
// nothing or was cancelled.
// The saved stroke replayed in pieces where it was painted (a frame stack's frames each take
// one): begin puts its points back in place, end centres them again. A piece paints points
// from, up to but not including, to, the first as a first point; false when nothing was drawn.
bool begin_stroke_pieces();
bool replay_stroke_piece(int from, int to);
void end_stroke_pieces();
bool replay_stroke(SInt32 ox, SInt32 oy, SInt32 px, SInt32 py, UInt32 colour, bool check,
                   short step, short budget);
// Paints the saved stroke the brush's multi-stroke count of times, each moved by a random offset
// within its jitter and in its own colour variation; the batch shows at the end.
void replay_multi(SInt32 ox, SInt32 oy, bool busy);
// Paints the saved stroke at a document position (converted in place to the target's), its
// centre there when centred, else its first point; false when nothing could be painted.
bool play_stroke(SInt32* pos, bool centred, bool check, short step, short budget);

// What the stroke checks ask of the program above, installed at start-up. Null entries: the
// brush counts as built, no alert shows (an alert's answer is its first button).
struct StrokeCheckServices {
    // Builds an out-of-date dab; false when it is still out of date.
    bool (*brush_ready)() = nullptr;
    // An alert from its template, answered with the item pressed.
    short (*alert)(short number) = nullptr;
    // A stop alert of the message list 1.
    void (*message_alert)(short index) = nullptr;
    void (*busy_cursor)(bool on) = nullptr;
    // Chooses the engine's procedures for the brush's method; the engine's own when null.
    void (*set_pen_type)() = nullptr;
    // The current layer made an image layer without asking when a played stroke cannot paint
    // it as it is (a shape, text or reference layer); false when it stays.
    bool (*commit_target)() = nullptr;
    // The dab's settings changed since it was built (building it again takes a while).
    bool (*dab_out_of_date)() = nullptr;
    // A caution from its template, and one of the message list 1 with OK and Cancel: the item
    // pressed.
    short (*caution_alert)(short number) = nullptr;
    short (*caution_message)(short index) = nullptr;
    // The user picks a nozzle file for the image hose.
    void (*open_nozzle)() = nullptr;
    // The layer made one a stroke can paint: a dynamic layer locked while its lock switch is
    // on, any other committed to an image layer, unasked for a script, else after asking.
    // False when it stays as it is.
    bool (*make_layer_paintable)(cruiser* layer, bool from_script) = nullptr;
    // A dynamic layer locked by the above is unlocked, its lock switch off again.
    void (*release_layer)(cruiser* layer) = nullptr;
};
void install_stroke_check_services(const StrokeCheckServices* services);
const StrokeCheckServices& stroke_check_services();

// The checks of the stroke target a played or generated stroke goes through, with their alerts:
// wet and liquid-ink brushes (their layers made when missing), a group layer, no target.
bool stroke_target_checks();
// The brush clones (a cloning method or clone-sample) and a clone source is there.
bool now_cloning();
// An image-hose brush without a nozzle asks whether to open one (caution 136 of the message
// list); false when the brush lays a nozzle's cells and still has none.
bool image_hose_ready();
// The engine's procedures for the current brush's method, before a stroke that is not the pen's.
void choose_pen_procedures();

void install_stroke_token_scripts();

}  // namespace Vexlo::Lumivar::Tools
