// Hostile stroke point tokens: a stream chunk of any bytes is read token by token, and each token
// is handed to the point handler of its number (single points and packed runs in the three
// point sizes, the stroke's start and end, the stamped stroke and auto-playback) to be written
// as text and described as script-list elements. A count or length that does not match its
// layout is refused before anything past it is read.
#include <cstddef>
#include <cstdint>

#include "TokenHandlerFuzz.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeTokens.h"

using namespace Vexlo::Lumivar::Tools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_token_handlers(data, size,
                               {{kStrokeStartToken, proc_stroke_start},
                                {kOldPointToken, proc_point},
                                {kStrokeEndToken, proc_stroke_end},
                                {kOldMultipointToken, proc_stroke_multipoint},
                                {kPoint6Token, proc_point_6},
                                {kMultipoint6Token, proc_stroke_multipoint_6},
                                {kPoint9Token, proc_point_9},
                                {kMultipoint9Token, proc_stroke_multipoint_9},
                                {kStrokePlayAtToken, proc_a_stroke_playback},
                                {kAutoPlaybackToken, proc_stroke_auto_playback}},
                               true);
}
