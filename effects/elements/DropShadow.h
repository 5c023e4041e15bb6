// Create Drop Shadow: a soft black shadow made from a layer's transparency, blurred with an
// elliptical kernel (stretched along an angle, thinned across it), offset and given an opacity,
// grouped beneath the layer in the layer's place and merged into one layer on request. A
// selected group gets a shadow for each of its layers. One operations undo record holds every
// stack change of a command. Main thread only.
#pragma once

#include <vector>

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class canvas;
class cruiser;
class layer;
class picture;

enum : short { kDropShadowToken = 130 };
// The settings' radius is held to this: the ring of source rows is sized for it.
constexpr float kMostShadowRadius = 100.0f;

struct DropShadowSettings {
    SInt16 dx = 5, dy = 7;
    UInt16 opacity = 40960;  // 65535 opaque
    float radius = 10.0f;    // half the ellipse's long axis, pixels
    float angle = 2.0f;      // radians, counter-clockwise on screen
    float thinness = 0.45f;  // short axis over long axis, 0.01..1
    bool collapse = false;
};
DropShadowSettings& drop_shadow_settings();

// One row of the kernel: row offset u, first column offset lo and the span's length.
struct ShadowSpan {
    short u, lo, count;
};
// The kernel's spans, rows without one left out; *total is the sum of the counts. Empty when the
// ellipse is degenerate.
std::vector<ShadowSpan> shadow_kernel(float radius, float angle, float thinness, long* total);
// The kernel's side-bearings {first row, smallest lo, last row + 1, largest hi + 1}; answers the
// total (0 for a degenerate ellipse, out left alone).
SInt16 compute_shadow_sidebearing(float radius, float angle, float thinness, Rect* out);

// count pixels of p's colour plane along row from column; rows clamped to the picture, columns
// outside it `clear`.
void xpb_get(picture* p, short row, short column, short count, UInt32* out, UInt32 clear = 0xFF000000u);
// The 16-bit lanes the blur's span sums work in: 32 where the processor has AVX-512 (F and BW;
// g++ builds only, as core/VectorClones.h explains), 16 where it has AVX2, else 0 (the plain
// form); the running sums 32 at a time with 32, else one at a time. Set when the program loads;
// every form gives the same pixels, and a test lowers it to compare them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define LUMIVAR_SHADOW_WIDE 1
#else
#define LUMIVAR_SHADOW_WIDE 0
#endif
extern int gShadowLanes;

// The mask bytes of rect of p averaged in place over the kernel, colour bytes kept; outside the
// picture counts as `clear`. False (p unchanged) when memory runs out or the user stops it.
bool motion_blur_mask(picture* p, const Rect& rect, float radius, float angle, float thinness,
                      UInt32 clear = 0xFF000000u);

// The shadow layer of image layer l in document coordinates: l's coverage blurred, black, moved
// by the offsets and given the settings' opacity; in no list. Null when it cannot be made.
layer* make_shadow_layer(layer* l, const DropShadowSettings& s);

// What the command asks of the interface, installed at start-up: the settings dialog (false on
// Cancel).
struct DropShadowServices {
    bool (*dialog)(DropShadowSettings* settings) = nullptr;
};
void install_drop_shadow_services(const DropShadowServices* services);

// Shadows item of doc (a layer, or each layer inside a group) in one operations undo record;
// layers that are not plain pixels are committed first (asking when ask: about a group once,
// whether all its members may be committed). False when refused, or at the first layer that
// could not be committed or shadowed, the shadows made before it staying.
bool drop_shadow_proc(canvas* doc, cruiser* item, bool ask);
void do_create_drop_shadow();
void rec_create_drop_shadow();
bool proc_create_drop_shadow(short mode, session_channel* c, token_header* h, char** text, bool);
void install_drop_shadow();
