// Hostile transform tokens: a stream chunk of any bytes is read token by token, and each token is
// handed to the handler of its number (place, set_transform, free_transform, commit_transform,
// set_duplicate_transform, adjust_shape_handles, rotate_shapes, skew_shapes) to be written as
// text and listed as script-list elements, as playback reads it: a token of the wrong length, a
// path longer than what the token holds or a value out of range is refused before anything past
// it is read.

#include "TokenHandlerFuzz.h"
#include "editing/shapes/ShapeTransforms.h"
#include "editing/transform/PlaceImage.h"
#include "editing/transform/TransformScripts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_token_handlers(data, size, {{kPlaceToken, proc_place},
                                            {kSetTransformToken, proc_set_transform},
                                            {kFreeTransformToken, proc_free_transform},
                                            {kCommitTransformToken, proc_commit_transform},
                                            {kAdjustShapeHandlesToken, proc_adjust_shape_handles},
                                            {kRotateShapesToken, proc_shape_rots},
                                            {kSkewShapesToken, proc_shape_skews},
                                            {kSetDuplicateTransformToken, proc_set_duplicate_transform}},
                               true);
}
