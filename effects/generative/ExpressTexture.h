// Express Texture: the target turned into a high-contrast grey in which a texture shows
// through. Each pixel's luminance (a channel's value, or the layer's opacity) is added to a
// weighted texture value (the paper, the image's own luminance, the clone source's luminance or
// a channel-list entry), less a threshold, and pushed through a contrast gain.
#pragma once

#include "effects/frame/EffectFrame.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;
struct Rect;

enum : short { kExpressTextureToken = 149 };

// Texture sources: 1 paper, 2 the image's luminance, 3 the clone source's luminance, 4 and up
// the channel-list entry (value - 4).
enum : short { kTexturePaper = 1, kTextureImage = 2, kTextureClone = 3, kTextureFirstEntry = 5 };
// The last source a script line may name: room for every entry a document's channel list holds.
constexpr short kTextureLastUsing = 4 + 255;

// The settings, kept while the program runs.
extern short ge_using;      // 1 at start
extern double ge_thresh1;   // 1.1: 255 x thresh1 is taken from every sum
extern double ge_thresh2;   // 0.8: the texture's weight
extern double ge_contrast;  // 3.0: its square is the gain
extern bool ge_use_mask;    // the result goes through the selection

// One output value from a texture value and a base value (both 0 to 255).
struct ExpressCurve {
    short t1 = 0;
    SInt32 t2 = 0, k = 0;
};
ExpressCurve express_curve(double thresh1, double thresh2, double contrast);
inline UInt8 express_value(const ExpressCurve& c, int texture, int base) {
    const long long s = ((static_cast<long long>(texture) * c.t2) >> 16) + base - c.t1;
    const long long v = ((s * c.k) >> 16) + 128;
    return UInt8(v < 0 ? 0 : v > 255 ? 255 : v);
}

// The pixel work over a rectangle of the picture (its own coordinates): written back with
// progress, or, with preview, into the dialog's preview. Done when every row went (or the source
// names no usable entry, which leaves the picture as it was).
RowsEnd grain_express(picture* target, const Rect* rect, double thresh1, double thresh2, double contrast,
                      short using_source, bool masked, bool preview);

// mode 0: the dialog first; any other: the settings at once (a script's playback).
void do_grain_express(short mode);
void rec_express_texture();
bool proc_express_texture(short mode, session_channel* c, token_header* h, char** text, bool);

// Its script handler.
void install_express_texture();
