// Apply Marbling: the rake list applied to the target (the selected layer, or the canvas
// within its selection) as one undoable step, its dialog editing the list over a small image of
// the target with the rake's tine lines, and its script token, which carries the list it used.
#pragma once

#include <vector>

#include "effects/marbling/MarbleMap.h"
#include "platform/core/MacTypes.h"
#include "platform/qd/QDPorts.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;
class IPictureDatabase;
struct Rect;

enum : short { kMarblingToken = 61 };

// The rake list of the last accepted dialog (or of the last played script) and its quality,
// kept while the program runs.
extern std::vector<MarblePass> marble_steps;
extern short marble_quality;
// The single pass the token's fixed fields carry (16.16 values, direction 1 horizontal).
extern SInt32 marble_nail_spacing, marble_start_offset, marble_pullscale, marble_amplitude,
    marble_wavelength, marble_wave_phase;
extern UInt8 marble_hvbool;

// The passes mapped over rect of target (its own coordinates) with quality, the pixels of area
// within it written: target presents the unchanged pixels, read through its readers, and every
// row goes to live keeping the fourth bytes there, blended through the selection when masked.
// Done when every row went; NoMemory (after the memory alert, nothing written) when the tables
// or the rows cannot be had; Stopped when the user stopped.
enum class MarbleEnd { Done, Stopped, NoMemory };
MarbleEnd marbleize(picture* target, IPictureDatabase* live, const Rect& rect, const Rect& area,
                    const std::vector<MarblePass>& steps, short quality, bool masked);

// played_back false: the dialog first; true: marble_steps with marble_quality at once.
void do_marbleize(bool played_back);
void rec_marbleize();
bool proc_marbleize(short mode, session_channel* c, token_header* h, char** text, bool);

// Its script handler.
void install_marbling();

// The tine lines the dialog draws over a preview of pw x ph pixels at (left, top) for the
// working values (16.16): each line's points along it, in order. Exposed for tests.
struct RakeLine {
    std::vector<Point> points;
};
struct RakeValues {
    SInt32 spacing = 10923, offset = 0, waviness = 0x8000, wavelength = 0x4000, phase = 0;
    bool horizontal = true;
};
std::vector<RakeLine> rake_lines(const RakeValues& v, short top, short left, short pw, short ph);
// The pen the tine lines are drawn with at step 0 to 7 of their march, from the direction's
// pattern list; solid when the list is missing or short.
Pattern rake_pen(bool horizontal, bool reversed, int step);
