// Make Fractal Pattern: a new square document filled with a seamless fractal pattern. It changes
// no open document, so it has no target and no undo record; the settings, the seed among them,
// are kept from one use to the next, and the seed sets the shared generator before the phases are
// drawn, so one seed gives one pattern. Recorded as script token 146 "make_fractal_texture".
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/ui/Dialogs.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;

constexpr short kFractalToken = 146;

struct FractalSettings {
    double power = -1.5;
    double feature_size = 1.0;
    double softness = 0.0;
    double angle = 0.0;  // radians
    double thinness = 1.0;
    short edge = 512;
    short kind = 1;  // the output kind
    SInt32 seed = 1;
};
extern FractalSettings fractal_settings;

// The least thinness and feature size the preview draws with.
constexpr double kFractalPreviewLeast = 1.0 / 64;
constexpr short kFractalPreviewSide = 128;

// The new document of that side filled with the pattern and opened; false, with no document left,
// when it could not be made or filled (the alert shown).
bool new_fractal_image(short n, float power, float softness, float feature_size, float angle, float thinness,
                       short output_kind, SInt32 seed);
// mode 0: the dialog first; any other: the settings at once (a script's playback). The token is
// recorded after a pattern was made.
void do_fractal(short mode);
void rec_make_fractal_texture();
bool proc_make_fractal_texture(short mode, session_channel* c, token_header* h, char** text, bool);

// What the command asks above it: the filled document opened in a window of its own (false when
// that failed; the document is then gone). Unset, the document is disposed of.
void set_fractal_document_opener(bool (*open)(canvas* doc));
// The paper colour new documents take (0x00RRGGBB, the New dialog's), which the new document
// takes as its own; unset, white.
void set_fractal_paper_colour(UInt32 (*paper)());
// The memory the edge buttons are held to (the tile pool's); unset, every edge is offered.
void set_fractal_memory_query(UInt64 (*memory)());

// The command's dialog while it is open, or null.
DialogRef fractal_dialog_open();

void install_make_fractal_texture();
