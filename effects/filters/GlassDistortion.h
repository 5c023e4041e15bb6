// Glass Distortion: every pixel of the target moved by an offset taken from a relief field (the
// paper, the image's luminance, the clone source or a channel): the field's slope, its value
// along a direction, or its value read as an angle. The picture looks seen through rippled
// glass. A plain and a softened form, both sampling through one line routine.
#pragma once

#include "effects/filters/ReliefFields.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;
struct Rect;

enum : short { kGlassDistortionToken = 63 };
enum : short { kGlassMapSlope = 1, kGlassMapDirection = 2, kGlassMapAngle = 3 };

// The settings, kept while the program runs.
extern float gl_rscale;            // 1.0; the strength grows with its square
extern short gl_using;             // 1 (ReliefFields' sources)
extern bool gl_inverted;           // false
extern short gl_n_samples;         // 1 ... 20
extern short gl_map;               // 1 slope, 2 value along a direction, 3 value as an angle
extern short gl_quality;           // 1 nearest pixel, 2 interpolated
extern SInt32 gl_direc;            // 16.16 radians
extern SInt32 gl_soften;           // 16.16; 0 the plain form
extern bool gl_from_behind;        // the samples come from the document behind the layer
extern float gl_slope_normalizer;  // 0: the run computes it

// The displacement of one output row: count pixels from the 16.16 position (x, y), cur and
// above the field's row and the one above it. Offsets are worked in 64 bits and held to the
// picture's size, so a steep factor on a flat field cannot wrap round.
struct GlassLine {
    const UInt32* source = nullptr;  // the words sampled, source_width x source_height
    short source_width = 0, source_height = 0;
    SInt32 offset_h = 0, offset_v = 0;  // added to the target's position to find the source's
    bool wraps = false;
    SInt64 factor = 0;
    short samples = 1, map = 1, quality = 2;
    bool index_x64 = false;  // the field's values are x 64 (softened)
    SInt32 sinang = 0, cosang = 0, angunit = 0;
    const SInt32* sintab = nullptr;
    const SInt32* costab = nullptr;
    UInt32 keep_mask = 0x00FFFFFFu;  // the bits of out a sample replaces
};
void gl_line(const GlassLine& g, SInt64 x, SInt64 y, const short* cur, const short* above, UInt32* out, short count);

// The factor of a scale and normaliser, 16.16 in 64 bits.
SInt64 glass_factor(double scale, double normaliser);

// The pixel work over rect of target: written back with progress (preview false), or into the
// dialog's preview. normaliser, when it points to a value other than 0, is used; the normaliser
// used is answered, 0 when the run stopped or failed.
float apply_glass_distortion(picture* target, const Rect* rect, float scale, short using_source, SInt32 soften,
                             bool inverted, bool masked, short samples, short map, bool preview, float* normaliser,
                             SInt32 direction, short quality, bool behind);

// played_back 0: the dialog first.
void do_glass_distortion(short played_back);
void rec_glass_distortion();
bool proc_glass_distortion(short mode, session_channel* c, token_header* h, char** text, bool);
void install_glass_distortion();
