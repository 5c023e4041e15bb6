// Hostile impasto tokens: a stream chunk of any bytes is read token by token, and each token
// is handed to the lighting, display or clearing handler to be written as text, as playback
// reads them: a light count is checked against the token's length before any light is read.
#include "TokenHandlerFuzz.h"
#include "brushes/wet/ImpastoLighting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_token_handlers(data, size, {{kImpastoLightingToken, proc_impasto_lighting},
                               {kImpastoToggleToken, proc_impasto_toggle},
                               {kClearImpastoToken, proc_impasto_clear}});
}
