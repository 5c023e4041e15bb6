// Express in Image: the current layer (or the document) recoloured through the current gradient.
// Each pixel's luminance picks a place on the gradient's sample table and the pixel takes the
// colour there, keeping its mask byte; inside a selection only the selected pixels change. The
// current form shifts the luminance by a bias (cyclically) and is offered with a preview
// dialog; the older form has neither and serves scripts. Main thread only.
#pragma once

#include "effects/frame/EffectFrame.h"
#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

class picture;

enum : short { kNewExpressGradationToken = 148, kExpressInImageToken = 125 };
enum : short { kExpressDialog = 38, kExpressPreviewItem = 3, kExpressBiasItem = 4 };

// The bias, 0..1; kept between uses, 0 at start-up.
extern double ei_thresh1;
extern bool ei_use_mask;

// The sample-table index of a pixel (0x00RRGGBB) under the bias in 16.16 (b = bias x 65536
// rounded): the luminance's fraction 0..65536 >> 4 without a bias, else shifted by it modulo
// 65536 so that the brightest tones wrap round to the gradient's start.
inline UInt32 express_index(UInt32 pixel, SInt32 b) {
    const UInt32 l = ((pixel >> 16) & 0xFF) * 30 + ((pixel >> 8) & 0xFF) * 59 + (pixel & 0xFF) * 11;
    const UInt32 f = l * 65536u / 25500u;
    return b == 0 ? f >> 4 : ((f + UInt32(b)) & 0xFFFF) >> 4;
}
SInt32 express_bias(double bias);
// Maps count pixels in place through table (at least 4097 entries), each keeping its top byte.
void express_pixels(const UInt32* table, SInt32 b, UInt32* row, long count);

// The mapping over a rectangle of the picture (its own coordinates): written back with
// progress and a stop that undoes the change, or, with preview, into the dialog's preview.
RowsEnd grad_express(picture* p, const Rect& rect, bool use_mask, double bias, bool preview);

// The command (from_script false: the dialog first) and token 148's playback (true).
void do_grad_express(bool from_script);
// The older form: no bias, no dialog. A stop keeps the rows done and closes the undo step, so
// that Undo puts them back.
void express_image_in_ramp();

void rec_new_express_gradation();
void rec_express_in_image();
bool proc_new_express_gradation(short mode, session_channel* c, token_header* h, char** text, bool);
bool proc_express_in_image(short mode, session_channel* c, token_header* h, char** text, bool);
// Both tokens' handlers, in place of their stand-ins.
void install_express_in_image_scripts();
