// Hostile text tokens: a stream chunk of any bytes is read token by token, and each token is
// handed to the text command of its number (or to one chosen by its number when none has it) to
// be written as text and described as script-list elements, as playback reads it: a token of
// the wrong length, a range, count or number out of bounds is refused before anything past it
// is read.

#include "TokenHandlerFuzz.h"
#include "editing/text/TextScripts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_token_handlers(data, size, {{kTextBackspaceToken, proc_text_backspace},
                               {kTypeCharacterToken, proc_type_character},
                               {kTextCreateToken, proc_text_create},
                               {kTextCharToken, proc_text_char},
                               {kTextDeleteToken, proc_text_delete},
                               {kTextToLayersToken, proc_text_to_layers},
                               {kTextToShapesToken, proc_text_to_shapes},
                               {kTextParameterChangeToken, proc_text_parameter_change},
                               {kTextCurveChangeToken, proc_text_curve_change},
                               {kTextCutToken, proc_text_cut},
                               {kTextPasteToken, proc_text_paste},
                               {kTextClearToken, proc_text_clear}}, true);
}
