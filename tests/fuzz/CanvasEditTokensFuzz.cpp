// Hostile tokens of Fill, Super Soften, Auto Select and Auto Mask, the flips, the pattern shift, Canvas Size, the crop, the image resize, Scale,
// the four-corner distort, the rotations and Align: a stream chunk of any bytes is read token by token
// and each is written as text by the handler of its number (or one chosen by it when none has
// it), as playback reads it: a token of the wrong length, with a shift or an amount out of range,
// a factor, percentage or angle out of range or not finite, a corner that is not finite or beyond
// 16.16, a rectangle that is none, a negative cut, an alignment beyond 0 to 3 or a flag beyond 1 is
// refused before anything past it is read.

#include "TokenHandlerFuzz.h"
#include "editing/fill/FillCommand.h"
#include "editing/fill/Flips.h"
#include "editing/fill/GenerateMask.h"
#include "editing/fill/Soften.h"
#include "editing/fill/PatternShift.h"
#include "editing/transform/Align.h"
#include "editing/transform/CanvasSize.h"
#include "editing/transform/ResizeImage.h"
#include "editing/transform/ScaleDistort.h"
#include "editing/transform/Rotate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_token_handlers(data, size, {{kFlipHorizontalToken, proc_flip_horizontal},
                               {kFlipVerticalToken, proc_flip_vertical},
                               {kFlipCanvasHorizontalToken, proc_flip_canvas_horizontal},
                               {kFlipCanvasVerticalToken, proc_flip_canvas_vertical},
                               {kShiftPatternToken, proc_shift_pattern},
                               {kCanvasSizeToken, proc_canvas_size},
                               {kCropToken, proc_crop},
                               {kResizeImageToken, proc_resize_image},
                               {kScaleSelectionToken, proc_scale_selection},
                               {kDistortToken, proc_distort},
                               {kRotateLayersToken, proc_rotate},
                               {kCanvasRotateToken, proc_canvas_rotate},
                               {kAlignToken, proc_align},
                               {kFillToken, proc_fill},
                               {kFill3Token, proc_lumivar3_fill},
                               {kOpacityFillToken, proc_lv3_fill_with_opacity},
                               {kSoftenToken, proc_super_soften},
                               {kGenerateToken, proc_generate_mask}});
}
