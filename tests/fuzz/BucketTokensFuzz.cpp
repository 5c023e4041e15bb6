// Hostile paint-bucket and magic wand tokens: a stream chunk of any bytes is read token by token, and each
// token is handed to the bucket's handler of its number to be written as text, as a script
// listing reads them: a token of another length than its command's is refused before anything
// past it is read.
#include "TokenHandlerFuzz.h"
#include "tools/fill/BucketScripts.h"
#include "tools/wand/MagicWand.h"

using namespace Vexlo::Lumivar::Tools;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The threshold slider is a parameter token: it is reached by the number rule only.
    return fuzz_token_handlers(data, size, {{kBucketOptionsToken, proc_paintbucket_option},
                               {kBucketClickToken, proc_paintbucket_down},
                               {kSeedFillDataToken, proc_seed_fill_data},
                               {kLimitRectToken, proc_limit_rect},
                               {kBucketOptions3Token, proc_lumivar3_paintbucket_options},
                               {kBucketClick3Token, proc_lumivar3_paintbucket_down},
                               {kBucketOptions5Token, proc_lumivar5_paintbucket_options},
                               {-1, proc_threshold_slider},
                               {kWandDownToken, proc_magic_wand_down},
                               {kWandOptionsToken, proc_magic_wand_options}});
}
